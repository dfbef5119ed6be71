/*
 * Checks the easing curves by themselves, then whole tweens driven frame by frame through a test
 * World. Most tween tests use a 0.5 s linear tween, which is 30 frames of 1/60 s, so the expected
 * values can be worked out by counting frames. Probe stands for the tweened value and counts
 * writes, which shows that a delayed, finished or killed tween leaves it alone. The tweens hold
 * references to locals of the test, so they must not be stepped after those locals are gone.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/time.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// Listed by hand, so a curve added to the enum is tested only once it is added here too.
constexpr Ease kAll[] = {
    Ease::Linear,       Ease::InSine,  Ease::OutSine,  Ease::InOutSine,  Ease::InQuad,    Ease::OutQuad,
    Ease::InOutQuad,    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
    Ease::InOutQuart,   Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,    Ease::InCirc,  Ease::OutCirc,  Ease::InOutCirc,  Ease::InElastic, Ease::OutElastic,
    Ease::InOutElastic, Ease::InBack,  Ease::OutBack,  Ease::InOutBack,  Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Ease, EveryCurveStartsAndEndsExactly) {
  std::set<std::string> names;
  for (Ease e : kAll) {
    const char* name = EaseName(e);
    ASSERT_NE(name, nullptr);
    names.insert(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f) << "snapped, also for curves that only approach 1";
    EXPECT_EQ(Evaluate(e, 7.f), 1.f);
    // Just inside the upper limit, so here the curve itself is computed instead of the fixed 1.
    EXPECT_TRUE(std::isfinite(Evaluate(e, 0.999f)));
  }
  // The set drops duplicates, so a name used twice would make it smaller than the list.
  EXPECT_EQ(names.size(), std::size(kAll)) << "each value names its own curve";
}

// The expected values come from the curve formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125,
// and InBack at 0.5 is about 0.25 * (1.351 - 1.702) = -0.088, below zero.
TEST(Ease, MidValuesFollowTheCurves) {
  const float kS = 1.70158f;  // the usual overshoot of Back
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::InSine, 0.5f, 1.f - std::cos(math::kPi / 4)},
      {Ease::OutSine, 0.5f, std::sin(math::kPi / 4)},
      {Ease::InExpo, 0.5f, std::pow(2.f, -5.f)},
      {Ease::OutExpo, 0.5f, 1.f - std::pow(2.f, -5.f)},
      {Ease::InCirc, 0.5f, 1.f - std::sqrt(0.75f)},
      {Ease::InBack, 0.5f, 0.25f * ((kS + 1) * 0.5f - kS)},
      {Ease::OutBounce, 0.25f, 7.5625f * 0.0625f},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InOutElastic, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EaseName(c.ease));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f);
  }
  EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.f) << "Back pulls back first";
  EXPECT_GT(Evaluate(Ease::OutElastic, 0.2f), 1.f) << "Elastic overshoots";
}

struct TweenWorld : ::testing::Test {
  testing::World w;
  // The World has already run its installers by now. InstallTweens keeps a tween system that one
  // of them added, so there is never a second one from here.
  TweenWorld() { InstallTweens(w.runtime()); }
  TweenSystem& sys() { return *w.runtime().GetSystem<TweenSystem>(); }
};

// A value with a record of every write.
struct Probe {
  float value = 0;
  int writes = 0;
  // Both functions capture `this`, so a Probe must stay where it is for as long as its tween can
  // run.
  std::function<float()> get() {
    return [this] { return value; };
  }
  std::function<void(const float&)> set() {
    return [this](const float& v) {
      value = v;
      ++writes;
    };
  }
};

TEST_F(TweenWorld, RunsOnExactFramesAndCompletesOnce) {
  Probe p;
  int completed = 0;
  // The setters return a reference to the temporary handle from To. Storing it as a TweenHandle
  // copies it before the temporary ends, where a stored reference would dangle.
  TweenHandle h = Tweens::To(p.get(), p.set(), 10.f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  EXPECT_TRUE(h.IsActive());
  w.Step(15);
  EXPECT_FLOAT_EQ(p.value, 5.f);
  // This makes 29 frames, one short of the end, to show that the tween doesn't complete early.
  w.Step(14);
  EXPECT_TRUE(h.IsActive());
  EXPECT_EQ(completed, 0);
  w.Step(1);  // frame 30 of 1/60 s is exactly 0.5 s
  EXPECT_EQ(p.value, 10.f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(h.IsActive());
  const int writes = p.writes;
  w.Step(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(p.writes, writes) << "a finished tween writes no more";
  EXPECT_EQ(sys().ActiveCount(), 0u);
}

TEST_F(TweenWorld, CurvesThatNeverReachTheirEndStillLandOnIt) {
  Vec3 pos{0, 0, 0};
  Color col = Color::Black();
  Vec4 v4{1, 1, 1, 1};
  Tweens::To([&] { return pos; }, [&](const Vec3& v) { pos = v; }, Vec3(3, -6, 9), 0.5f).SetEase(Ease::OutExpo);
  Tweens::To([&] { return col; }, [&](const Color& c) { col = c; }, Color(1, 0.5f, 0.25f, 0), 0.5f)
      .SetEase(Ease::Linear);
  Tweens::To([&] { return v4; }, [&](const Vec4& v) { v4 = v; }, Vec4(0.1f, 0.2f, 0.3f, 0.7f), 0.5f)
      .SetEase(Ease::OutElastic);
  w.Step(15);
  // Halfway on a linear curve: green is at 0.25 on its way from 0 to 0.5, and alpha at 0.5 on its
  // way from 1 to 0.
  EXPECT_NEAR(col.g, 0.25f, 1e-6f);
  EXPECT_NEAR(col.a, 0.5f, 1e-6f);
  EXPECT_NEAR(pos.y, -6.f * (1.f - std::pow(2.f, -5.f)), 1e-5f);
  w.Step(15);
  // Exact comparison works because the last write passes on the stored end value instead of a mix
  // of start and end.
  EXPECT_EQ(pos, Vec3(3, -6, 9));
  EXPECT_EQ(col, Color(1, 0.5f, 0.25f, 0));
  EXPECT_EQ(v4, Vec4(0.1f, 0.2f, 0.3f, 0.7f));
}

TEST_F(TweenWorld, DelayWaitsAndTheStartIsReadWhenItEnds) {
  Probe p;
  Tweens::To(p.get(), p.set(), 10.f, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
  w.Step(14);
  EXPECT_EQ(p.writes, 0) << "nothing is written during the delay";
  p.value = 4;  // moved by someone else before the tween starts
  // Frame 15 is the moment the delay has passed and elapsed time is 0. The getter reads 4 and the
  // setter writes the same 4 back.
  w.Step(1);  // 0.25 s: starts here
  EXPECT_EQ(p.value, 4.f);
  w.Step(15);
  // 4 + (10 - 4) * 0.5 = 7; a start value read when the tween was made would give 5.
  EXPECT_FLOAT_EQ(p.value, 7.f) << "halfway from the value found at the start";
  w.Step(15);
  EXPECT_EQ(p.value, 10.f);
}

TEST_F(TweenWorld, RealTimeRunsWhileGameTimeIsStopped) {
  Probe game, real;
  TweenHandle g = Tweens::To(game.get(), game.set(), 1.f, 0.5f).SetEase(Ease::Linear);
  TweenHandle r = Tweens::To(real.get(), real.set(), 1.f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
  Time::timeScale = 0;
  w.Step(30);
  // The game clock stands still, so the tween is still advanced each frame but stays at fraction
  // 0.
  EXPECT_EQ(game.value, 0.f);
  EXPECT_TRUE(g.IsActive());
  EXPECT_EQ(real.value, 1.f);
  EXPECT_FALSE(r.IsActive());

  Time::timeScale = 0.5f;  // half speed: 0.5 s of game time takes 60 frames
  w.Step(30);
  // 30 frames at half speed are 0.25 s of game time, half of the duration.
  EXPECT_FLOAT_EQ(game.value, 0.5f);
  w.Step(30);
  EXPECT_EQ(game.value, 1.f);
  EXPECT_FALSE(g.IsActive());
  // The time scale is not part of the World object, so the test puts it back to normal itself.
  Time::timeScale = 1;
}

TEST_F(TweenWorld, LoopsRestartOrGoBackAndForth) {
  // Runs one tween for 120 frames, the length of four plays, and returns the sampled values with
  // the number of completions.
  auto run = [&](int loops, bool yoyo) {
    Probe p;
    int completed = 0;
    TweenHandle h =
        Tweens::To(p.get(), p.set(), 10.f, 0.5f).SetEase(Ease::Linear).SetLoops(loops, yoyo).OnComplete([&] {
          ++completed;
        });
    std::vector<float> seen;  // every 15 frames: a quarter of two plays
    for (int i = 0; i < 8; ++i) {
      w.Step(15);
      seen.push_back(p.value);
    }
    // Needed for the endless tween: it would otherwise go on writing to `p` and `completed` in
    // later runs, after both have gone out of scope.
    h.Kill();
    return std::make_pair(seen, completed);
  };
  using V = std::vector<float>;
  // Frame 30 opens the backward play at 10, frame 45 is halfway back at 5, and frame 60 ends at 0.
  // Later samples repeat the last value written.
  EXPECT_EQ(run(2, true), std::make_pair(V{5, 10, 5, 0, 0, 0, 0, 0}, 1)) << "there and back, ending at the start";
  EXPECT_EQ(run(3, true), std::make_pair(V{5, 10, 5, 0, 5, 10, 10, 10}, 1));
  // At frame 30 the second play has just begun, so the sample is 0 and not 10. Only the end of the
  // last play lands on 10.
  EXPECT_EQ(run(2, false), std::make_pair(V{5, 0, 5, 10, 10, 10, 10, 10}, 1)) << "each play restarts";
  EXPECT_EQ(run(-1, true), std::make_pair(V{5, 10, 5, 0, 5, 10, 5, 0}, 0)) << "forever never completes";
}

TEST_F(TweenWorld, KillStopsAtOnceWithoutCompleting) {
  Probe p;
  int completed = 0;
  TweenHandle h = Tweens::To(p.get(), p.set(), 10.f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  w.Step(6);
  const float at = p.value;
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  w.Step(60);
  EXPECT_EQ(p.value, at);
  EXPECT_EQ(completed, 0);
  h.Kill();  // again, and on a handle to nothing
  TweenHandle none;
  none.SetEase(Ease::InQuad).Kill();
  EXPECT_FALSE(none.IsActive());

  // A setter that kills its own tween: no more writes, no completion.
  Probe q;
  // Declared before the setter that captures it by reference. The assignment below comes in time
  // because To doesn't call the setter; the first write happens in Step.
  TweenHandle self;
  auto killAtTwo = [&](const float& v) {
    q.value = v;
    if (v > 2) self.Kill();
  };
  self = Tweens::To(q.get(), killAtTwo, 10.f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  w.Step(60);
  // The value grows by 1/3 a frame, so the first one above 2 is still well below 3, and the kill
  // stops it there.
  EXPECT_LT(q.value, 3.f);
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenWorld, ACompletionMayStartTheNextTween) {
  Probe p;
  int firstDone = 0, secondDone = 0;
  Tweens::To(p.get(), p.set(), 10.f, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
    ++firstDone;
    Tweens::To(p.get(), p.set(), 0.f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { ++secondDone; });
    // The finished tween is still in the list at this point, but ActiveCount skips it because it
    // was marked dead before the callback ran.
    EXPECT_EQ(sys().ActiveCount(), 1u) << "the new one is there, the finished one is not";
  });
  w.Step(15);
  EXPECT_EQ(p.value, 10.f);
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 0);
  // The second tween was added during frame 15 and first advances in frame 16, so these 8 frames
  // are 8/15 of its way from 10 to 0.
  w.Step(8);
  EXPECT_NEAR(p.value, 10.f - 10.f * 8 / 15, 1e-4f) << "the second one starts from the first one's end";
  w.Step(7);
  EXPECT_EQ(p.value, 0.f);
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(secondDone, 1);
}

// Reads the tweened value in LateUpdate: tweens run between Update and LateUpdate.
struct Fader : Component {
  float alpha = 1;
  std::vector<float> seen;
  void Start() override {
    Tweens::To([this] { return alpha; }, [this](const float& a) { alpha = a; }, 0.f, 0.5f)
        .SetEase(Ease::Linear)
        .SetTarget(*this);
  }
  void LateUpdate() override { seen.push_back(alpha); }
};

TEST_F(TweenWorld, ATweenTiedToAComponentDiesWithItsObject) {
  GameObject* g = GameObject::Create("Fader");
  Fader* f = g->AddComponent<Fader>();
  w.Step(1);
  ASSERT_EQ(f->seen.size(), 1u);
  // The tween is advanced in the frame that made it, with no time elapsed, so it writes the start
  // value 1.
  EXPECT_EQ(f->seen[0], 1.f) << "made in Start: at its start value this frame";
  w.Step(15);
  EXPECT_FLOAT_EQ(f->seen.back(), 0.5f) << "the frame's value is there by LateUpdate";
  EXPECT_EQ(sys().ActiveCount(), 1u);

  // A second tween tied to the same object, writing outside it, shows any later write.
  Probe outside;
  // Its 2 s are 120 frames and the test steps only 32 more, so it can't end by running out.
  TweenHandle tied = Tweens::To(outside.get(), outside.set(), 1.f, 2.f).SetTarget(*g);
  Destroy(g);
  w.Step(1);  // the object goes at the end of this frame
  // Counted after the frame that removes the object, since the tween may still write during that
  // frame.
  const int writes = outside.writes;
  w.Step(1);
  EXPECT_EQ(sys().ActiveCount(), 0u) << "gone in the first frame after";
  EXPECT_FALSE(tied.IsActive());
  w.Step(30);
  EXPECT_EQ(outside.writes, writes);

  // Killing by target.
  Probe p;
  GameObject* owner = GameObject::Create("Owner");
  TweenHandle h = Tweens::To(p.get(), p.set(), 1.f, 1.f).SetTarget(*owner);
  Tweens::Kill(*owner);
  // No step is needed in between, because the kill sets the flag at once.
  EXPECT_FALSE(h.IsActive());
}

TEST(Tweens, WithoutTheSystemTheErrorIsLogged) {
  // A plain World without the fixture, so this test holds only while no registered installer adds
  // the tween system.
  testing::World w;
  Probe p;
  TweenHandle h = Tweens::To(p.get(), p.set(), 1.f, 0.1f);
  EXPECT_FALSE(h.IsActive());
  EXPECT_TRUE(w.logs().Contains("no tween system"));
  w.Step(10);
  EXPECT_EQ(p.writes, 0);
}

}  // namespace
}  // namespace engine

/*
 * Checks the clocks and the scheduling of routines by stepping whole frames in a World that each
 * test makes for itself. Runner holds the coroutines under test and a log they write to; entries
 * tagged with the frame number let a test pin the exact frame in which a wait ended. Those numbers
 * rely on the frame count starting from zero in a new World.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {
class Runner : public Component {
 public:
  std::vector<std::string> log;
  Routine Waits(double s, std::string tag) {
    co_await WaitSeconds(s);
    log.push_back(tag + "@" + std::to_string(Time::frameCount));
  }
  Routine Realtime(double s) {
    co_await WaitSecondsRealtime(s);
    log.push_back("real@" + std::to_string(Time::frameCount));
  }
  Routine Child() {
    log.push_back("child-start");
    co_await NextFrame{};
    log.push_back("child-end");
  }
  Routine Parent() {
    log.push_back("parent-start");
    co_await Child();
    log.push_back("parent-end");
  }
  // Counts destructions. Forever never returns, so its guard goes only when the suspended
  // coroutine itself is destroyed.
  struct Guard {
    int* counter;
    ~Guard() { ++*counter; }
  };
  Routine Forever(int* destroyed) {
    Guard g{destroyed};
    for (;;) co_await NextFrame{};
  }
};
}  // namespace

TEST(Time, GameClockDoesNotDrift) {
  engine::testing::World w;
  w.Step(30);
  // Thirty frames of 60,000 ticks make 1,800,000, exactly half a second, hence the comparison
  // without tolerance. The next sixty frames at half scale add the same amount.
  EXPECT_EQ(Time::time, 0.5);
  EXPECT_EQ(Time::frameCount, 30);
  Time::timeScale = 0.5f;
  w.Step(60);
  EXPECT_EQ(Time::time, 1.0);
  EXPECT_FLOAT_EQ(Time::deltaTime, 1.f / 120.f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.f / 60.f);
}

// Replays and the bot's pauses count on it: the "real" clock is the frames' own, even paused,
// however long the machine took over them.
TEST(Time, RealtimeFollowsTheFramesNotTheWallClock) {
  engine::testing::World w;
  Time::timeScale = 0;
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    w.Step();
  }
  EXPECT_EQ(Time::time, 0.0);
  // Ten frames are 600,000 ticks, a sixth of a second, whatever the sleeps added.
  EXPECT_EQ(Time::realtimeSinceStartup, Time::TicksToSeconds(10 * Time::SecondsToTicks(1.0 / 60.0)));
}

TEST(Time, FrameDeltaIsCapped) {
  engine::testing::World w;
  w.runtime().RunFrame(5.0);
  EXPECT_NEAR(Time::unscaledDeltaTime, 1.0 / 3.0, 1e-6);
}

TEST(Routine, GameTimeWaitsFollowTheTimeScale) {
  struct Case {
    float scale;
    int framesForHalfSecond;
  };
  for (Case c : {Case{1.f, 30}, Case{0.5f, 60}}) {
    engine::testing::World w;
    auto* r = GameObject::Create("r")->AddComponent<Runner>();
    Time::timeScale = c.scale;
    r->StartRoutine(r->Waits(0.5, "w"));
    // Stopping one frame short proves that the wait does not end early; the next step proves that
    // it is not late.
    w.Step(c.framesForHalfSecond - 1);
    EXPECT_TRUE(r->log.empty()) << c.scale;
    w.Step(1);
    ASSERT_EQ(r->log.size(), 1u) << c.scale;
    EXPECT_EQ(r->log[0], "w@" + std::to_string(c.framesForHalfSecond));
  }
}

TEST(Routine, PausedGameTimeHoldsGameWaitsButNotRealtimeWaits) {
  engine::testing::World w;
  auto* r = GameObject::Create("r")->AddComponent<Runner>();
  Time::timeScale = 0;
  r->StartRoutine(r->Waits(0.1, "game"));
  r->StartRoutine(r->Realtime(0.1));
  w.Step(30);
  ASSERT_EQ(r->log.size(), 1u);
  // 0.1 s is 360,000 ticks, or six frames. The game wait has made no progress in all thirty, so it
  // still needs its own six once the scale is back to 1.
  EXPECT_EQ(r->log[0], "real@6");
  Time::timeScale = 1;
  w.Step(6);
  EXPECT_EQ(r->log.size(), 2u);
}

TEST(Routine, ChildRoutineRunsInsideParent) {
  engine::testing::World w;
  auto* r = GameObject::Create("r")->AddComponent<Runner>();
  r->StartRoutine(r->Parent());
  // StartRoutine runs the body at once, through the awaited child, up to the first suspension.
  std::vector<std::string> first = {"parent-start", "child-start"};
  EXPECT_EQ(r->log, first);
  // One frame is enough for both: the parent continues in the same frame in which its child ends.
  w.Step(1);
  std::vector<std::string> all = {"parent-start", "child-start", "child-end", "parent-end"};
  EXPECT_EQ(r->log, all);
  EXPECT_EQ(w.runtime().RoutineCount(), 0u);
}

TEST(Routine, EndsWithItsComponentAndDestroysLocals) {
  engine::testing::World w;
  int destroyed = 0;
  auto* r = GameObject::Create("r")->AddComponent<Runner>();
  r->StartRoutine(r->Forever(&destroyed));
  w.Step(3);
  EXPECT_EQ(w.runtime().RoutineCount(), 1u);
  // The destroy is carried out at the end of the next frame, which also frees the routine and its
  // locals.
  Destroy(&r->gameObject());
  w.Step(1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(w.runtime().RoutineCount(), 0u);
}

TEST(Routine, DeactivatingTheObjectStopsItsRoutines) {
  engine::testing::World w;
  int destroyed = 0;
  auto* r = GameObject::Create("r")->AddComponent<Runner>();
  r->StartRoutine(r->Forever(&destroyed));
  // The object still exists here; being inactive is enough to end the routine.
  r->gameObject().SetActive(false);
  w.Step(1);
  EXPECT_EQ(destroyed, 1);
}

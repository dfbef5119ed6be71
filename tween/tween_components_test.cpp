/*
 * Checks the tween components in a stepped test world with real targets. The behaviour of the
 * shared core runs once per row of a member table, through helpers that reach a component by its
 * value type; differences between members, such as completion order, clock, origin and interface
 * targets, have tests of their own. A typical test adds a component, sets its fields, steps a
 * frame so that Start runs, then changes the state and steps past the duration before reading the
 * target. Some use ForceSetState instead, which writes at once and needs no frame.
 */
#include "tween/tween_components.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/register.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/effects.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::Vec4;

struct TweenWorld : ::testing::Test {
  engine::testing::World w;
  TweenWorld() { engine::InstallTweens(w.runtime()); }
  // timeScale is shared by the whole process, so a test that pauses the game would otherwise leave
  // the next one at 0.
  ~TweenWorld() override { engine::Time::timeScale = 1; }
};

// Records the events of a tween and the object's active flag when each was raised.
struct Events {
  std::vector<std::string> seen;
  template <class T>
  void Watch(T& t) {
    // The listeners capture this and a reference to t: the recorder must stay in place and outlive
    // the last event of the tween it watches.
    t.onInComplete.AddListener(
        [this, &t] { seen.push_back(std::string("in") + (t.gameObject().IsActiveSelf() ? "" : "/inactive")); });
    t.onOutComplete.AddListener(
        [this, &t] { seen.push_back(std::string("out") + (t.gameObject().IsActiveSelf() ? "" : "/inactive")); });
  }
};

// One float view over the members, so the shared behaviour is checked once per member.
struct Member {
  const char* name;
  std::function<engine::Component*(GameObject&)> add;  // adds the member and its target
  std::function<float(GameObject&)> read;  // the target's value
  bool guarded;  // the start guard
};

template <class T>
T* Make(GameObject& g, float in, float out, float time) {
  // Awake has run by the time AddComponent returns, so the fields set below reach a start-up step
  // in Start but not the one TweenScale does at creation.
  T* t = g.AddComponent<T>();
  t->valueIn = in;
  t->valueOut = out;
  t->timeIn = time;
  t->timeOut = time;
  // Linear makes the value follow the time: half the duration reads as half the way.
  t->easeIn = t->easeOut = engine::Ease::Linear;
  return t;
}
template <class T>
T* MakeVec(GameObject& g, float in, float out, float time) {
  T* t = g.AddComponent<T>();
  t->valueIn = Vec3(in);
  t->valueOut = Vec3(out);
  t->timeIn = time;
  t->timeOut = time;
  t->easeIn = t->easeOut = engine::Ease::Linear;
  return t;
}

const std::vector<Member>& Members() {
  static const std::vector<Member> kMembers = {
      {"TweenAudioVolume",
       [](GameObject& g) -> engine::Component* {
         // The target comes first, because this member looks it up when it is created.
         g.AddComponent<engine::AudioSource>();
         return Make<TweenAudioVolume>(g, 1.f, 0.f, 1.f);
       },
       [](GameObject& g) { return g.GetComponent<engine::AudioSource>()->volume; }, true},
      {"TweenPPVWeight",
       [](GameObject& g) -> engine::Component* {
         g.AddComponent<engine::PostProcessVolume>();
         return Make<TweenPPVWeight>(g, 1.f, 0.f, 1.f);
       },
       [](GameObject& g) { return g.GetComponent<engine::PostProcessVolume>()->weight; }, true},
      {"TweenOutlineWidth",
       [](GameObject& g) -> engine::Component* {
         g.AddComponent<engine::Outline>();
         auto* t = Make<TweenOutlineWidth>(g, 1.f, 0.f, 1.f);
         t->disableWhenOut = false;
         return t;
       },
       [](GameObject& g) { return g.GetComponent<engine::Outline>()->width; }, true},
      {"TweenPosition", [](GameObject& g) -> engine::Component* { return MakeVec<TweenPosition>(g, 1.f, 0.f, 1.f); },
       [](GameObject& g) { return g.transform().localPosition().x; }, true},
      {"TweenScale", [](GameObject& g) -> engine::Component* { return MakeVec<TweenScale>(g, 1.f, 0.f, 1.f); },
       [](GameObject& g) { return g.transform().localScale().x; }, false},
  };
  return kMembers;
}

// Calls through the member's own type (the core is a template per value type).
void Call(engine::Component* c, const char* op) {
  // A name not listed here does nothing, and so does a component whose value type is neither float
  // nor Vec3.
  auto run = [op](auto* t) {
    std::string o = op;
    if (o == "In") t->In();
    if (o == "Out") t->Out();
    if (o == "ForceIn") t->ForceIn();
    if (o == "ForceOut") t->ForceOut();
    if (o == "ForceSetState0") t->ForceSetState(false);
  };
  if (auto* f = dynamic_cast<TweenBase<float>*>(c)) run(f);
  if (auto* v = dynamic_cast<TweenBase<Vec3>*>(c)) run(v);
}
// Expects a float or Vec3 member: the result of the second cast is used without a test.
bool StateOf(engine::Component* c) {
  if (auto* f = dynamic_cast<TweenBase<float>*>(c)) return f->State();
  return dynamic_cast<TweenBase<Vec3>*>(c)->State();
}
engine::Event& OnIn(engine::Component* c) {
  if (auto* f = dynamic_cast<TweenBase<float>*>(c)) return f->onInComplete;
  return dynamic_cast<TweenBase<Vec3>*>(c)->onInComplete;
}

TEST_F(TweenWorld, EveryMemberSharesInOutForceAndHalfWayReversal) {
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    GameObject* g = GameObject::Create(m.name);
    engine::Component* t = m.add(*g);
    // TweenScale already wrote its default valueOut, also 0, at creation; the others write theirs
    // in this first frame.
    w.Step();  // start-up: startState false -> valueOut (0)
    EXPECT_FLOAT_EQ(m.read(*g), 0.f);
    int ins = 0;
    OnIn(t).AddListener([&] { ++ins; });

    Call(t, "In");
    w.StepSeconds(0.5);
    const float half = m.read(*g);
    EXPECT_NEAR(half, 0.5f, 0.05f);
    // In returns early when state is true; a restart would jump the value back to 0 and fail the
    // check below.
    Call(t, "In");  // already in: no restart
    w.Step();
    EXPECT_GT(m.read(*g), half);

    // Out half-way: the in tween ends without its event, the value jumps to valueIn.
    Call(t, "Out");
    EXPECT_FLOAT_EQ(m.read(*g), 1.f);
    EXPECT_FALSE(StateOf(t));
    w.StepSeconds(1.1);
    EXPECT_FLOAT_EQ(m.read(*g), 0.f);
    // The in tween was killed by the change of state, and Kill does not raise its completion.
    EXPECT_EQ(ins, 0);

    // ForceIn restarts from valueOut even when in.
    Call(t, "In");
    w.StepSeconds(1.1);
    EXPECT_EQ(ins, 1);
    EXPECT_TRUE(StateOf(t));
    Call(t, "ForceIn");
    // No frame is needed: ForceSetState(false) has already written valueOut, and the new tween has
    // yet to advance.
    EXPECT_FLOAT_EQ(m.read(*g), 0.f);
    w.StepSeconds(0.25);
    EXPECT_NEAR(m.read(*g), 0.25f, 0.05f);
    // The listener holds ins by reference, so the object is destroyed before this pass ends.
    engine::Destroy(g);
    w.Step();
  }
}

TEST_F(TweenWorld, StartGuardKeepsAStateChangedBeforeStart) {
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.name);
    GameObject* g = GameObject::Create(m.name);
    engine::Component* t = m.add(*g);
    // For a guarded member this sets ignoreStartState_, which makes Startup return without
    // applying startState.
    Call(t, "In");  // before the object's first frame
    w.StepSeconds(1.1);
    // Guarded members stay in; the others apply startState (false) when they start.
    EXPECT_EQ(StateOf(t), m.guarded || std::string(m.name) == "TweenScale");
    engine::Destroy(g);
    w.Step();
  }
  // TweenScale's start-up ran at creation, so the In after it was not overridden.
  GameObject* g = GameObject::Create("Rotor");
  auto* rot = MakeVec<TweenRotation>(*g, 90.f, 0.f, 1.f);
  // The rotation's startState is true by default; false makes it differ from the In below, so the
  // overwrite shows.
  rot->startState = false;
  rot->In();
  w.Step();
  EXPECT_FALSE(rot->State()) << "rotation has no guard: startState wins at start";
}

TEST_F(TweenWorld, CreationDefaults) {
  GameObject* g = GameObject::Create("Defaults");
  auto* scale = g->AddComponent<TweenScale>();
  EXPECT_EQ(scale->valueIn, Vec3(1, 1, 0));
  EXPECT_EQ(g->transform().localScale(), Vec3(0)) << "start-up at creation applies valueOut";
  auto* alpha = g->AddComponent<TweenAlpha>();
  EXPECT_TRUE(alpha->startState);
  EXPECT_EQ(alpha->timeIn, 1);
  EXPECT_TRUE(alpha->ignoreTimeScale);
  auto* outline = g->AddComponent<TweenOutlineWidth>();
  EXPECT_TRUE(outline->enableWhenIn && outline->disableWhenOut);
  auto* pitch = g->AddComponent<TweenAudioPitch>();
  EXPECT_EQ(pitch->valueIn, 2);
  EXPECT_EQ(pitch->easeIn, engine::Ease::OutCubic);
  auto* color = g->AddComponent<TweenColor>();
  EXPECT_EQ(color->valueOut, engine::Color(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(TweenWorld, OutCompletionOrderAndFlagsOnlyAtCompletion) {
  struct Case {
    const char* name;
    std::function<engine::Component*(GameObject&)> add;
    // The text holds the active flag at the moment of the event, which is how the order shows: a
    // bare "out" means the event came before deactivation.
    std::vector<std::string> expected;
  } cases[] = {
      // Event first, then deactivate.
      {"position", [](GameObject& g) -> engine::Component* { return MakeVec<TweenPosition>(g, 1, 0, 0.2f); }, {"out"}},
      // Deactivate first, event last.
      {"alpha", [](GameObject& g) -> engine::Component* { return Make<TweenAlpha>(g, 1, 0, 0.2f); }, {"out/inactive"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* g = GameObject::Create(c.name);
    auto* t = c.add(*g);
    Events ev;
    // The two value types share no base that has this flag, so a pointer to it serves both
    // branches.
    bool* disactive = nullptr;
    if (auto* f = dynamic_cast<TweenBase<float>*>(t)) {
      ev.Watch(*f);
      disactive = &f->disactiveWhenOut;
      // TweenPosition starts out by default; both cases should be in once Start has run.
      f->startState = true;
    } else if (auto* v = dynamic_cast<TweenBase<Vec3>*>(t)) {
      ev.Watch(*v);
      disactive = &v->disactiveWhenOut;
      v->startState = true;
    }
    *disactive = true;
    w.Step();
    // The flag acts only in OutFlags, at the end of an out tween, so a forced state leaves the
    // object active.
    Call(t, "ForceSetState0");
    EXPECT_TRUE(g->IsActiveSelf()) << "ForceSetState never deactivates";
    // ForceSetState has just left the state out, where a plain Out would do nothing.
    Call(t, "ForceOut");
    w.StepSeconds(0.3);
    EXPECT_EQ(ev.seen, c.expected);
    EXPECT_FALSE(g->IsActiveSelf());
  }
}

TEST_F(TweenWorld, TriggerOutMakesAPulseWithBothEvents) {
  GameObject* g = GameObject::Create("Pulse");
  auto* s = MakeVec<TweenScale>(*g, 2, 1, 0.1f);
  s->triggerOutWhenInComplete = true;
  Events ev;
  ev.Watch(*s);
  s->ForceIn();
  // Two tweens of 0.1 s fit in 0.3 s: AfterInEvent calls Out once the in event has been raised,
  // and the scale ends at valueOut.
  w.StepSeconds(0.3);
  EXPECT_EQ(ev.seen, (std::vector<std::string>{"in", "out"}));
  EXPECT_EQ(g->transform().localScale(), Vec3(1));
  // The outline member goes out before raising its in event.
  g->AddComponent<engine::Outline>();
  auto* o = Make<TweenOutlineWidth>(*g, 3, 0, 0.1f);
  o->triggerOutWhenInComplete = true;
  bool outStartedBeforeEvent = false;
  // State is false inside the in event only if Out has already run.
  o->onInComplete.AddListener([&] { outStartedBeforeEvent = !o->State(); });
  w.Step();
  o->ForceIn();
  w.StepSeconds(0.3);
  EXPECT_TRUE(outStartedBeforeEvent);
  EXPECT_FALSE(g->GetComponent<engine::Outline>()->IsEnabled()) << "disableWhenOut switches the effect off";
}

TEST_F(TweenWorld, ExternalTimeIsAskedAtEachStart) {
  GameObject* g = GameObject::Create("Timed");
  auto* p = MakeVec<TweenPosition>(*g, 1, 0, 1);
  int asked = 0;
  // Only the out side is bound; the empty externalTimeIn falls back to timeIn.
  p->externalTimeOut.code = [&] {
    ++asked;
    return 0.25f;
  };
  w.Step();
  p->In();
  w.StepSeconds(0.5);
  EXPECT_LT(g->transform().localPosition().x, 1.f) << "in uses timeIn (1 s)";
  // Together with the 0.5 s before it this passes 1 s, so the in tween is finished.
  w.StepSeconds(0.6);
  p->Out();
  w.StepSeconds(0.3);
  EXPECT_EQ(g->transform().localPosition().x, 0.f) << "out uses the function's 0.25 s";
  p->In();
  w.StepSeconds(1.1);
  // The duration is asked as the tween is set up, so the count reaches 2 without another step.
  p->Out();
  EXPECT_EQ(asked, 2);
}

TEST_F(TweenWorld, RealTimeIgnoresPauseButOutlineRunsOnTheGameClock) {
  GameObject* g = GameObject::Create("Paused");
  g->AddComponent<engine::Outline>();
  auto* vol = g->AddComponent<engine::AudioSource>();
  auto* real = Make<TweenAudioVolume>(*g, 1, 0, 0.5f);
  auto* outline = Make<TweenOutlineWidth>(*g, 1, 0, 0.5f);
  outline->ignoreTimeScale = true;  // has no effect on this member
  auto* game = MakeVec<TweenPosition>(*g, 1, 0, 0.5f);
  game->ignoreTimeScale = false;
  w.Step();
  // Stops the game clock only: real time still advances with the steps.
  engine::Time::timeScale = 0;
  real->In();
  outline->In();
  game->In();
  w.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(vol->volume, 1.f);
  // In wrote valueOut at the start, and the paused tween has not moved since.
  EXPECT_FLOAT_EQ(g->GetComponent<engine::Outline>()->width, 0.f);
  EXPECT_FLOAT_EQ(g->transform().localPosition().x, 0.f);
  engine::Time::timeScale = 1;
  // The waiting tweens are not lost: they finish their 0.5 s once the clock runs again.
  w.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(g->GetComponent<engine::Outline>()->width, 1.f);
  EXPECT_FLOAT_EQ(g->transform().localPosition().x, 1.f);
}

TEST_F(TweenWorld, DestroyedWhileRunningWritesAndCompletesNothing) {
  GameObject* g = GameObject::Create("Doomed");
  auto* p = MakeVec<TweenPosition>(*g, 1, 0, 0.5f);
  int events = 0;
  p->onInComplete.AddListener([&] { ++events; });
  w.Step();
  p->In();
  w.StepSeconds(0.2);
  // Only the component goes, so the object's position can still be read afterwards.
  engine::Destroy(p);
  w.StepSeconds(0.5);
  EXPECT_EQ(events, 0);
  // The value stopped part of the way, near 0.4 after 0.2 s of 0.5 s.
  EXPECT_LT(g->transform().localPosition().x, 1.f);
  EXPECT_EQ(w.runtime().GetSystem<engine::TweenSystem>()->ActiveCount(), 0u);
}

TEST_F(TweenWorld, RelativeAxesRotationAndMultipliedVolume) {
  GameObject* g = GameObject::Create("Axes");
  g->transform().SetLocalPosition(Vec3(10, 20, 30));
  auto* p = MakeVec<TweenPosition>(*g, 5, 0, 0);
  p->relative = true;
  p->y = false;
  // This first relative write captures the origin (10, 20, 30), then writes 10 + 5 and 30 + 5 and
  // leaves y at 20.
  p->ForceSetState(true);
  EXPECT_EQ(g->transform().localPosition(), Vec3(15, 20, 35));
  EXPECT_EQ(p->CurrentValue(), Vec3(5)) << "the value is recorded before the offset";

  g->transform().SetLocalEulerAngles(Vec3(0, 350, 0));
  auto* r = MakeVec<TweenRotation>(*g, 20, 0, 0);
  r->relative = true;
  r->x = r->z = false;
  r->ForceSetState(true);
  EXPECT_NEAR(engine::math::EulerAngles(g->transform().localRotation()).y, 10.f, 1e-3f) << "350 + 20 wraps to 10";

  auto* src = g->AddComponent<engine::AudioSource>();
  src->volume = 0.5f;
  auto* v = Make<TweenAudioVolume>(*g, 1.5f, 1, 0);
  v->multiplier = true;
  // 0.5 * 1.5 is 0.75; the origin still reads 0.5 afterwards, as it was captured before the write.
  v->ForceSetState(true);
  EXPECT_FLOAT_EQ(src->volume, 0.75f);
  EXPECT_FLOAT_EQ(v->OriginValue(), 0.5f);
}

TEST_F(TweenWorld, MaterialPropertyAsFloatOrColour) {
  GameObject* g = GameObject::Create("Block");
  auto* r = g->AddComponent<engine::MeshRenderer>();
  engine::MaterialPropertyBlock kept;
  kept.SetFloat("_Keep", 3);
  // The override must be on the renderer before TweenMPB is added, because the block is copied in
  // Awake.
  r->SetPropertyBlock(kept);
  auto* t = g->AddComponent<TweenMPB>();
  t->valueName = "_Glow";
  // The 9s play no part while the type is Float, which uses x alone; the Color case below does
  // write them.
  t->valueIn = Vec4(0.5f, 9, 9, 9);
  t->ForceSetState(true);
  EXPECT_FLOAT_EQ(r->propertyBlock().GetFloat("_Glow"), 0.5f);
  EXPECT_FLOAT_EQ(r->propertyBlock().GetFloat("_Keep"), 3.f) << "existing overrides are kept";
  t->valueType = TweenMPB::ValueType::Color;
  t->ForceSetState(true);
  EXPECT_EQ(r->propertyBlock().GetColor("_Glow"), engine::Color(0.5f, 9, 9, 9));
}

TEST_F(TweenWorld, MaterialSwapsAtOnce) {
  GameObject* g = GameObject::Create("Swap");
  auto* r = g->AddComponent<engine::MeshRenderer>();
  // The component keeps plain pointers to these locals. After Start, each swap shows without a
  // frame.
  engine::Material a, b;
  auto* t = g->AddComponent<TweenMaterial>();
  t->valueIn = &a;
  t->valueOut = &b;
  w.Step();
  EXPECT_EQ(r->sharedMaterial, &a);
  t->Switch();
  EXPECT_EQ(r->sharedMaterial, &b);
  t->ForceIn();
  EXPECT_EQ(r->sharedMaterial, &a);
}

// A component whose float method content binds as the duration.
class Clock : public engine::Component {
 public:
  float seconds = 0.25f;
  // Counts the calls, so a test can tell which copy's function was used.
  int asked = 0;
  float Duration() {
    ++asked;
    return seconds;
  }
};

TEST_F(TweenWorld, ContentBindsTheExternalTimeToAFloatMethod) {
  namespace fs = std::filesystem;
  // The process id keeps parallel test runs apart, and remove_all clears what an earlier run may
  // have left.
  fs::path root = fs::temp_directory_path() / ("tween-content-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (auto d : {"data", "templates", "scenes", "settings"}) fs::create_directories(root / d);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the content system reads them.
  std::ofstream(root / "settings/layers.json") << R"({"layers": ["Default"]})";
  std::ofstream(root / "templates/PF Slide.json") << R"({"components": [
      {"type": "Clock", "seconds": 0.1},
      {"type": "TweenPosition", "valueIn": [4, 0, 0], "timeIn": 5, "easeIn": "Linear",
       "externalTimeIn": {"component": "Clock", "method": "Duration"},
       "onInComplete": [{"component": "TweenPosition", "method": "Out"}]}]})";
  std::ofstream(root / "templates/PF Bad.json") << R"({"components": [
      {"type": "Clock"},
      {"type": "TweenPosition", "externalTimeIn": {"component": "Clock", "method": "Missing"}}]})";
  engine::Registry reg;
  RegisterGame(reg);
  // Clock exists only in this test, so it is registered here; the templates refer to it and to its
  // method by these names.
  reg.Component<Clock>("Clock").Field("seconds", &Clock::seconds).Method("Duration", &Clock::Duration);
  auto* content = w.runtime().AddSystem(std::make_unique<engine::content::ContentSystem>(root.string(), reg));
  (void)content;
  GameObject* a = engine::Instantiate(engine::Resources::Load("PF Slide"));
  // Two copies of one template, to show that each binding points at the Clock of its own object.
  GameObject* b = engine::Instantiate(engine::Resources::Load("PF Slide"));
  ASSERT_TRUE(a && b);
  auto* ta = a->GetComponent<TweenPosition>();
  w.Step();
  ta->In();
  // The bound 0.1 s ends within 0.15 s. With timeIn, 5 s, the component would still be in.
  w.StepSeconds(0.15);
  EXPECT_EQ(a->GetComponent<Clock>()->asked, 1) << "the copy asks its own clock";
  EXPECT_EQ(b->GetComponent<Clock>()->asked, 0);
  EXPECT_FALSE(ta->State()) << "in done after 0.1 s, the bound event went out";
  // A binding to a method that was not registered fails at load, not when the tween first asks.
  EXPECT_THROW(engine::Resources::Load("PF Bad"), engine::content::ContentError);
  fs::remove_all(root);
}

}  // namespace
}  // namespace patroller

namespace patroller {
namespace {

TEST_F(TweenWorld, InterfaceTargetsAlphaGroupFirstAndAnchoredPosition) {
  GameObject* g = GameObject::Create("Panel");
  auto* rect = g->AddComponent<engine::ui::RectTransform>();
  // The image must exist before TweenAlpha is added, as the lookup happens once, at creation.
  auto* image = g->AddComponent<engine::ui::Image>();
  image->SetColor(engine::Color(0.2f, 0.4f, 0.6f, 1));
  auto* fade = Make<TweenAlpha>(*g, 1, 0.25f, 0);
  fade->ForceSetState(false);
  EXPECT_EQ(image->GetColor(), engine::Color(0.2f, 0.4f, 0.6f, 0.25f)) << "colour kept, alpha set";

  GameObject* h = GameObject::Create("Group");
  auto* group = h->AddComponent<engine::ui::CanvasGroup>();
  auto* img2 = h->AddComponent<engine::ui::Image>();
  auto* fade2 = Make<TweenAlpha>(*h, 1, 0.5f, 0);
  // Apply returns after writing the group, so the image keeps its alpha of 1.
  fade2->ForceSetState(false);
  EXPECT_FLOAT_EQ(group->Alpha(), 0.5f);
  EXPECT_FLOAT_EQ(img2->GetColor().a, 1.f) << "a group takes the alpha alone";

  auto* slide = MakeVec<TweenPosition>(*g, 40, 0, 0);
  // MakeVec leaves the z flag on, yet 7 must survive: the rectangle branch passes false for z.
  g->transform().SetLocalPosition(Vec3(0, 0, 7));
  slide->ForceSetState(true);
  EXPECT_EQ(rect->AnchoredPosition(), engine::Vec2(40, 40));
  EXPECT_EQ(g->transform().localPosition().z, 7.f) << "a rectangle takes x and y only";
}

}  // namespace
}  // namespace patroller

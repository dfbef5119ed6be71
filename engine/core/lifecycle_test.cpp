/*
 * Checks when component hooks run, when destroyed objects go, how scenes switch and how systems
 * are found. Recorder components write their hooks into a list that the fixture owns and publishes
 * through g_events, and the tests compare that list with the expected order. Frames advance only
 * through world.Step, so what happens between two steps is the direct effect of the calls made
 * there. The last test uses no fixture and builds its own runtimes.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {
// Null outside a fixture's lifetime, in which case Note drops the event.
std::vector<std::string>* g_events = nullptr;
void Note(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

// Logs each hook as its tag plus the hook name. It is copy constructible, so AddComponent gives it
// a clone function and Instantiate can copy its tag and count.
class Recorder : public Component {
 public:
  std::string tag = "r";
  int updates = 0;
  void Awake() override { Note(tag + ".Awake"); }
  void OnEnable() override { Note(tag + ".OnEnable"); }
  void Start() override { Note(tag + ".Start"); }
  void Update() override {
    ++updates;
    Note(tag + ".Update");
  }
  void OnDisable() override { Note(tag + ".OnDisable"); }
  void OnDestroy() override { Note(tag + ".OnDestroy"); }
};

// Overrides no per-frame hook: must never be ticked.
class Idle : public Component {};

// Creates one active object from inside an update pass, the case where the new component could
// wrongly be ticked in the same frame.
class Spawner : public Component {
 public:
  Recorder* spawned = nullptr;
  void Update() override {
    if (spawned) return;
    spawned = GameObject::Create("child")->AddComponent<Recorder>();
  }
};

struct LifecycleTest : ::testing::Test {
  std::vector<std::string> events;
  engine::testing::World world;
  LifecycleTest() { g_events = &events; }
  // Runs before the members are destroyed, so hooks fired while the world is torn down no longer
  // write to events.
  ~LifecycleTest() override { g_events = nullptr; }
  // On an active object Awake and OnEnable have already run under the default tag "r" when the tag
  // is set. Clearing the list drops them, so tests start from an empty record.
  Recorder* Make(const std::string& tag, bool active = true) {
    GameObject* g = GameObject::Create(tag);
    if (!active) g->SetActive(false);
    auto* r = g->AddComponent<Recorder>();
    r->tag = tag;
    events.clear();
    return r;
  }
};
}  // namespace

TEST_F(LifecycleTest, ActiveObjectRunsHooksInOrder) {
  GameObject* g = GameObject::Create("a");
  auto* r = g->AddComponent<Recorder>();
  // Tag is set after Awake already ran with the default; hooks use the field at call time.
  r->tag = "a";
  world.Step(2);
  // The first two come from AddComponent itself, before any step. Start runs once, ahead of the
  // first of the two updates.
  std::vector<std::string> expected = {"r.Awake", "r.OnEnable", "a.Start", "a.Update", "a.Update"};
  EXPECT_EQ(events, expected);
}

TEST_F(LifecycleTest, InactiveObjectAwakensOnFirstActivation) {
  GameObject* g = GameObject::Create("g");
  g->SetActive(false);
  auto* r = g->AddComponent<Recorder>();
  // Nothing has awoken yet, so unlike in the test above even Awake logs the new tag.
  r->tag = "a";
  world.Step(1);
  EXPECT_TRUE(events.empty());
  g->SetActive(true);
  world.Step(1);
  std::vector<std::string> expected = {"a.Awake", "a.OnEnable", "a.Start", "a.Update"};
  EXPECT_EQ(events, expected);
  events.clear();
  // No step follows: SetActive runs these hooks before it returns.
  g->SetActive(false);
  g->SetActive(true);
  expected = {"a.OnDisable", "a.OnEnable"};  // Awake never again
  EXPECT_EQ(events, expected);
}

TEST_F(LifecycleTest, ChildOfInactiveParentWaitsForParent) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  // The child's own flag stays on; only the parent's state holds it back, and activating the
  // parent reaches it through the recursion over children.
  GameObject* child = GameObject::Create("c", &parent->transform());
  auto* r = child->AddComponent<Recorder>();
  r->tag = "c";
  EXPECT_FALSE(child->IsActiveInHierarchy());
  world.Step(1);
  EXPECT_TRUE(events.empty());
  parent->SetActive(true);
  EXPECT_TRUE(child->IsActiveInHierarchy());
  EXPECT_EQ(events.front(), "c.Awake");
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject* g = GameObject::Create("s");
  auto* s = g->AddComponent<Spawner>();
  world.Step(1);
  ASSERT_NE(s->spawned, nullptr);
  EXPECT_EQ(s->spawned->updates, 0);  // not ticked in the frame it was made
  world.Step(1);
  EXPECT_EQ(s->spawned->updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentIsNotUpdatedAndStartsWhenEnabled) {
  Recorder* r = Make("d");
  // Comes before the first step, so the component has not been updated yet. The single update at
  // the end shows that frames missed while disabled are not made up.
  r->SetEnabled(false);
  world.Step(2);
  EXPECT_EQ(r->updates, 0);
  r->SetEnabled(true);
  world.Step(1);
  EXPECT_EQ(r->updates, 1);
}

TEST_F(LifecycleTest, DeferredDestroyNullsRefsAtEndOfFrame) {
  Recorder* r = Make("x");
  GameObject* child = GameObject::Create("kid", &r->transform());
  Ref<Recorder> ref(r);
  Ref<GameObject> kid(child);
  Destroy(&r->gameObject());
  EXPECT_TRUE(ref);  // still there until the end of the frame
  world.Step(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(kid);  // children go with it
  EXPECT_EQ(std::count(events.begin(), events.end(), "x.OnDestroy"), 1);
}

TEST_F(LifecycleTest, DestroyWithDelayUsesGameTime) {
  Recorder* r = Make("t");
  Ref<Recorder> ref(r);
  Destroy(&r->gameObject(), 0.5f);
  // 29 frames are about 0.483 s, just short of the delay.
  world.Step(29);
  EXPECT_TRUE(ref);
  world.Step(1);  // 30 frames of 1/60 s are exactly 0.5 s
  EXPECT_FALSE(ref);

  Recorder* p = Make("paused");
  Ref<Recorder> pref(p);
  Destroy(&p->gameObject(), 0.1f);
  // With the scale at zero, 60 frames add no game time, so the 0.1 s delay does not run down.
  Time::timeScale = 0;
  world.Step(60);
  EXPECT_TRUE(pref);
  Time::timeScale = 1;
  // 0.1 s is 6 frames at 1/60 s; the seventh leaves room for rounding.
  world.Step(7);
  EXPECT_FALSE(pref);
}

TEST_F(LifecycleTest, IdleComponentsAreDroppedFromTheTickList) {
  for (int i = 0; i < 100; ++i) GameObject::Create("idle")->AddComponent<Idle>();
  world.Step(2);
  // Nothing observable but the absence of a crash and that destroying them works after
  // they left the lists.
  for (auto* c : FindObjectsOfType<Idle>()) Destroy(&c->gameObject());
  world.Step(1);
  EXPECT_TRUE(FindObjectsOfType<Idle>().empty());
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesTwoSceneLoads) {
  GameObject* kept = GameObject::Create("kept");
  DontDestroyOnLoad(kept);
  GameObject* gone = GameObject::Create("gone");
  Ref<GameObject> keptRef(kept), goneRef(gone);
  // Outside a frame the load takes effect without a step, unlike a load asked for in Update.
  SceneManager::LoadScene("One");
  SceneManager::LoadScene("Two");
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(goneRef);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Two");
  // Find goes through all the runtime's scenes, so it reaches the kept one as well as the active
  // one.
  EXPECT_EQ(GameObject::Find("kept"), kept);
}

TEST_F(LifecycleTest, SceneLoadDuringFrameHappensAtItsEnd) {
  // The done flag limits it to one request. The check inside Update runs right after that request,
  // while the old scene must still be active.
  struct Loader : Component {
    bool done = false;
    void Update() override {
      if (!done) SceneManager::LoadScene("Next");
      done = true;
      EXPECT_NE(SceneManager::ActiveSceneName(), "Next");
    }
  };
  auto* l = GameObject::Create("l")->AddComponent<Loader>();
  DontDestroyOnLoad(&l->gameObject());
  world.Step(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Next");
}

TEST_F(LifecycleTest, InstantiateCopiesFieldsAndRemapsNothingWithoutRegistry) {
  Recorder* r = Make("orig");
  r->updates = 7;
  GameObject::Create("c1", &r->transform())->transform().SetLocalPosition({1, 2, 3});
  GameObject* copy = Instantiate(r->gameObject(), Vec3(10, 0, 0), Quat(1, 0, 0, 0));
  auto* rc = copy->GetComponent<Recorder>();
  ASSERT_NE(rc, nullptr);
  EXPECT_NE(rc, r);
  EXPECT_EQ(rc->updates, 7);
  EXPECT_EQ(rc->tag, "orig");
  ASSERT_EQ(copy->transform().childCount(), 1);
  // The copy's position (10, 0, 0) plus the child's local (1, 2, 3), with no rotation.
  EXPECT_EQ(copy->transform().GetChild(0)->position(), Vec3(11, 2, 3));
  // The original awoke as "r" and Make cleared that event, so this one can only be the copy's. It
  // also shows that the tag was copied before Awake ran.
  EXPECT_EQ(std::count(events.begin(), events.end(), "orig.Awake"), 1);  // the copy awoke
}

TEST_F(LifecycleTest, BackgroundLoadReportsProgressAndSwitchesWhenDone) {
  GameObject* old = GameObject::Create("old");
  Ref<GameObject> oldRef(old);
  auto op = SceneManager::LoadSceneAsync("Later");
  std::vector<float> progress;
  // The bound makes a load that never finishes fail the assertion below instead of hanging the
  // test.
  for (int i = 0; i < 10 && !op->isDone; ++i) {
    world.Step(1);
    progress.push_back(op->progress);
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.f);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Later");
  EXPECT_FALSE(oldRef);
  ASSERT_GE(progress.size(), 2u);
  EXPECT_LT(progress.front(), 1.f);  // a few frames of loading, rising
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(LifecycleTest, BackgroundLoadProgressIsTheShareOfStepsRead) {
  std::vector<int> ran;
  // The first loader does nothing; the second returns five steps that note their index, so both
  // their order and their number can be checked.
  SceneManager::SetLoader([](const std::string&) {},
                          [&ran](const std::string&) {
                            std::vector<SceneManager::Step> steps;
                            for (int i = 0; i < 5; ++i) steps.push_back([&ran, i] { ran.push_back(i); });
                            return steps;
                          });
  auto op = SceneManager::LoadSceneAsync("Big");
  std::vector<float> progress;
  for (int i = 0; i < 10 && !op->isDone; ++i) {
    world.Step(1);
    progress.push_back(op->progress);
  }
  // Reset before the first ASSERT, which returns from the test on failure: the loader holds a
  // reference to the local ran.
  SceneManager::SetLoader(nullptr);
  ASSERT_TRUE(op->isDone);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4})) << "every step ran, in order, before the switch";
  ASSERT_EQ(progress.size(), 4u);  // listing, 2 + 2 + 1 steps (the last frame switches)
  EXPECT_FLOAT_EQ(progress[0], 0.f);
  // Steps fill only the first 0.9 of the range: two of five give 0.36 and four give 0.72. The
  // fifth shares its frame with the switch, so the next value is 1.
  EXPECT_FLOAT_EQ(progress[1], 0.9f * 2 / 5);
  EXPECT_FLOAT_EQ(progress[2], 0.9f * 4 / 5);
  EXPECT_EQ(progress[3], 1.f);
}

TEST_F(LifecycleTest, BackgroundLoadWaitsForActivation) {
  auto op = SceneManager::LoadSceneAsync("Held");
  // Set before the first step, so the load cannot switch scenes in the ten frames that follow.
  op->allowSceneActivation = false;
  world.Step(10);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(SceneManager::ActiveSceneName(), "Held");
  op->allowSceneActivation = true;
  world.Step(2);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Held");
}

// What a destroy hook queues runs after everything already due, in queue order; an entry due
// but not yet run still counts as being destroyed while an earlier one's hooks run.
TEST_F(LifecycleTest, DueDestroysRunInQueueOrderAndWhatHooksQueueAfter) {
  // Queues another destroy from within a destroy hook, and asks whether a watched object already
  // counts as going. The answer is written through a pointer to a local of the test, which
  // outlives the component.
  struct Chain : Recorder {
    GameObject* next = nullptr;
    GameObject* watched = nullptr;
    bool* watchedWasGoing = nullptr;
    void OnDestroy() override {
      Recorder::OnDestroy();
      if (watched) *watchedWasGoing = Runtime::Get().IsBeingDestroyed(*watched);
      if (next) Destroy(next);
    }
  };
  auto make = [&](const char* tag) {
    auto* c = GameObject::Create(tag)->AddComponent<Chain>();
    c->tag = tag;
    return c;
  };
  Chain* a = make("a");
  Chain* late = make("late");
  Chain* b = make("b");
  Chain* c = make("c");
  Chain* d = make("d");
  Chain* comp = make("comp");
  a->next = &d->gameObject();
  a->watched = &c->gameObject();
  bool cWasGoing = false;
  a->watchedWasGoing = &cWasGoing;
  // Drops the Awake and OnEnable events logged while the objects were made.
  events.clear();
  Destroy(&a->gameObject());
  Destroy(&late->gameObject(), 0.5f);
  Destroy(&b->gameObject());
  Destroy(&c->gameObject());
  Destroy(&b->gameObject());  // twice: its hooks run once
  Destroy(comp);  // the component only
  Ref<GameObject> lateRef(&late->gameObject()), compOwner(&comp->gameObject());
  world.Step(1);
  // The queue holds a, b, c, b again and comp, with late waiting on its delay. The hook of a adds
  // d, which runs behind comp but still within the same step.
  const std::vector<std::string> want = {"a.OnDisable", "a.OnDestroy", "b.OnDisable",    "b.OnDestroy",
                                         "c.OnDisable", "c.OnDestroy", "comp.OnDisable", "comp.OnDestroy",
                                         "d.OnDisable", "d.OnDestroy"};
  std::vector<std::string> got;
  for (const std::string& e : events)
    if (e.find("OnD") != std::string::npos) got.push_back(e);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(cWasGoing) << "c was due when a's hooks ran";
  EXPECT_TRUE(lateRef) << "its delay has not run out";
  EXPECT_TRUE(compOwner) << "only its component went";
  world.StepSeconds(0.5);
  EXPECT_FALSE(lateRef);
}

namespace {
// The two ids differ, so a lookup that returned the wrong system would show up in the value read.
struct FirstSystem : System {
  int id = 1;
};
struct SecondSystem : System {
  int id = 2;
};
struct NeverAdded : System {};
}  // namespace

// Systems are found by their type per runtime: one runtime's systems are not another's,
// and a type asked for before any runtime added it is simply absent.
TEST(RuntimeSystems, FoundByTypeInTheirOwnRuntimeOnly) {
  Runtime a;
  EXPECT_EQ(a.GetSystem<NeverAdded>(), nullptr);
  EXPECT_EQ(a.GetSystem<SecondSystem>(), nullptr);
  FirstSystem* first = a.AddSystem(std::make_unique<FirstSystem>());
  SecondSystem* second = a.AddSystem(std::make_unique<SecondSystem>());
  EXPECT_EQ(a.GetSystem<FirstSystem>(), first);
  EXPECT_EQ(a.GetSystem<SecondSystem>(), second);
  EXPECT_EQ(a.GetSystem<SecondSystem>()->id, 2);
  EXPECT_EQ(a.GetSystem<NeverAdded>(), nullptr);
  {
    // The inner scope ends b first, so the last check shows that a still finds its system after
    // another runtime is gone.
    Runtime b;
    EXPECT_EQ(b.GetSystem<FirstSystem>(), nullptr);
    EXPECT_EQ(b.GetSystem<SecondSystem>(), nullptr);
    SecondSystem* other = b.AddSystem(std::make_unique<SecondSystem>());
    EXPECT_EQ(b.GetSystem<SecondSystem>(), other);
    EXPECT_EQ(a.GetSystem<SecondSystem>(), second);
  }
  EXPECT_EQ(a.GetSystem<FirstSystem>(), first);
}

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {

// Notes each frame, during Update, whether its target counts as being destroyed.
class Watcher : public Component {
 public:
  Ref<GameObject> target;
  std::vector<bool> seen;
  void Update() override {
    if (GameObject* t = target.Get()) seen.push_back(Runtime::Get().IsBeingDestroyed(*t));
  }
};

// Event senders (contacts, triggers) ask this before each delivery.
TEST(IsBeingDestroyedTest, SeesQueuedObjectsTheirComponentsAndChildren) {
  engine::testing::World world;
  Runtime& rt = world.runtime();
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", &parent->transform());
  GameObject* other = GameObject::Create("other");
  GameObject* later = GameObject::Create("later");
  Component* onOther = other->AddComponent<Component>();
  Component* spare = later->AddComponent<Component>();

  for (const Object* o : {static_cast<Object*>(parent), static_cast<Object*>(child), static_cast<Object*>(onOther)})
    EXPECT_FALSE(rt.IsBeingDestroyed(*o));

  Destroy(parent);
  Destroy(onOther);
  Destroy(later, 1.f);
  EXPECT_TRUE(rt.IsBeingDestroyed(*parent));
  EXPECT_TRUE(rt.IsBeingDestroyed(*child)) << "children go with their parent";
  EXPECT_TRUE(rt.IsBeingDestroyed(child->transform()));
  EXPECT_TRUE(rt.IsBeingDestroyed(*onOther));
  EXPECT_FALSE(rt.IsBeingDestroyed(*other)) << "only the component was destroyed";
  EXPECT_FALSE(rt.IsBeingDestroyed(*later)) << "its delay has not run out";
  EXPECT_FALSE(rt.IsBeingDestroyed(*spare));

  Ref<GameObject> laterRef(later);
  world.StepSeconds(0.5);
  ASSERT_TRUE(laterRef);
  EXPECT_FALSE(rt.IsBeingDestroyed(*later));
  EXPECT_FALSE(rt.IsBeingDestroyed(*other));
}

// A delayed destroy counts from the frame its time comes, before the end of that frame
// takes it, however long it waited behind others in the queue.
TEST(IsBeingDestroyedTest, ADelayedDestroyCountsFromTheFrameItsTimeComes) {
  engine::testing::World world;
  Runtime& rt = world.runtime();
  GameObject* soon = GameObject::Create("soon");
  GameObject* far = GameObject::Create("far");
  auto* watchSoon = GameObject::Create("w1")->AddComponent<Watcher>();
  auto* watchFar = GameObject::Create("w2")->AddComponent<Watcher>();
  watchSoon->target = soon;
  watchFar->target = far;
  Destroy(far, 2.f);
  Destroy(soon, 0.5f);
  world.StepSeconds(0.25);  // the end of frame looked at both and kept them
  EXPECT_FALSE(rt.IsBeingDestroyed(*soon));
  Ref<GameObject> soonRef(soon), farRef(far);
  world.StepSeconds(1.0);
  EXPECT_FALSE(soonRef);
  ASSERT_TRUE(farRef);
  ASSERT_GE(watchSoon->seen.size(), 2u);
  EXPECT_TRUE(watchSoon->seen.back()) << "its last frame saw it going";
  EXPECT_FALSE(watchSoon->seen.front());
  for (bool b : watchFar->seen) EXPECT_FALSE(b);
  world.StepSeconds(1.0);
  EXPECT_FALSE(farRef);
  EXPECT_TRUE(watchFar->seen.back());
}

}  // namespace

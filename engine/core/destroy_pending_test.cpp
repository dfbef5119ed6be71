#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {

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

}  // namespace

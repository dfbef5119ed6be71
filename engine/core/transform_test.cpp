#include <gtest/gtest.h>

#include <functional>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/testing/world.h"

using namespace engine;

static void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, LeftHandedYUpConventions) {
  engine::testing::World w;
  Transform& t = GameObject::Create("t")->transform();
  ExpectNear(t.forward(), {0, 0, 1});
  t.SetEulerAngles({0, 90, 0});  // yaw right
  ExpectNear(t.forward(), {1, 0, 0});
  t.SetEulerAngles({90, 0, 0});  // pitch down
  ExpectNear(t.forward(), {0, -1, 0});
  // Looking at the origin from +Z: forward is -Z, right is -X.
  t.SetPosition({0, 0, 10});
  t.LookAt({0, 0, 0});
  ExpectNear(t.forward(), {0, 0, -1});
  ExpectNear(t.right(), {-1, 0, 0});
  ExpectNear(t.up(), {0, 1, 0});
}

TEST(Transform, EulerRoundTrip) {
  for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 5, 0), Vec3(45, 270, 180)}) {
    Quat q = math::Euler(e);
    Quat back = math::Euler(math::EulerAngles(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Transform, HierarchyAndSetParent) {
  engine::testing::World w;
  Transform& parent = GameObject::Create("p")->transform();
  parent.SetPosition({10, 0, 0});
  parent.SetEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  Transform& child = GameObject::Create("c")->transform();
  child.SetPosition({10, 0, 5});
  child.SetParent(&parent);  // keeps the world pose
  ExpectNear(child.position(), {10, 0, 5});
  ExpectNear(child.localPosition(), {-2.5f, 0, 0});
  parent.SetPosition({0, 0, 0});
  ExpectNear(child.position(), {0, 0, 5});
  child.SetParent(nullptr, false);  // keeps the local values
  ExpectNear(child.position(), {-2.5f, 0, 0});
  EXPECT_EQ(parent.childCount(), 0);

  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", &a->transform());
  GameObject::Create("c", &b->transform());
  EXPECT_NE(a->transform().Find("b/c"), nullptr);
  EXPECT_EQ(a->transform().Find("b/x"), nullptr);
  a->transform().SetParent(&b->transform());  // a cycle is refused
  EXPECT_EQ(a->transform().parent(), nullptr);
}

TEST(Random, RangesAndRepeatability) {
  Random::InitState(7);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::Value());
  Random::InitState(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Value(), first[static_cast<size_t>(i)]);
  bool sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 3);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);  // integer max excluded
    float f = Random::Range(-1.f, 1.f);
    EXPECT_GE(f, -1.f);
    EXPECT_LE(f, 1.f);
    sawMax = sawMax || v == 2;
    EXPECT_LE(glm::length(Random::InsideUnitSphere()), 1.f + 1e-6f);
  }
  EXPECT_TRUE(sawMax);
  EXPECT_EQ(Random::Range(5, 5), 5);
}

// A move marks only what has been seen since the last one: every descendant must still see
// each later move, whichever of them was read or had its change flag cleared (after reading,
// as physics does) in between.
TEST(Transform, EveryMoveReachesTheDescendantsWhateverWasReadBetween) {
  engine::testing::World w;
  Transform& a = GameObject::Create("a")->transform();
  Transform& b = GameObject::Create("b", &a)->transform();
  Transform& c = GameObject::Create("c", &b)->transform();
  c.SetLocalPosition({0, 0, 1});
  auto move = [](Transform& t) { t.SetLocalPosition(t.localPosition() + Vec3(1, 2, 0)); };
  auto seen = [](Transform& t) {
    (void)t.position();
    t.hasChanged = false;
  };
  struct Case {
    const char* what;
    std::function<void()> between;
    Transform* moved;
  };
  const Case cases[] = {
      {"nothing read between two moves", [&] { move(a); }, &a},
      {"the leaf seen", [&] { seen(c); }, &a},
      {"the middle seen, the leaf not", [&] { seen(b); }, &a},
      {"the middle moved, nothing read", [&] { move(b); }, &a},
      {"the root moved, the leaf seen", [&] { move(a), seen(c); }, &b},
      {"the middle moved and seen, the root moved", [&] { move(b), seen(b), move(a); }, &a},
      {"the leaf moved and seen", [&] { move(c), seen(c); }, &a},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    seen(c);
    k.between();
    move(*k.moved);
    EXPECT_TRUE(c.hasChanged);
    ExpectNear(c.position(), a.localPosition() + b.localPosition() + c.localPosition());
  }
}

// The world scale is kept with the world matrix: a change anywhere above, a move to another
// parent and a read before and after each are all seen.
TEST(Transform, LossyScaleFollowsEveryChangeAbove) {
  engine::testing::World w;
  Transform& a = GameObject::Create("a")->transform();
  Transform& b = GameObject::Create("b", &a)->transform();
  Transform& c = GameObject::Create("c", &b)->transform();
  Transform& other = GameObject::Create("other")->transform();
  other.SetLocalScale({5, 5, 5});
  c.SetLocalScale({1, 2, 3});
  struct Case {
    const char* what;
    std::function<void()> change;
    Vec3 scale;  // of c afterwards
  } cases[] = {
      {"nothing above", [] {}, {1, 2, 3}},
      {"the root",
       [&] {
         a.SetLocalScale({2, 2, 2});
       },
       {2, 4, 6}},
      {"the parent",
       [&] {
         b.SetLocalScale({1, 0.5f, 1});
       },
       {2, 2, 6}},
      {"itself",
       [&] {
         c.SetLocalScale({1, 1, 1});
       },
       {2, 1, 2}},
      {"a move under another parent, keeping its local values", [&] { c.SetParent(&other, false); }, {5, 5, 5}},
      {"a move back, keeping its world size", [&] { c.SetParent(&b, true); }, {5, 5, 5}},
      {"the old parent again",
       [&] {
         a.SetLocalScale({4, 4, 4});
       },
       {10, 10, 10}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    (void)c.lossyScale();  // read before: the change must not be hidden by what was kept
    k.change();
    ExpectNear(c.lossyScale(), k.scale);
  }
}

// A world pose written under a turned, stretched and moved parent reads back as written,
// whichever setter wrote it; and a point taken into the parent's space and back is the same.
TEST(Transform, WorldPosesWrittenUnderAnyParentReadBack) {
  engine::testing::World w;
  struct Parent {
    const char* what;
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
  } parents[] = {
      {"none above", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {"moved", {3, -2, 7}, {0, 0, 0}, {1, 1, 1}},
      {"turned and moved", {3, -2, 7}, {20, 75, -40}, {1, 1, 1}},
      {"turned, stretched unevenly and moved", {-5, 1, 2}, {10, -130, 35}, {2, 0.5f, 3}},
  };
  const Vec3 p(1.5f, -4, 9);
  const Quat q = math::Euler({30, -60, 15});
  for (const Parent& k : parents) {
    SCOPED_TRACE(k.what);
    Transform& root = GameObject::Create("root")->transform();
    Transform& mid = GameObject::Create("mid", &root)->transform();
    root.SetLocalPosition(k.position);
    root.SetLocalEulerAngles(k.euler);
    mid.SetLocalPosition({0.5f, 1, -1});
    mid.SetLocalScale(k.scale);
    Transform& child = GameObject::Create("child", &mid)->transform();
    child.SetPositionAndRotation(p, q);
    ExpectNear(child.position(), p);
    EXPECT_NEAR(std::abs(glm::dot(child.rotation(), q)), 1.f, 1e-5f);
    child.SetPosition(-p);
    ExpectNear(child.position(), -p);
    child.SetRotation(glm::inverse(q));
    EXPECT_NEAR(std::abs(glm::dot(child.rotation(), glm::inverse(q))), 1.f, 1e-5f);
    ExpectNear(mid.TransformPoint(mid.InverseTransformPoint(p)), p);
    ExpectNear(mid.InverseTransformPoint(mid.TransformPoint(p)), p);
  }
}

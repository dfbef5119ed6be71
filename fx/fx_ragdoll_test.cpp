/*
 * Checks the switch between an animated and a limp figure on a small one built by hand in a test
 * world. The fixture puts it together in the animated state; each test then drives the ragdoll
 * component and reads the bones, the items and the scene's root objects directly. The raw pointers
 * in the fixture own nothing and hold only until a test removes what they point to. The layer
 * table is shared static state, loaded before each test and reset after it.
 */
#include "fx/fx_ragdoll.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/world.h"
#include "fx/fx_utils.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

// Stands in for the procedural rig that layers over the animation.
struct TestPoseRig : engine::Component {};

// A figure: root with animator, rig and ragdoll; a hips bone with a spine bone below it
// (joined), an inactive bone that FindObjects must skip; detachable helmet, rifle, radio.
class RagdollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    root = GameObject::Create("Soldier");
    animator = root->AddComponent<engine::Animator>();
    rig = root->AddComponent<TestPoseRig>();
    ragdoll = root->AddComponent<FXRagdoll>();
    ragdoll->animator = animator;
    ragdoll->rigBuilder = rig;
    hips = Bone("Hips", &root->transform(), {0, 1, 0});
    spine = Bone("Spine", &hips->transform(), {0, 0.5f, 0});
    // The joint sits on the lower bone and points at the upper one, so RemoveAll has something
    // besides body and collider to strip from the spine.
    auto* j = spine->gameObject().AddComponent<engine::Joint>();
    j->connectedBody = hips;
    hidden = Bone("Hidden", &hips->transform(), {0.3f, 0, 0});
    hidden->gameObject().SetActive(false);
    ragdoll->rigRoot = &hips->transform();
    // The list leaves out the hidden bone and the items, though they all hang below `rigRoot`; the
    // tests rely on that to tell listed bodies from those merely in the hierarchy.
    ragdoll->rigidbodies = {hips, spine};
    for (const char* n : {"Helmet", "Rifle", "Radio"}) {
      GameObject* item = GameObject::Create(n, &spine->transform());
      item->transform().SetLocalPosition({0.2f, 0.4f, 0});
      // The turn gives the in-place test something to catch: a copy that lost it would have a
      // quaternion dot of cos 15° = 0.966, below the 0.9999 asked for.
      item->transform().SetLocalEulerAngles({0, 30, 0});
      item->AddComponent<engine::BoxCollider>()->size = Vec3(0.2f);
      item->AddComponent<Rigidbody>()->SetIsKinematic(true);
      item->AddComponent<FXUtils>();
      ragdoll->detachableObjects.push_back(item);
    }
  }
  void TearDown() override { engine::LayerMask::ResetToDefaults(); }

  // Builds a bone in the animated state, kinematic with a trigger collider, which matches the
  // defaults FXRagdoll reports before any switch.
  static Rigidbody* Bone(const char* name, engine::Transform* parent, const Vec3& local) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform().SetLocalPosition(local);
    g->AddComponent<engine::CapsuleCollider>()->isTrigger = true;
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    return rb;
  }
  GameObject* Item(int i) { return ragdoll->detachableObjects[static_cast<size_t>(i)].Get(); }
  // Loose copies live at the top of the scene, named like their item.
  size_t CopiesOf(const std::string& name) {
    size_t n = 0;
    for (auto& r : w.runtime().ActiveScene().roots())
      if (r->name == name) ++n;
    return n;
  }

  engine::testing::World w;
  // Must stay below `w`: members are initialised in declaration order and this one needs the
  // runtime.
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
  GameObject* root = nullptr;
  engine::Animator* animator = nullptr;
  TestPoseRig* rig = nullptr;
  FXRagdoll* ragdoll = nullptr;
  Rigidbody *hips = nullptr, *spine = nullptr, *hidden = nullptr;
};

TEST_F(RagdollTest, SwitchingOnAndOffAgain) {
  w.Step(2);
  ragdoll->SetEnableRagdoll(true);
  EXPECT_TRUE(ragdoll->EnableRagdoll());
  for (Rigidbody* rb : {hips, spine}) {
    EXPECT_FALSE(rb->IsKinematic()) << rb->gameObject().name;
    EXPECT_FALSE(rb->GetComponent<engine::Collider>()->isTrigger) << rb->gameObject().name;
  }
  EXPECT_TRUE(hidden->IsKinematic()) << "a bone not listed is left alone";
  EXPECT_FALSE(animator->IsEnabled());
  EXPECT_FALSE(rig->IsEnabled());
  // Items are switched off, not destroyed, which is what lets the return to animation show them
  // again.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Item(i)->IsActiveSelf());
  EXPECT_EQ(CopiesOf("Helmet"), 1u);

  w.StepSeconds(1);
  EXPECT_LT(hips->transform().position().y, 0.9f) << "the body went limp and fell";

  ragdoll->SetEnableRagdoll(false);
  for (Rigidbody* rb : {hips, spine}) {
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_TRUE(rb->GetComponent<engine::Collider>()->isTrigger);
  }
  EXPECT_TRUE(animator->IsEnabled());
  EXPECT_TRUE(rig->IsEnabled());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Item(i)->IsActiveSelf());
  w.Step();
  EXPECT_EQ(CopiesOf("Helmet"), 1u) << "the loose copies stay";
  EXPECT_EQ(CopiesOf("Rifle"), 1u);
}

TEST_F(RagdollTest, DetachedItemBecomesALoosePlainCopyInPlace) {
  w.Step(2);
  GameObject* helmet = Item(0);
  const Vec3 pos = helmet->transform().position();
  const engine::Quat rot = helmet->transform().rotation();
  ragdoll->SetEnableRagdoll(true);
  GameObject* copy = nullptr;
  for (auto& r : w.runtime().ActiveScene().roots())
    if (r->name == "Helmet") copy = r.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_LT(glm::length(copy->transform().position() - pos), 1e-5f);
  EXPECT_GT(std::abs(glm::dot(copy->transform().rotation(), rot)), 0.9999f);
  EXPECT_FALSE(copy->GetComponent<Rigidbody>()->IsKinematic());
  w.Step();
  EXPECT_EQ(copy->GetComponent<FXUtils>(), nullptr) << "the effect behaviour stays with the item";
  w.StepSeconds(1);
  EXPECT_LT(copy->transform().position().y, pos.y - 1) << "it falls";
}

// The first inactive item stops the walk rather than being skipped, so the order of
// `detachableObjects` decides what falls: the helmet goes, the rifle blocks, the radio stays on
// the figure.
TEST_F(RagdollTest, AnInactiveItemEndsTheWalk) {
  Item(1)->SetActive(false);  // A, B (inactive), C
  w.Step();
  ragdoll->SetEnableRagdoll(true);
  EXPECT_EQ(CopiesOf("Helmet"), 1u);
  EXPECT_EQ(CopiesOf("Rifle"), 0u);
  EXPECT_EQ(CopiesOf("Radio"), 0u);
  EXPECT_TRUE(Item(2)->IsActiveSelf()) << "C was never reached";
}

// Empty references are allowed in these fields and lists. The animator component still exists
// here, but the ragdoll no longer knows it, so it must come out still enabled.
TEST_F(RagdollTest, MissingAnimatorRigAndItemsAreSkipped) {
  ragdoll->animator = nullptr;
  ragdoll->rigBuilder = nullptr;
  ragdoll->detachableObjects = {nullptr};
  ragdoll->rigidbodies.push_back(nullptr);
  ragdoll->SetEnableRagdoll(true);
  ragdoll->SetEnableRagdoll(false);
  EXPECT_TRUE(animator->IsEnabled());
  EXPECT_TRUE(hips->IsKinematic());
}

TEST_F(RagdollTest, PropertiesApplyToEveryBody) {
  ragdoll->SetCollisionDetecionMode(engine::CollisionDetectionMode::Continuous);
  EXPECT_EQ(ragdoll->CollisionDetecionMode(), engine::CollisionDetectionMode::Continuous);
  EXPECT_EQ(spine->collisionDetectionMode(), engine::CollisionDetectionMode::Continuous);
  // Each setter touches its own property: freeing the bodies leaves the colliders triggers until
  // SetIsTrigger is called.
  ragdoll->SetIsKinematic(false);
  EXPECT_FALSE(ragdoll->IsKinematic());
  EXPECT_FALSE(hips->IsKinematic());
  EXPECT_TRUE(ragdoll->IsTrigger());
  ragdoll->SetIsTrigger(false);
  EXPECT_FALSE(spine->GetComponent<engine::Collider>()->isTrigger);
}

TEST_F(RagdollTest, FindObjectsListsActiveBonesInHierarchyOrderAndTakesTheAnimator) {
  // Starting from a list that already holds the spine shows that it is rebuilt: appending would
  // give six entries.
  ragdoll->rigidbodies = {spine};
  ragdoll->animator = nullptr;
  ragdoll->FindObjects();
  ASSERT_EQ(ragdoll->rigidbodies.size(), 5u);  // hips, spine, its three items; not the hidden bone
  EXPECT_EQ(ragdoll->rigidbodies[0].Get(), hips);
  EXPECT_EQ(ragdoll->rigidbodies[1].Get(), spine);
  for (auto& rb : ragdoll->rigidbodies) EXPECT_NE(rb.Get(), hidden);
  EXPECT_EQ(ragdoll->animator.Get(), animator);

  ragdoll->rigRoot = nullptr;
  ragdoll->FindObjects();
  EXPECT_EQ(ragdoll->rigidbodies.size(), 5u) << "without a root the list is kept";
}

TEST_F(RagdollTest, RemoveAllStripsTheBonesAtOnce) {
  w.Step(2);
  ragdoll->rigidbodies = {hips, spine};
  // Keep the objects, not the bodies: after RemoveAll `hips` and `spine` point to removed
  // components.
  GameObject& spineObj = spine->gameObject();
  GameObject& hipsObj = hips->gameObject();
  ragdoll->RemoveAll();
  EXPECT_EQ(spineObj.GetComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(spineObj.GetComponent<engine::Collider>(), nullptr);
  EXPECT_EQ(spineObj.GetComponent<engine::Joint>(), nullptr);
  EXPECT_EQ(hipsObj.GetComponent<Rigidbody>(), nullptr);
  EXPECT_NE(Item(0)->GetComponent<Rigidbody>(), nullptr) << "items are not bones";
  w.Step(2);
}

TEST_F(RagdollTest, RigBuilderNamedByObjectFindsTheRigComponent) {
  struct Case {
    const char* typeName;
    bool found;
  };
  for (const Case& c : {Case{"SoldierPoseRig", true}, Case{"Outline", false}}) {
    GameObject* g = GameObject::CreateDeferred("Figure");  // as content builds it
    auto* other = g->AddComponent<TestPoseRig>();
    // The lookup goes by type name, so one component class can play both cases: "SoldierPoseRig"
    // contains "Pose" and "Rig", "Outline" neither, and the reference then ends up null. Creation
    // is deferred so that the name is in place before Awaken.
    other->typeName_ = c.typeName;
    auto* r = g->AddComponent<FXRagdoll>();
    r->rigBuilder = &g->transform();  // what a content path gives
    w.runtime().Awaken(*g);
    EXPECT_EQ(r->rigBuilder.Get(), c.found ? other : nullptr) << c.typeName;
    r->SetEnableRagdoll(true);
    // Had the transform stayed in `rigBuilder`, going limp would have switched it off in place of
    // the rig.
    EXPECT_TRUE(g->transform().IsEnabled());
  }
}

}  // namespace
}  // namespace patroller

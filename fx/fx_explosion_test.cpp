/*
 * Checks the explosion, the muzzle effect and the line circle in small simulated worlds. The
 * explosion tests seed the random generator, explode, then reseed and repeat the draws to learn
 * which forces to expect; after stepping physics they convert body velocity back to force and
 * compare. The muzzle test compares movement and turning with a hand-computed blend, and the
 * circle test reads back the points it set.
 */
#include "fx/fx_explosion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/rig/impulse_source.h"
#include "engine/testing/world.h"
#include "fx/fx_line_renderer_circle.h"
#include "fx/fx_weapon_firing.h"
#include "tween/vector_utils.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

// Gives each test its own world with physics installed, and resets the layer table and the camera
// impulses, which are static state shared between tests.
class ExplosionTest : public ::testing::Test {
 protected:
  // Loads the project's layers because the tests look up Debris and Enemy by name. Gravity is zero
  // so that the velocity measured afterwards comes from the blast and not from falling.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    engine::Physics::SetGravity(Vec3(0));
    engine::ImpulseManager::Clear();
  }
  void TearDown() override {
    engine::LayerMask::ResetToDefaults();
    engine::ImpulseManager::Clear();
  }
  // Makes a body with a sphere collider of radius 0.25, so the overlap reaches it when its centre
  // is up to a quarter unit beyond the blast radius.
  static Rigidbody* Body(const char* name, const Vec3& pos, const char* layer = "Debris") {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(pos);
    g->SetLayer(engine::LayerMask::NameToLayer(layer));
    g->AddComponent<engine::SphereCollider>()->radius = 0.25f;
    return g->AddComponent<Rigidbody>();
  }
  FXExplosion* Blast(const Vec3& pos) {
    GameObject* g = GameObject::Create("Explosion");
    g->transform().SetPosition(pos);
    return g->AddComponent<FXExplosion>();
  }
  // The force an explosion force mode push gave: v = F (1 - d/r) dt / m.
  static float ForceFrom(const Rigidbody& rb, float d, float r = 5) {
    // Solves that formula for F. With radius 5, a body at distance 1 gets 0.8 of the force and one
    // at distance 3 gets 0.4, so the division undoes both falloffs. A distance equal to r would
    // divide by zero.
    return glm::length(rb.velocity()) * rb.mass() / (engine::Time::fixedDeltaTime * (1 - d / r));
  }

  // Must stay declared before physics, whose initialiser calls w.runtime(); members are
  // initialised in declaration order.
  engine::testing::World w{42};
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
};

TEST_F(ExplosionTest, DefaultsPushEveryBodyWithinFiveUnitsWithADrawnForceAndLift) {
  Rigidbody* near = Body("Near", {1, 0, 0});
  Rigidbody* mid = Body("Mid", {0, 0, 3});
  // The nearest point of this sphere is at 5.5 - 0.25 = 5.25, just outside the default radius of
  // 5.
  Rigidbody* far = Body("Far", {5.5f, 0, 0});
  GameObject* wall = GameObject::Create("Static wall");
  wall->transform().SetPosition({-1, 0, 0});
  wall->AddComponent<engine::BoxCollider>();  // no rigid body: not pushed, no harm
  w.Step(2);

  FXExplosion* ex = Blast(Vec3(0));
  engine::Random::InitState(9);
  ex->Explode();
  // The same seed replays the same sequence, so the draws below match those made inside Explode as
  // long as they are taken in the same order.
  engine::Random::InitState(9);
  // Overlaps come in creation order: near, then mid (far is outside the blast).
  const float expectNear = VectorUtils::Random(ex->forceRange);
  const float expectMid = VectorUtils::Random(ex->forceRange);
  w.StepSeconds(0.05);

  EXPECT_NEAR(ForceFrom(*near, 1), expectNear, expectNear * 1e-3f);
  EXPECT_NEAR(ForceFrom(*mid, 3), expectMid, expectMid * 1e-3f);
  for (float f : {ForceFrom(*near, 1), ForceFrom(*mid, 3)}) {
    // The range is 500 to 1000; the extra unit at each end absorbs rounding in the conversion from
    // velocity.
    EXPECT_GE(f, 499.f);
    EXPECT_LE(f, 1001.f);
  }
  EXPECT_NE(expectNear, expectMid) << "each body gets its own draw";
  EXPECT_EQ(far->velocity(), Vec3(0));
  // Upwards modifier 1: the push comes from 1 unit below the centre.
  Vec3 dirNear = glm::normalize(near->velocity());
  // Seen from (0, -1, 0), the body at (1, 0, 0) lies along (1, 1, 0), so x and y are both
  // 1/sqrt(2).
  EXPECT_NEAR(dirNear.x, 1 / std::sqrt(2.f), 1e-3f);
  EXPECT_NEAR(dirNear.y, 1 / std::sqrt(2.f), 1e-3f);
  Vec3 dirMid = glm::normalize(mid->velocity());
  // From the same lowered point the body at (0, 0, 3) lies along (0, 1, 3), whose length is
  // sqrt(10).
  EXPECT_NEAR(dirMid.y, 1 / std::sqrt(10.f), 1e-3f);
  EXPECT_NEAR(dirMid.z, 3 / std::sqrt(10.f), 1e-3f);
}

TEST_F(ExplosionTest, BodyWithTwoCollidersInTheBlastIsPushedTwiceWithFreshDraws) {
  Rigidbody* rb = Body("Crate", {2, 0, 0});
  // The lid has a collider but no rigid body of its own, so its overlap resolves to the crate's
  // body and gives that body a second push.
  GameObject* part = GameObject::Create("Lid", &rb->transform());
  part->SetLayer(rb->gameObject().layer());
  part->transform().SetLocalPosition({0, 0.5f, 0});
  part->AddComponent<engine::BoxCollider>()->size = Vec3(0.3f);
  w.Step(2);

  FXExplosion* ex = Blast(Vec3(0));
  engine::Random::InitState(3);
  ex->Explode();
  engine::Random::InitState(3);
  float first = VectorUtils::Random(ex->forceRange);
  float second = VectorUtils::Random(ex->forceRange);
  w.StepSeconds(0.05);
  // Both pushes act at the body's origin, so their magnitudes add.
  EXPECT_NEAR(ForceFrom(*rb, 2), first + second, (first + second) * 1e-3f);
}

TEST_F(ExplosionTest, LayerMaskOffsetAndStartExplosion) {
  Rigidbody* debris = Body("Debris", {10, 0, 2});
  // At distance 1.5 from the centre it is well inside the radius of 3, so the layer mask alone
  // must keep it still.
  Rigidbody* soldier = Body("Soldier", {10, 0, 2.5f}, "Enemy");
  w.Step(2);
  GameObject* g = GameObject::Create("Explosion");
  g->transform().SetPosition({10, 0, 0});
  // Inactive while being configured, so that Start sees the offset, radius, mask and
  // explodeOnStart set below.
  g->SetActive(false);
  auto* ex = g->AddComponent<FXExplosion>();
  ex->offset = {0, 0, 1};  // local: the centre is (10, 0, 1)
  ex->radius = 3;
  ex->layerMask.value = engine::LayerMask::GetMask({"Debris"});
  ex->explodeOnStart = true;
  EXPECT_EQ(ex->Centre(), Vec3(10, 0, 1));
  auto gizmos = ex->Gizmos();
  ASSERT_EQ(gizmos.size(), 2u);
  EXPECT_EQ(gizmos[0].position, Vec3(10, 0, 1));
  EXPECT_FLOAT_EQ(gizmos[0].size.x, 6) << "a sphere's size is its diameter";
  EXPECT_FLOAT_EQ(gizmos[1].size.x, 0.04f);
  EXPECT_EQ(gizmos[0].color, engine::Color(1, 0, 0, 1));
  g->SetActive(true);
  w.StepSeconds(0.05);
  EXPECT_GT(glm::length(debris->velocity()), 0.1f);
  EXPECT_EQ(soldier->velocity(), Vec3(0)) << "its layer is not in the mask";
}

TEST_F(ExplosionTest, CameraImpulseOnlyWhenAskedAndPresent) {
  struct Case {
    bool source, enabled;
    size_t impulses;
  };
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
    // Impulses from the previous row would otherwise be counted in this one.
    engine::ImpulseManager::Clear();
    FXExplosion* ex = Blast(Vec3(0));
    if (c.source) ex->gameObject().AddComponent<engine::ImpulseSource>();
    ex->enableCameraImpulse = c.enabled;
    ex->Explode();
    EXPECT_EQ(engine::ImpulseManager::ActiveCount(), c.impulses) << c.source << c.enabled;
  }
}

// --- Muzzle effect and line circle --------------------------------------------------------

TEST(FXWeaponFiringTest, TrailsTheMuzzleAndTurnsTowardsTheAim) {
  engine::testing::World w;
  GameObject* muzzle = GameObject::Create("Muzzle");
  muzzle->transform().SetPosition({0, 10, 0});
  GameObject* g = GameObject::Create("Firing");
  auto* f = g->AddComponent<FXWeaponFiring>();
  f->muzzle = &muzzle->transform();
  f->aimDir = {0, 0, 1};
  w.Step();
  EXPECT_LT(glm::length(g->transform().position() - Vec3(0, 10, 0)), 1e-5f) << "placed at the muzzle at start";

  muzzle->transform().SetPosition({6, 10, 0});
  f->aimDir = {1, 0, 0};
  w.Step();
  // The muzzle moved 6 units, so one frame covers 6/60 = 0.1.
  EXPECT_NEAR(g->transform().position().x, 6.f / 60, 1e-4f) << "a 1/60 share of the way with the default rate";
  const float turned = glm::degrees(std::acos(glm::dot(g->transform().forward(), Vec3(0, 0, 1))));
  // A renormalised blend, not a slerp: over a quarter turn it covers less than 1/60 of the
  // angle (a slerp would turn 1.5 degrees).
  const float half = glm::radians(45.f), k = 1.f / 60;
  // Quaternions hold half angles, so a quarter turn blends between 0 and 45 degrees. With k = 1/60
  // the result is about 1.36 degrees, and the 0.02 tolerance is tight enough to tell it from 1.5.
  const float blended = glm::degrees(2 * std::atan2(k * std::sin(half), (1 - k) + k * std::cos(half)));
  EXPECT_NEAR(turned, blended, 0.02f);

  f->lerpSpeed = 1000;  // the rate is clamped to a full step
  w.Step();
  EXPECT_NEAR(g->transform().position().x, 6, 1e-4f);
  EXPECT_NEAR(g->transform().forward().x, 1, 1e-4f);

  f->Destroy();
  // The Ref reads as empty once its object is destroyed, so it can be tested after the step where
  // the raw pointer could not.
  engine::Ref<GameObject> ref = g;
  w.Step();
  EXPECT_FALSE(ref);
}

TEST(FXLineRendererCircleTest, FourPointsOfRadiusTwoMakeAClosedSquare) {
  engine::testing::World w;
  GameObject* g = GameObject::Create("Ring");
  auto* lr = g->AddComponent<engine::LineRenderer>();
  // Keeps OnEnable from running until vertexCount is 4, so the first build already has the four
  // points.
  g->SetActive(false);
  auto* c = g->AddComponent<FXLineRendererCircle>();
  c->vertexCount = 4;
  g->SetActive(true);
  ASSERT_EQ(lr->positionCount(), 4);
  EXPECT_TRUE(lr->loop);
  EXPECT_FALSE(lr->useWorldSpace);
  EXPECT_FLOAT_EQ(lr->widthMultiplier, 0.2f);
  // Steps of 90 degrees starting on +x and turning towards +z. The first point is not repeated at
  // the end, because loop closes the square.
  const Vec3 expected[] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(lr->GetPosition(i).x, expected[i].x, 1e-5f) << i;
    // Exact, since y is written as a literal 0, while x and z come from sine and cosine and need a
    // tolerance.
    EXPECT_EQ(lr->GetPosition(i).y, 0) << i;
    EXPECT_NEAR(lr->GetPosition(i).z, expected[i].z, 1e-5f) << i;
  }

  // No step is needed before reading back: each setter rebuilds the line at once.
  c->SetRadius(1);
  EXPECT_NEAR(lr->GetPosition(0).x, 1, 1e-6f);
  c->SetVertexCount(40);
  EXPECT_EQ(lr->positionCount(), 40);
  c->SetLineWitdh(0.5f);
  EXPECT_FLOAT_EQ(lr->widthMultiplier, 0.5f);
  c->SetVertexCount(0);
  EXPECT_EQ(lr->positionCount(), 0);

  // Without a line renderer there is nothing to build, and no harm.
  auto* bare = GameObject::Create("Bare")->AddComponent<FXLineRendererCircle>();
  EXPECT_EQ(bare->LineRenderer(), nullptr);
  bare->SetRadius(3);
  EXPECT_EQ(bare->Radius(), 3);
}

}  // namespace
}  // namespace patroller

/*
 * Puts soldiers into a battle and checks how they react, aim, shoot, die and burn. Soldier builds
 * one around a gun with a counting bullet prefab, Battle supplies the gunship where a test needs
 * it, and stepping the world runs the timers at 60 frames a second. The time ranges are given
 * equal ends, which makes the drawn times exact and lets a test name the frame in which something
 * happens. Shots are counted through Spawned::count or examined as live bullets.
 */
#include "world/enemy.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "fx/fx_ragdoll.h"
#include "fx/fx_utils.h"
#include "world/enemy_bullet.h"
#include "world/enemy_target.h"
#include "world/enemy_weapon.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;
using engine::Ref;

class EnemyTest : public WorldFixture {
 protected:
  // A soldier at `pos` with a gun whose bullets count themselves; sees the gunship
  // through the layers "Patroller" and "Building".
  Enemy* Soldier(const Vec3& pos, float bulletSpeed = 50) {
    GameObject* root = Object("Enemy", pos);
    auto* e = root->AddComponent<Enemy>();
    e->animator = root->AddComponent<engine::Animator>();
    GameObject* head = Object("Head", pos + Vec3(0, 1.7f, 0), "Default", &root->transform());
    e->head = &head->transform();
    GameObject* gun = Object("Gun", pos + Vec3(0.3f, 1.3f, 0), "Default", &root->transform());
    auto* weapon = gun->AddComponent<EnemyWeapon>();
    weapon->muzzle = &Object("Muzzle", pos + Vec3(0.3f, 1.3f, 0.5f), "Default", &gun->transform())->transform();
    engine::Prefab bullet = CountingPrefab("Enemy Bullet");
    auto* eb = bullet.prototype()->AddComponent<EnemyBullet>();
    eb->speed = bulletSpeed;
    // Set on the prototype, which the copies are made from. At 0.05 s a bullet is gone after a few
    // frames, so a test that looks at live bullets has to raise this first.
    eb->lifeTime = 0.05f;
    weapon->bulletPrefab = bullet;
    e->weapon = weapon;
    e->raycastMask.value = engine::LayerMask::GetMask({"Patroller", "Building"});
    return e;
  }
};

TEST_F(EnemyTest, StartSetsItsAnimationParameters) {
  Enemy* e = Soldier({0, 0, 0});
  e->idleAction = Enemy::IdleAction::Sitting;
  e->animationSpeedMultiplier = {0.8f, 1.2f};
  w.Step(1);
  auto* a = e->animator.Get();
  EXPECT_EQ(a->GetInteger("IdleIndex"), 2);
  EXPECT_GE(a->GetFloat("SpeedMultiplier"), 0.8f);
  EXPECT_LE(a->GetFloat("SpeedMultiplier"), 1.2f);
  EXPECT_TRUE(a->HasParameter("Offset"));
  EXPECT_GE(a->GetFloat("Offset"), 0.f);
  EXPECT_LE(a->GetFloat("Offset"), 1.f);
}

TEST_F(EnemyTest, AttackAnimationStartsOnlyAfterTheReactionTimeOfAlert) {
  Battle({0, 30, -40});
  Enemy* e = Soldier({0, 0, 0});
  e->onAttackReactionTimeRange = {1.5f, 1.5f};
  e->onAttackAction = Enemy::AttackAction::Shoot_Prone;
  e->canShoot = false;  // still switches its animation
  w.Step(1);
  EXPECT_FLOAT_EQ(e->OnAttackReactionTime(), 1.5f);
  w.StepSeconds(3);
  EXPECT_FALSE(e->animator->HasParameter("OnAttackIndex")) << "timers stand still until the alert";

  e->SetIsAlerted(true);
  // 1.5 s is 90 frames of 1/60 s. 89 frames stay short of it, and two more pass it even if
  // rounding delays frame 90.
  w.Step(89);
  EXPECT_FALSE(e->animator->HasParameter("OnAttackIndex"));
  w.Step(2);
  EXPECT_EQ(e->animator->GetInteger("OnAttackIndex"), 2);
}

TEST_F(EnemyTest, TurnsItsBodyAboutTheVerticalAxisOnlyAndTiltsItsGun) {
  Battle({30, 30, 0});
  Enemy* e = Soldier({0, 0, 0});
  e->shootInterval = {100, 100};
  e->SetIsAlerted(true);
  w.Step(2);
  Vec3 fwd = e->transform().forward();
  EXPECT_NEAR(fwd.y, 0, 1e-5f) << "no pitch";
  EXPECT_NEAR(fwd.x, 1, 1e-4f) << "faces the gunship";
  Vec3 gunFwd = e->weapon->transform().forward();
  // From the gun at height 1.3 the gunship lies 28.7 up and about 30 away, which gives a y near
  // 0.69 when aimed straight; 0.3 leaves ample room.
  EXPECT_GT(gunFwd.y, 0.3f) << "the gun tilts up towards it";
}

struct SightCase {
  const char* wallLayer;  // nullptr: no wall
  bool sight;
};
class EnemySightTest : public EnemyTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(EnemySightTest, SightNeedsAClearRayToThePatrollerLayer) {
  const SightCase c = GetParam();
  Battle({0, 30, 40});
  Enemy* e = Soldier({0, 0, 0});
  // The wall covers heights 0 to 20 at z 13, where the line from the head at 1.7 to the gunship at
  // 30 passes at about 10.9. On the layer "Debris" it stands in the same place but is not in
  // raycastMask, so the ray goes through.
  if (c.wallLayer) Box("Wall", {0, 10, 13}, {20, 20, 1}, c.wallLayer);
  w.Step(1);
  EXPECT_EQ(e->HasSightOfPatroller(), c.sight);
}
INSTANTIATE_TEST_SUITE_P(Walls, EnemySightTest,
                         ::testing::Values(SightCase{nullptr, true}, SightCase{"Building", false},
                                           SightCase{"Debris", true}));

TEST_F(EnemyTest, WithoutSightItWaitsAFurtherBurstLengthAndTriesAgain) {
  Battle({0, 30, 40});
  Enemy* e = Soldier({0, 0, 0});
  e->shootInterval = {0.5f, 0.5f};
  e->shootTime = {1, 1};
  e->fireInterval = 0.05f;
  GameObject* wall = &Box("Wall", {0, 10, 13}, {20, 20, 1}, "Building")->gameObject();
  e->SetIsAlerted(true);
  w.StepSeconds(0.6);
  EXPECT_FALSE(e->IsShooting());
  EXPECT_NEAR(e->ShootTimer(), 1 - 0.1f + 1.f / 60, 0.04f) << "a burst length drawn, spent waiting";
  // The failed try came at about 0.5 s and drew a 1 s wait, which ends near 1.5 s. Removing the
  // wall at 0.6 s must not shorten that: the next check falls at 1.1 s, the one after it at 1.7 s.
  engine::Destroy(wall);
  w.StepSeconds(0.5);
  EXPECT_FALSE(e->IsShooting()) << "not before the wait is over";
  EXPECT_EQ(Spawned::count, 0);
  w.StepSeconds(0.6);
  EXPECT_TRUE(e->IsShooting());
  w.StepSeconds(0.3);
  EXPECT_GT(Spawned::count, 0);
}

TEST_F(EnemyTest, TheFrameThatEndsABurstStillFiresItsLastShot) {
  Battle({0, 30, 40});
  Enemy* e = Soldier({0, 0, 0});
  // Pause 0.04 s: the burst starts in frame 3. Burst 0.11 s with a shot every frame:
  // frames 4-9 leave it above 0, frame 10 ends it and fires once more.
  e->shootInterval = {0.04f, 0.04f};
  e->shootTime = {0.11f, 0.11f};
  e->fireInterval = 0;
  e->SetIsAlerted(true);
  w.Step(3);
  EXPECT_TRUE(e->IsShooting());
  w.Step(7);
  EXPECT_FALSE(e->IsShooting());
  // Two more frames stay within the new 0.04 s pause, which needs three, so no second burst adds
  // to the count; 7 is the six shots of frames 4 to 9 plus the one of frame 10.
  w.Step(2);
  EXPECT_EQ(Spawned::count, 7);
}

TEST_F(EnemyTest, ShotsLeadTheMovingGunshipAlongItsLeft) {
  GameManager* gm = Battle({0, 30, 40});
  gunship->transform().SetRotation(engine::math::LookRotation({0, 0, -1}));  // faces the area
  Enemy* e = Soldier({0, 0, 0}, 40);
  e->weapon->bulletPrefab.Get<EnemyBullet>()->lifeTime = 5;
  e->shootInterval = {0.01f, 0.01f};
  e->shootTime = {5, 5};
  e->fireInterval = 0.5f;
  e->SetIsAlerted(true);
  // 0.6 s holds the short pause and one 0.5 s interval but not a second, so exactly one bullet is
  // in flight.
  w.StepSeconds(0.6);
  auto bullets = Live<EnemyBullet>();
  ASSERT_EQ(bullets.size(), 1u);
  const Vec3 p = gunship->transform().position();
  const Vec3 m = e->weapon->muzzle->position();
  // The bullet needs distance / 40 seconds, and the lead is what the linear speed covers
  // meanwhile. With 20 * sin(0.5), about 9.6 m/s, and about 49 m to cross, it is near 11.7 m.
  const float lead = gm->HoverLinearSpeed() * glm::length(p - m) / 40;
  EXPECT_NEAR(lead, 20 * std::sin(0.5f) * glm::length(p - m) / 40, 1e-4f);
  const Vec3 expected = glm::normalize(p - lead * gunship->transform().right() - m);
  const Vec3 got = bullets[0]->transform().forward();
  EXPECT_NEAR(glm::dot(got, expected), 1, 1e-4f);
  EXPECT_GT(got.x, 0.1f) << "the gunship's left is +x when it faces -z";
}

// Notes, as the bullet comes into being, where the gunship was and where the bullet points.
struct AimProbe : engine::Component {
  struct Seen {
    Vec3 gunship, right, from, dir;
  };
  // Static, because the probes that fill it sit on copies made by the gun, out of the test's
  // reach.
  static inline std::vector<Seen> seen;
  // Awake runs while the copy is being made, so the gunship is seen where it was when the shot was
  // aimed; a look after the step could find it moved.
  void Awake() override {
    auto& ship = GameManager::instance->Patroller()->transform();
    seen.push_back({ship.position(), ship.right(), transform().position(), transform().forward()});
  }
};

TEST_F(EnemyTest, ShotsLeadTheOrbitingGunship) {
  GameManager* gm = Battle({0, 30, 20}, 20, 0.5f);
  gm->hoverHeight = 30;
  gm->SetEnabled(true);  // the gunship circles
  Enemy* e = Soldier({0, 0, 0}, 40);
  auto* proto = e->weapon->bulletPrefab.prototype();
  proto->GetComponent<EnemyBullet>()->lifeTime = 5;
  proto->AddComponent<AimProbe>();
  // The list outlives a test, so old entries would otherwise be judged against this battle.
  AimProbe::seen.clear();
  e->shootInterval = {0.01f, 0.01f};
  e->shootTime = {10, 10};
  e->fireInterval = 0.3f;
  e->SetIsAlerted(true);
  w.StepSeconds(2);
  ASSERT_GE(AimProbe::seen.size(), 4u);
  const Vec3 first = AimProbe::seen.front().gunship, last = AimProbe::seen.back().gunship;
  EXPECT_GT(glm::length(last - first), 5) << "the gunship moved between the shots";
  for (const auto& s : AimProbe::seen) {
    const float lead = gm->HoverLinearSpeed() * glm::length(s.gunship - s.from) / 40;
    const Vec3 expected = glm::normalize(s.gunship - lead * s.right - s.from);
    EXPECT_NEAR(glm::dot(s.dir, expected), 1, 1e-4f);
    // A smaller share along the gunship's right than the direct line has means the shot is shifted
    // left. This checks the sign of the lead without using its formula.
    EXPECT_LT(glm::dot(s.dir, s.right), glm::dot(glm::normalize(s.gunship - s.from), s.right))
        << "ahead of the gunship, on its left";
  }
}

class EnemyDeathTest : public EnemyTest, public ::testing::WithParamInterface<GlobalData::BloodType> {};

TEST_P(EnemyDeathTest, DeathSwitchesEverythingOnceWithTheChosenBlood) {
  global.bloodType = GetParam();
  GameManager* gm = Battle({0, 30, 40});
  Enemy* e = Soldier({0, 0, 0});
  GameObject* root = &e->gameObject();
  e->outline = root->AddComponent<engine::Outline>();
  e->fxRagdoll = root->AddComponent<FXRagdoll>();
  e->renderer = root->AddComponent<engine::MeshRenderer>();
  e->matDead = engine::Material::Create("Mat Dead Test");
  auto* gunRenderer = e->weapon->gameObject().AddComponent<engine::MeshRenderer>();
  e->weapon->meshRenderers = {gunRenderer};
  e->weapon->matDead = engine::Material::Create("Mat Gun Dead Test");
  e->bloodFxPrefab = engine::Prefab(GameObject::CreateDeferred("Blood Red"), "Blood Red");
  e->bloodGreenFxPrefab = engine::Prefab(GameObject::CreateDeferred("Blood Green"), "Blood Green");
  e->audioDie = Sound();
  w.Step(1);

  e->SetIsDead(true);
  // The second call must change nothing: the kill, the tip, the marker and the cry are each
  // expected once below.
  e->SetIsDead(true);
  w.Step(1);
  EXPECT_TRUE(e->IsDead());
  EXPECT_EQ(gm->EnemyKillCount(), 1) << "counted once";
  EXPECT_TRUE(e->weapon->IsDead());
  EXPECT_EQ(gunRenderer->sharedMaterial, e->weapon->matDead);
  EXPECT_EQ(e->renderer->sharedMaterial, e->matDead);
  EXPECT_FALSE(e->outline->IsEnabled());
  EXPECT_TRUE(e->fxRagdoll->EnableRagdoll());
  ASSERT_EQ(combat_ui::HitMarkers().size(), 1u);
  EXPECT_EQ(combat_ui::HitMarkers()[0], e->head->position());
  ASSERT_EQ(combat_ui::Tips().size(), 1u);
  EXPECT_EQ(combat_ui::Tips()[0], "enemy_killed");
  EXPECT_EQ(PlayedAt(e->audioDie), std::vector<Vec3>{Vec3(0)}) << "heard once, at the soldier";

  int red = 0, green = 0;
  for (auto* g : engine::FindObjectsOfType<engine::Transform>()) {
    // The prototypes carry the same names as their copies and would be counted too.
    if (g->gameObject().IsDeferred()) continue;
    red += g->name() == "Blood Red";
    green += g->name() == "Blood Green";
  }
  // With None both counts stay 0.
  EXPECT_EQ(red, GetParam() == GlobalData::BloodType::Default ? 1 : 0);
  EXPECT_EQ(green, GetParam() == GlobalData::BloodType::Green ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Blood, EnemyDeathTest,
                         ::testing::Values(GlobalData::BloodType::Default, GlobalData::BloodType::Green,
                                           GlobalData::BloodType::None));

TEST_F(EnemyTest, OnlyTheFirstBurnLightsAFireThatRisesFromTheBody) {
  Enemy* e = Soldier({0, 0, 0});
  e->renderer = e->gameObject().AddComponent<engine::MeshRenderer>();
  GameObject* fire = GameObject::CreateDeferred("Fire");
  fire->AddComponent<FXUtils>();
  fire->AddComponent<engine::ParticleSystem>();
  e->burnFxPrefab = engine::Prefab(fire, "Fire");
  w.Step(1);
  e->Burn(2);
  e->Burn(3);
  int fires = 0;
  // Live leaves out the prototype's own particle system, so the count is of lit fires.
  for (auto* ps : Live<engine::ParticleSystem>()) {
    ++fires;
    EXPECT_EQ(ps->transform().parent(), &e->transform());
    EXPECT_EQ(ps->shape.shapeType, engine::ParticleShapeType::MeshSurface);
    EXPECT_EQ(ps->shape.meshRenderer.Get(), e->renderer.Get());
  }
  EXPECT_EQ(fires, 1);
}

TEST_F(EnemyTest, TheDeadNeitherTurnNorFire) {
  Battle({0, 30, 40});
  Enemy* e = Soldier({0, 0, 0});
  e->shootInterval = {0.01f, 0.01f};
  e->shootTime = {5, 5};
  e->fireInterval = 0.05f;
  e->SetIsAlerted(true);
  // This step lets the 0.01 s pause run out, so the soldier dies ready to fire. Alive, it would
  // get off about fifteen shots or more in the second that follows.
  w.Step(1);
  e->SetIsDead(true);
  const engine::Quat before = e->transform().rotation();
  w.StepSeconds(1);
  EXPECT_EQ(Spawned::count, 0);
  EXPECT_EQ(e->transform().rotation(), before);
}

}  // namespace
}  // namespace patroller::testing

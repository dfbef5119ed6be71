/*
 * These tests drive the enemy gun, gun nest, launcher and missile in a simulated world that
 * advances in frames of 1/60 s. Helpers build the objects in code, a test sets public fields,
 * steps the world, and then reads poses, speeds, hit points or the number of spawned copies. Tests
 * that need a gunship call Battle first and then move it through the fixture. Timings are chosen
 * so that a frame count can be converted by hand into a distance, an angle or a number of shots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/time.h"
#include "progression/player_manager.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"
#include "world/enemy_missle_launcher.h"
#include "world/enemy_target.h"
#include "world/enemy_weapon.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;
using engine::Ref;

class EnemyWeaponsTest : public WorldFixture {
 protected:
  // The component is added to the prototype, so each copy a weapon spawns carries it with these
  // values. CountingPrefab lets Spawned::count tell how many copies were made.
  engine::Prefab BulletPrefab(float speed, float lifeTime = 5) {
    engine::Prefab p = CountingPrefab("Enemy Bullet");
    auto* b = p.prototype()->AddComponent<EnemyBullet>();
    b->speed = speed;
    b->lifeTime = lifeTime;
    return p;
  }
  // A missile that flies by physics, launched from `pos` along `dir`.
  EnemyBulletMissle* Missile(const Vec3& pos, const Vec3& dir) {
    GameObject* g = Object("Missile", pos, "Bullet Enemy");
    g->transform().SetRotation(engine::math::LookRotation(dir));
    auto* rb = g->AddComponent<engine::Rigidbody>();
    // Gravity would bend the path, and the straight-flight test allows only 0.001 of drift in
    // height.
    rb->SetUseGravity(false);
    g->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    return g->AddComponent<EnemyBulletMissle>();
  }
  // Builds the chain root, H, V, muzzle, so turning H carries V and the muzzle with it. Positions
  // are in world space even for children, which is why `pos` is added each time. The muzzle sits 1
  // in front of the pivots and so moves when they turn; tests that measure from it save its
  // position first.
  EnemyMachineGunner* GunNest(const Vec3& pos) {
    GameObject* root = Object("Gun Nest", pos);
    auto* gun = root->AddComponent<EnemyMachineGunner>();
    GameObject* h = Object("Rotator H", pos + Vec3(0, 1, 0), "Default", &root->transform());
    GameObject* v = Object("Rotator V", pos + Vec3(0, 1.5f, 0), "Default", &h->transform());
    GameObject* m = Object("Muzzle", pos + Vec3(0, 1.5f, 1), "Default", &v->transform());
    gun->rotatorH = &h->transform();
    gun->rotatorV = &v->transform();
    gun->muzzle = &m->transform();
    return gun;
  }
};

TEST_F(EnemyWeaponsTest, OneBulletPerFrameAlongTheLastDirectionWithAFlashAtTheMuzzle) {
  GameObject* g = Object("Gun", {0, 1, 0});
  auto* weapon = g->AddComponent<EnemyWeapon>();
  GameObject* muzzle = Object("Muzzle", {0, 1, 0.5f}, "Default", &g->transform());
  // The muzzle is turned 30 degrees away from the shot. A bullet that took the muzzle's rotation
  // would have a forward z of cos 30 = 0.87 and fail the check below.
  muzzle->transform().SetEulerAngles({0, 30, 0});
  weapon->muzzle = &muzzle->transform();
  weapon->bulletPrefab = BulletPrefab(10);
  weapon->muzzleFlarePrefab = engine::Prefab(GameObject::CreateDeferred("Flash"), "Flash");
  weapon->audioFire = Sound();
  w.Step(1);
  weapon->Fire({1, 0, 0});
  // Replaces the +x shot. The length of 5 must not matter, since the direction only serves to
  // build a rotation.
  weapon->Fire({0, 0, 5});
  w.Step(1);
  EXPECT_EQ(PlayedAt(weapon->audioFire).size(), 2u) << "each call is heard, though one bullet leaves";
  auto bullets = Live<EnemyBullet>();
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_NEAR(bullets[0]->transform().forward().z, 1, 1e-5f);
  EXPECT_EQ(bullets[0]->transform().position(), Vec3(0, 1, 0.5f));
  engine::Transform* flash = muzzle->transform().Find("Flash");
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->localPosition(), Vec3(0));
  EXPECT_EQ(flash->localRotation(), engine::Quat(1, 0, 0, 0));
  w.Step(1);
  EXPECT_EQ(Live<EnemyBullet>().size(), 1u) << "no shot pending any more";
}

TEST_F(EnemyWeaponsTest, EnemyBulletFliesAtItsSpeedUntilItsLifetimeEnds) {
  GameObject* g = Object("Enemy Bullet", {0, 5, 0}, "Bullet Enemy");
  auto* rb = g->AddComponent<engine::Rigidbody>();
  rb->SetUseGravity(false);
  g->AddComponent<engine::SphereCollider>()->radius = 0.1f;
  auto* b = g->AddComponent<EnemyBullet>();
  b->speed = 20;
  b->lifeTime = 0.5f;
  // The Ref tests false once the object is destroyed; the raw pointer could not be asked.
  Ref<GameObject> ref = g;
  w.StepSeconds(0.25);
  // 20 units/s for 0.25 s is 5 units; the tolerance covers one and a half frames of flight at 0.33
  // each.
  EXPECT_NEAR(g->transform().position().z, 5, 0.5f);
  // 0.25 + 0.3 = 0.55 s, just past the lifetime of 0.5 s.
  w.StepSeconds(0.3);
  EXPECT_FALSE(ref);
}

// A bullet faces where it flies. Flying straight it is turned once: later frames leave its
// pose to the physics (a turn would push it into the step again); a new velocity turns it.
TEST_F(EnemyWeaponsTest, EnemyBulletFacesItsFlightAndIsTurnedOnlyWhenThatChanges) {
  GameObject* g = Object("Enemy Bullet", {0, 5, 0}, "Bullet Enemy");
  auto* rb = g->AddComponent<engine::Rigidbody>();
  rb->SetUseGravity(false);
  g->AddComponent<engine::SphereCollider>()->radius = 0.1f;
  auto* b = g->AddComponent<EnemyBullet>();
  b->speed = 20;  // along its forward, +z
  b->lifeTime = 5;
  // A dot product of 0.9999 allows about 0.8 degrees between the two directions.
  auto facing = [&](const Vec3& dir) { return glm::dot(g->transform().forward(), glm::normalize(dir)) > 0.9999f; };
  w.Step(2);
  EXPECT_TRUE(facing({0, 0, 1}));
  for (int i = 0; i < 10; ++i) {
    w.Step();
    EXPECT_FALSE(g->transform().hasChanged) << "turned again in frame " << i;
  }
  // Two frames before the loop and ten in it: 12 * 20 / 60 = 4 units.
  EXPECT_NEAR(g->transform().position().z, 12 * 20 / 60.f, 0.5f);  // flying on meanwhile
  rb->SetVelocity({20, 0, 0});
  w.Step();
  EXPECT_TRUE(facing({1, 0, 0}));
}

TEST_F(EnemyWeaponsTest, GunNestSwingsInThenPausesBeforeItsFirstBurst) {
  Battle({40, 1, 0});
  EnemyMachineGunner* gun = GunNest({0, 0, 0});
  // Equal ends turn each range into a fixed value, so the frame counts below can be worked out: a
  // swing of 1 s, a pause of 0.5 s, then a burst.
  gun->alertReactionTimeRange = {1, 1};
  gun->shootInterval = {0.5f, 0.5f};
  gun->shootTime = {1, 1};
  gun->fireInterval = 0.1f;
  gun->bulletPrefab = BulletPrefab(50, 0.05f);
  w.Step(1);
  gun->SetIsAlerted(true);
  // Half of the 60 frames that the swing takes.
  w.Step(30);
  // Halfway from the identity to facing +x: 45 degrees.
  Vec3 h = gun->rotatorH->forward();
  EXPECT_NEAR(h.x, std::sin(engine::math::kPi / 4), 2e-3f);
  EXPECT_NEAR(h.z, std::cos(engine::math::kPi / 4), 2e-3f);
  EXPECT_EQ(Spawned::count, 0);
  // Frame 61, just past the end of the swing.
  w.Step(31);
  EXPECT_NEAR(gun->rotatorH->forward().x, 1, 1e-4f);
  w.StepSeconds(0.5);
  EXPECT_EQ(Spawned::count, 0) << "the first pause after the swing-in";
  // Together with the step before, 0.8 s after the swing, well beyond the pause of 0.5 s.
  w.StepSeconds(0.3);
  EXPECT_GT(Spawned::count, 0);
}

class GunNestSwingTest : public EnemyWeaponsTest, public ::testing::WithParamInterface<float> {};

// Stops halfway through a swing of 1 s and expects half the bearing. For a yaw of -170 the short
// way is at -85 degrees by then, with x = -0.996; the long way round would be at +95 degrees, with
// x = +0.996.
TEST_P(GunNestSwingTest, SwingTakesTheShortWayRound) {
  const float yaw = GetParam();  // degrees from +z to the gunship
  const float rad = yaw * engine::math::kDeg2Rad;
  Battle({40 * std::sin(rad), 1, 40 * std::cos(rad)});
  EnemyMachineGunner* gun = GunNest({0, 0, 0});
  gun->alertReactionTimeRange = {1, 1};
  // A pause this long keeps the nest from firing during the test.
  gun->shootInterval = {100, 100};
  w.Step(1);
  gun->SetIsAlerted(true);
  w.Step(30);
  const Vec3 h = gun->rotatorH->forward();
  const float half = yaw / 2 * engine::math::kDeg2Rad;
  EXPECT_NEAR(h.x, std::sin(half), 5e-3f);
  EXPECT_NEAR(h.z, std::cos(half), 5e-3f);
}
// 170 and -170 lie on either side of straight behind, where the short and the long way differ
// least and a wrong sign shows up.
INSTANTIATE_TEST_SUITE_P(Yaws, GunNestSwingTest, ::testing::Values(90.f, 170.f, -170.f, -60.f));

// After the swing the barrel follows the gunship frame by frame; at bearings past -90
// degrees it used to flip between two poses every frame.
TEST_F(EnemyWeaponsTest, AimedRotatorsHoldStillOnAStillTargetInEveryQuadrant) {
  auto angle = [](const Vec3& a, const Vec3& b) {
    // Rounding can lift the dot product of two unit vectors slightly above 1, where acos gives
    // NaN. std::max(worst, NaN) returns worst, so without the clamp such a frame would drop out
    // unnoticed.
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f)) * engine::math::kRad2Deg;
  };
  // The bearings cover the four quadrants, with three between -90 and -180 degrees.
  for (float yaw : {30.f, 120.f, -60.f, -100.f, -135.f, -170.f, 175.f}) {
    SCOPED_TRACE(yaw);
    const float rad = yaw * engine::math::kDeg2Rad;
    const Vec3 ship(40 * std::sin(rad), 30, 40 * std::cos(rad));
    Battle(ship);
    EnemyMachineGunner* gun = GunNest({0, 0, 0});
    gun->alertReactionTimeRange = {0.5f, 0.5f};
    gun->shootInterval = {100, 100};
    GameObject* root = Object("Launcher", {10, 0, 0});
    auto* launcher = root->AddComponent<EnemyMissleLauncher>();
    GameObject* lh = Object("Rotator H", {10, 1, 0}, "Default", &root->transform());
    GameObject* lv = Object("Rotator V", {10, 1.5f, 0}, "Default", &lh->transform());
    launcher->rotatorH = &lh->transform();
    launcher->rotatorV = &lv->transform();
    launcher->shootInterval = 100;
    w.Step(1);
    gun->SetIsAlerted(true);
    w.Step(120);  // well past the swing-in
    Vec3 lastGun = gun->rotatorV->forward(), lastLauncher = lv->transform().forward();
    float worstGun = 0, worstLauncher = 0;
    // Neighbouring frames are compared, not the first with the last: a barrel flipping between two
    // poses is back in its first pose after an even number of frames.
    for (int f = 0; f < 20; ++f) {
      w.Step(1);
      worstGun = std::max(worstGun, angle(gun->rotatorV->forward(), lastGun));
      worstLauncher = std::max(worstLauncher, angle(lv->transform().forward(), lastLauncher));
      lastGun = gun->rotatorV->forward();
      lastLauncher = lv->transform().forward();
    }
    EXPECT_LT(worstGun, 1.f);
    EXPECT_LT(worstLauncher, 1.f);
    // Turned towards the gunship on the vertical axis.
    const Vec3 toShip = ship - gun->rotatorH->position();
    // H turns about the vertical axis only, so the height of the gunship is taken out of the
    // expected direction.
    EXPECT_LT(angle(gun->rotatorH->forward(), {toShip.x, 0, toShip.z}), 2.f);
    // The next bearing builds its own battle, nest and launcher, so these must go first; the step
    // gives the destroys a frame to take effect.
    engine::Destroy(&gun->gameObject());
    engine::Destroy(root);
    engine::Destroy(&GameManager::instance->gameObject());
    w.Step(1);
  }
}

TEST_F(EnemyWeaponsTest, GunNestMeasuresItsLeadWhereTheGunshipFliesNotWhereItWasLoaded) {
  GameManager* gm = Battle({0, 2, 3});  // as loaded, before the battle puts it on its orbit
  EnemyMachineGunner* gun = GunNest({0, 0, 0});
  gun->bulletPrefab = BulletPrefab(60);
  gun->shootInterval = {100, 100};
  w.Step(1);
  gunship->transform().SetPosition({0, 30, 40});
  // Saved before the alert, because the swing moves the muzzle.
  const Vec3 m = gun->muzzle->position();
  gun->SetIsAlerted(true);
  w.Step(1);
  // The lead is the gunship's speed times the bullet's flight time. From the muzzle at (0, 1.5, 1)
  // to (0, 30, 40) is 48.3 units, or 0.805 s at 60 units/s; from the loaded position it would be
  // 2.06 units and 0.034 s.
  EXPECT_NEAR(gun->AimForward(), gm->HoverLinearSpeed() * glm::length(Vec3(0, 30, 40) - m) / 60, 1e-4f);
  gunship->transform().SetPosition({0, 30, 80});
  w.Step(1);
  EXPECT_NEAR(gun->AimForward(), gm->HoverLinearSpeed() * glm::length(Vec3(0, 30, 40) - m) / 60, 1e-4f)
      << "measured once";
}

TEST_F(EnemyWeaponsTest, GunNestWithoutSpreadAimsAtTheGunshipShiftedToItsLeft) {
  GameManager* gm = Battle({0, 30, 40});
  gunship->transform().SetRotation(engine::math::LookRotation({0, 0, -1}));
  EnemyMachineGunner* gun = GunNest({0, 0, 0});
  gun->shootInterval = {0.01f, 0.01f};
  gun->shootTime = {5, 5};
  gun->fireInterval = 0.05f;
  gun->bulletPrefab = BulletPrefab(60);
  gun->SetIsAlerted(true);
  const Vec3 m0 = gun->muzzle->position();  // where the lead is measured, at start
  const Vec3 p = gunship->transform().position();
  w.Step(1);
  EXPECT_NEAR(gun->AimForward(), gm->HoverLinearSpeed() * glm::length(p - m0) / 60, 1e-4f);
  w.StepSeconds(0.5);
  auto bullets = Live<EnemyBullet>();
  ASSERT_GE(bullets.size(), 3u);
  // Subtracting the gunship's right moves the aim point to its left by the lead distance.
  const Vec3 aim = p - gun->AimForward() * gunship->transform().right();
  for (EnemyBullet* b : bullets) {
    // Taken from where each bullet is now. That works while it has not yet reached the aim point:
    // the way is about 48 units, and half a second at 60 units/s covers 30.
    const Vec3 expected = glm::normalize(aim - b->transform().position());
    EXPECT_NEAR(glm::dot(b->transform().forward(), expected), 1, 1e-3f);
  }
}

TEST_F(EnemyWeaponsTest, LauncherWithFourPodsLaunchesEveryIntervalThenStops) {
  GameObject* root = Object("Launcher", {0, 0, 0});
  auto* launcher = root->AddComponent<EnemyMissleLauncher>();
  launcher->shootInterval = 2;
  launcher->missleMaxSpeed = 30;
  launcher->missleAcc = 12;
  launcher->missleDirLerp = 0.7f;
  for (int i = 0; i < 4; ++i) {
    GameObject* pod = Object("Pod", {float(i), 2, 0}, "Default", &root->transform());
    launcher->misslePods.emplace_back(&pod->transform());
  }
  engine::Prefab missile = CountingPrefab("Missile");
  missile.prototype()->AddComponent<EnemyBulletMissle>();
  launcher->misslePrefab = missile;

  std::vector<double> launches;
  // Twelve seconds: the fourth launch is due at 8 s, which leaves two more intervals in which a
  // fifth would show.
  for (int frame = 0; frame < 60 * 12; ++frame) {
    int before = Spawned::count;
    w.Step(1);
    if (Spawned::count > before) launches.push_back(engine::Time::time);
  }
  ASSERT_EQ(launches.size(), 4u);
  // The first launch comes after a full interval, so the times are 2, 4, 6 and 8 s.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(launches[i], 2.0 * double(i + 1), 0.1) << i;
  EXPECT_EQ(launcher->MissleIndex(), 4);
  for (auto& pod : launcher->misslePods) EXPECT_FALSE(pod->gameObject().IsActiveSelf());
  auto missiles = Live<EnemyBulletMissle>();
  ASSERT_EQ(missiles.size(), 4u);
  // The launcher's settings reach the missile it launches; the prototype was given none of its
  // own.
  EXPECT_FLOAT_EQ(missiles[0]->speed, 30);
  EXPECT_FLOAT_EQ(missiles[0]->acc, 12);
  EXPECT_FLOAT_EQ(missiles[0]->dirLerp, 0.7f);
  launcher->Fire();
  EXPECT_EQ(launcher->MissleIndex(), 4) << "an empty launcher launches nothing";
}

TEST_F(EnemyWeaponsTest, MissileAcceleratesToItsTopSpeedAndNeverSlows) {
  // 400 units ahead, out of reach for a missile that covers about 60 units in this test.
  Battle({0, 30, 400});
  EnemyBulletMissle* m = Missile({0, 30, 0}, {0, 0, 1});
  m->startSpeed = 10;
  m->speed = 30;
  m->acc = 20;
  w.Step(1);
  EXPECT_NEAR(m->CurSpeed(), 10 + 20.f / 60, 1e-4f);
  w.StepSeconds(1);
  EXPECT_GE(m->CurSpeed(), 30);
  // Speed grows by 20/60 a frame, so the last gain may carry it past 30 by up to that much.
  EXPECT_LT(m->CurSpeed(), 30 + 20.f / 60 + 1e-4f);
  const float top = m->CurSpeed();
  w.StepSeconds(1);
  EXPECT_EQ(m->CurSpeed(), top);
}

TEST_F(EnemyWeaponsTest, MissileWithoutSteeringFliesStraightAlongItsLaunch) {
  Battle({60, 30, 60});
  EnemyBulletMissle* m = Missile({0, 5, 0}, {0, 0, 1});
  m->startSpeed = 20;
  m->speed = 20;
  m->dirLerp = 0;
  w.StepSeconds(1);
  const Vec3 pos = m->transform().position();
  EXPECT_NEAR(pos.x, 0, 1e-3f);
  EXPECT_NEAR(pos.y, 5, 1e-3f);
  // Start and top speed are equal, so one second covers 20 units; the tolerance is three frames of
  // flight.
  EXPECT_NEAR(pos.z, 20, 1);
}

TEST_F(EnemyWeaponsTest, SteeringMissileTurnsToTheGunshipAndExplodesNearIt) {
  Battle({40, 20, 40});
  PlayerManager::SetCurrentHP(100);
  // Launched straight up, so the x of its direction starts at 0 and grows only by steering.
  EnemyBulletMissle* m = Missile({0, 0, 0}, {0, 1, 0});
  m->startSpeed = 30;
  m->speed = 30;
  m->dirLerp = 3;
  m->explodeDis = 3;
  m->damage = 15;
  m->explosionPrefab = CountingPrefab("Explosion");
  Ref<GameObject> ref = &m->gameObject();
  w.StepSeconds(0.3);
  ASSERT_TRUE(ref);
  EXPECT_GT(m->CurDir().x, 0.2f) << "turning towards the gunship";
  // The gunship is 60 units away, 2 s of straight flight at 30 units/s; the rest is for the curve.
  w.StepSeconds(5);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Spawned::count, 1);
  EXPECT_EQ(PlayerManager::currentHP(), 85);
}

struct ShieldCase {
  int hp, shields;
};
class MissileShieldTest : public EnemyWeaponsTest, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(MissileShieldTest, ExplosionIgnoresShieldsAndHitPointsAlreadyGone) {
  const ShieldCase c = GetParam();
  PlayerManager::SetCurrentHP(c.hp);
  PlayerManager::SetCurrentShieldCount(c.shields);
  EnemyBulletMissle* m = Missile({0, 5, 0}, {0, 0, 1});
  m->damage = 20;
  w.Step(1);
  m->Explode();
  // Nothing stops at zero: 50 becomes 30, 0 becomes -20 and -10 becomes -30, with the shield count
  // unchanged.
  EXPECT_EQ(PlayerManager::currentHP(), c.hp - 20);
  EXPECT_EQ(PlayerManager::currentShieldCount(), c.shields);
}
INSTANTIATE_TEST_SUITE_P(Profiles, MissileShieldTest,
                         ::testing::Values(ShieldCase{50, 2}, ShieldCase{0, 1}, ShieldCase{-10, 0}));

TEST_F(EnemyWeaponsTest, AMissileExplodesAtMostOnce) {
  PlayerManager::SetCurrentHP(100);
  EnemyBulletMissle* m = Missile({0, 5, 0}, {0, 0, 1});
  m->damage = 30;
  m->explosionPrefab = CountingPrefab("Explosion");
  AudioData* boom = m->audioExplosion = Sound();
  w.Step(1);
  m->Explode();  // touching the gunship
  m->Explode();  // and within reach of its aim point in the same frame
  w.Step(1);
  // A second explosion would leave 40.
  EXPECT_EQ(PlayerManager::currentHP(), 70);
  EXPECT_EQ(Spawned::count, 1);
  EXPECT_EQ(PlayedAt(boom), std::vector<Vec3>{Vec3(0, 5, 0)});
}

}  // namespace
}  // namespace patroller::testing

// The shipped combat templates: they load, their parts are wired, and they play together.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/register.h"
#include "engine/anim/animator.h"
#include "engine/content/content_system.h"
#include "engine/render/renderer.h"
#include "engine/rig/impulse_source.h"
#include "fx/fx_utils.h"
#include "tween/text_utils.h"
#include "world/bullet.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"
#include "world/enemy_missle_launcher.h"
#include "world/enemy_target.h"
#include "world/enemy_weapon.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;
using engine::Prefab;
using engine::Ref;

// Runs the world with the real content folder behind it. The game's types are registered before
// the content system is built on the same registry, so that templates naming those types can be
// loaded by the tests.
class TemplatesTest : public WorldFixture {
 protected:
  TemplatesTest() {
    RegisterGame(registry);
    content = w.runtime().AddSystem(
        std::make_unique<engine::content::ContentSystem>(std::string(PATROLLER_SOURCE_DIR) + "/content", registry));
    // The text cache is shared beyond one fixture, so it is emptied on both sides: this test looks
    // its terms up afresh, and later tests do not see what it cached.
    TextUtils::ClearCache();
  }
  ~TemplatesTest() override { TextUtils::ClearCache(); }

  // A failed load is recorded but does not end the test, because an ASSERT cannot be used in a
  // function that returns a value. Callers that go on to use the prefab have to check it for empty
  // themselves.
  static Prefab Load(const std::string& name) {
    Prefab p = engine::Resources::Load(name);
    EXPECT_TRUE(p) << name;
    return p;
  }
  // Every collider under `g` on `layer`.
  static std::vector<engine::Collider*> CollidersOn(GameObject& g, const char* layer) {
    std::vector<engine::Collider*> out;
    for (auto* c : g.GetComponentsInChildren<engine::Collider>(true))
      if (c->gameObject().layer() == Layer(layer)) out.push_back(c);
    return out;
  }

  engine::Registry registry;
  engine::content::ContentSystem* content = nullptr;
};

// The projectile names come from the weapon data itself, so a weapon added there is checked here
// without touching the test.
TEST_F(TemplatesTest, EveryWeaponsProjectileLoadsAndFliesOrCasts) {
  std::ifstream in(std::string(PATROLLER_SOURCE_DIR) + "/content/data/weapons.json");
  auto doc = nlohmann::json::parse(in);
  int seen = 0;
  for (auto& weapon : doc.at("assets")) {
    const std::string name = weapon.at("bulletPrefab");
    Prefab p = Load(name);
    // Load has already recorded the failure; skipping lets the remaining weapons still be checked,
    // and the missing one is not counted in `seen`.
    if (!p) continue;
    ++seen;
    auto* b = p.Get<Bullet>();
    ASSERT_NE(b, nullptr) << name;
    EXPECT_GT(b->damage, 0) << name;
    EXPECT_GT(b->killRadius, 0) << name;
    EXPECT_EQ(p.prototype()->layer(), Layer("Bullet")) << name;
    auto* rb = p.prototype()->GetComponent<engine::Rigidbody>();
    // The lookup by Bullet also finds its laser subclass, which is told apart here because it must
    // have no rigidbody, while the other kinds need a body, a speed, a collider and a renderer.
    if (dynamic_cast<BulletLaser*>(b)) {
      EXPECT_EQ(rb, nullptr) << "a ray needs no body";
    } else {
      ASSERT_NE(rb, nullptr) << name;
      EXPECT_FALSE(rb->UseGravity()) << name;
      EXPECT_GT(b->speed, 0) << name;
      EXPECT_NE(p.prototype()->GetComponent<engine::Collider>(), nullptr) << name;
      EXPECT_NE(p.prototype()->GetComponent<engine::MeshRenderer>(), nullptr)
          << name << ": the material buff is applied to the shot's own renderer";
    }
  }
  // Without a minimum, an empty weapon list would pass with nothing checked. Entries are counted,
  // not distinct prefabs, so two weapons sharing one projectile add 2.
  EXPECT_GE(seen, 7);
}

TEST_F(TemplatesTest, SoldierIsWiredForSightShotsAndDeath) {
  Prefab p = Load("PF Soldier");
  ASSERT_TRUE(p);
  GameObject* g = engine::Instantiate(p, Vec3(0), engine::Quat(1, 0, 0, 0));
  g->name = "Enemy 1";
  auto* e = g->GetComponent<Enemy>();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->animator && e->head && e->renderer && e->outline && e->fxRagdoll && e->matDead);
  ASSERT_TRUE(e->weapon);
  EXPECT_TRUE(e->weapon->muzzle);
  ASSERT_NE(e->weapon->bulletPrefab.Get<EnemyBullet>(), nullptr);
  EXPECT_GT(e->weapon->bulletPrefab.Get<EnemyBullet>()->speed, 0);
  EXPECT_EQ(e->weapon->bulletPrefab.prototype()->layer(), Layer("Bullet Enemy"));
  // The mask holds one bit per layer number, so layer n is tested with 1 << n.
  EXPECT_TRUE(e->raycastMask.value & (1u << Layer("Patroller")));
  EXPECT_FALSE(e->raycastMask.value & (1u << Layer("Enemy"))) << "its own body must not block its sight";
  EXPECT_FALSE(CollidersOn(*g, "Enemy").empty());
  EXPECT_TRUE(e->head->IsChildOf(e->transform()));
}

TEST_F(TemplatesTest, MissileCanHitTheGunshipAndBeShotDownWithoutCounting) {
  Prefab p = Load("PF Enemy Missle");
  ASSERT_TRUE(p);
  GameObject* g = p.prototype();
  EXPECT_EQ(g->layer(), Layer("Bullet Enemy"));
  auto* m = g->GetComponent<EnemyBulletMissle>();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->jetFx);
  EXPECT_GT(m->explodeDis, 0);
  auto* t = g->GetComponent<EnemyTarget>();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->countedAsLevelTarget);
  EXPECT_EQ(t->type, "missile");
  EXPECT_NE(g->GetComponent<engine::ImpulseSource>(), nullptr);
  // The root is on "Bullet Enemy", so a collider found on "Missle Enemy" must sit on a child. It
  // still has to belong to the root's rigidbody, or it would not move as part of the missile's
  // body.
  auto hitBoxes = CollidersOn(*g, "Missle Enemy");
  ASSERT_EQ(hitBoxes.size(), 1u);
  EXPECT_EQ(hitBoxes[0]->attachedRigidbody(), g->GetComponent<engine::Rigidbody>());
}

TEST_F(TemplatesTest, EmplacementsHaveTheirPartsAndCountedTargetsHaveTheirMessage) {
  Prefab nest = Load("PF Gun Nest");
  Prefab launcher = Load("PF Missile Launcher");
  Prefab truck = Load("PF Truck");
  ASSERT_TRUE(nest && launcher && truck);
  auto* gun = nest.Get<EnemyMachineGunner>();
  ASSERT_NE(gun, nullptr);
  EXPECT_TRUE(gun->rotatorH && gun->rotatorV && gun->muzzle);
  EXPECT_NE(gun->bulletPrefab.Get<EnemyBullet>(), nullptr);
  auto* ml = launcher.Get<EnemyMissleLauncher>();
  ASSERT_NE(ml, nullptr);
  EXPECT_EQ(ml->misslePods.size(), 4u);
  for (auto& pod : ml->misslePods) EXPECT_TRUE(pod);
  EXPECT_NE(ml->misslePrefab.Get<EnemyBulletMissle>(), nullptr);
  for (const Prefab* p : {&nest, &launcher, &truck}) {
    auto* t = p->Get<EnemyTarget>();
    ASSERT_NE(t, nullptr) << p->name();
    EXPECT_TRUE(t->countedAsLevelTarget) << p->name();
    EXPECT_GT(t->maxHp, 0) << p->name();
    EXPECT_EQ(p->prototype()->layer(), Layer("Enemy Vehicle")) << p->name();
    // The message key is built from the target's type, so a type of "missile" would give
    // "missile_destroyed". Loc hands back the key itself when it has no text, which is why a
    // result equal to the key means a missing message. Renaming a type therefore means renaming
    // its text as well.
    const std::string term = t->type + "_destroyed";
    EXPECT_NE(TextUtils::Loc(term), term) << "no message for " << p->name();
  }
}

TEST_F(TemplatesTest, ACannonShotAtATruckDamagesItAndKillsTheSoldierBeside) {
  Ground();
  GameObject* truck = engine::Instantiate(Load("PF Truck"), Vec3(0, 0, 0), engine::Quat(1, 0, 0, 0));
  GameObject* soldier = engine::Instantiate(Load("PF Soldier"), Vec3(2.2f, 0, 0), engine::Quat(1, 0, 0, 0));
  auto* target = truck->GetComponent<EnemyTarget>();
  // Health is read after a step and must be above zero, so that the loss measured below starts
  // from a live target.
  w.Step(1);
  const float full = target->HP();
  ASSERT_GT(full, 0);
  const Vec3 from(0, 30, -30);
  // The aim is target minus start, (0, -28.5, 30), about 41.4 units long and sloping down some
  // 43.5 degrees. The shot has to cover that within the single second stepped next, so a much
  // slower cannon would fail here.
  engine::Instantiate(Load("PF Bullet Cannon"), from, engine::math::LookRotation(Vec3(0, 1.5f, 0) - from));
  w.StepSeconds(1);
  auto* cannon = Load("PF Bullet Cannon").Get<Bullet>();
  // Exactly one helping of damage must be lost, so a direct hit and a blast may not both count
  // against the truck. The soldier stands 2.2 units off the line of fire, and so has to die from
  // the shot's reach and not from being struck.
  EXPECT_FLOAT_EQ(target->HP(), full - static_cast<float>(cannon->damage));
  EXPECT_TRUE(soldier->GetComponent<Enemy>()->IsDead());
  EXPECT_TRUE(Live<Bullet>().empty()) << "the shot ended at the hit";
}

}  // namespace
}  // namespace patroller::testing

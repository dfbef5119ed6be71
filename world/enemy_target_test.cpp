/*
 * Drives EnemyTarget through SetHP and checks the bar, the hit markers, the sounds and the
 * destruction it sets off. Each test builds a target and steps the world once, so that Start fills
 * the points before they are checked or lowered. Removal waits for a further step, so the dead
 * target's own fields are read before that step and the wrecks are counted after it.
 */
#include "world/enemy_target.h"

#include <gtest/gtest.h>

#include "fx/fx_utils.h"
#include "progression/player_manager.h"
#include "world/enemy_bullet.h"
#include "testing/world_fixture.h"

namespace patroller::testing {
namespace {

using engine::GameObject;
using engine::Ref;

class EnemyTargetTest : public WorldFixture {
 protected:
  // The fields must be set before the first step, when Start reads maxHp; a later change would
  // leave the points as they were.
  EnemyTarget* Target(float hp, bool counted) {
    GameObject* g = Object("Truck", {5, 0, 5}, "Enemy Vehicle");
    auto* t = g->AddComponent<EnemyTarget>();
    t->maxHp = hp;
    t->hpWidth = 120;
    t->countedAsLevelTarget = counted;
    t->type = "tank";
    t->debrisPrefab = CountingPrefab("Wreck");
    return t;
  }
};

TEST_F(EnemyTargetTest, StartsFullWithoutShowingAHit) {
  EnemyTarget* t = Target(50, true);
  w.Step(1);
  EXPECT_FLOAT_EQ(t->HP(), 50);
  EXPECT_FLOAT_EQ(t->uiHealthBar().Value, 1);
  EXPECT_FALSE(t->uiHealthBar().IsShowed);
  EXPECT_TRUE(combat_ui::HitMarkers().empty());
}

TEST_F(EnemyTargetTest, ALossShowsTheHitAndTheBar) {
  EnemyTarget* t = Target(50, true);
  w.Step(1);
  t->SetHP(20);
  // 20 of 50 points gives 0.4.
  EXPECT_FLOAT_EQ(t->uiHealthBar().Value, 0.4f);
  EXPECT_TRUE(t->uiHealthBar().IsShowed);
  EXPECT_FLOAT_EQ(t->uiHealthBar().Width, 120);
  ASSERT_EQ(combat_ui::HitMarkers().size(), 1u);
  EXPECT_EQ(combat_ui::HitMarkers()[0], Vec3(5, 0, 5));
  t->SetHP(30);  // a rise: no hit shown
  EXPECT_EQ(combat_ui::HitMarkers().size(), 1u);
}

TEST_F(EnemyTargetTest, TheHitRecordKeepsOnlyTheLatestEntries) {
  EnemyTarget* t = Target(1e6f, true);
  w.Step(1);
  for (int i = 0; i < 200; ++i) {
    t->transform().SetPosition({float(i), 0, 0});
    t->SetHP(t->HP() - 1);
  }
  // 200 losses go in and the bounds accept 32 to 64 kept, so the exact moment of trimming stays
  // free; the newest, at x 199, must come last.
  EXPECT_LE(combat_ui::HitMarkers().size(), 64u);
  EXPECT_GE(combat_ui::HitMarkers().size(), 32u);
  EXPECT_EQ(combat_ui::HitMarkers().back(), Vec3(199, 0, 0));
}

class EnemyTargetCountTest : public EnemyTargetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EnemyTargetCountTest, TwoKillingHitsInOneFrameDestroyOnce) {
  const bool counted = GetParam();
  GameManager* gm = Battle({0, 30, 40});
  EnemyTarget* t = Target(50, counted);
  t->audioHit = Sound();
  t->audioExplode = Sound();
  int handlers = 0;
  t->onDestroyed.AddListener([&] { ++handlers; });
  Ref<GameObject> obj = &t->gameObject();
  w.Step(1);
  // 50 - 60 leaves -10 and destroys the target; the same hit again gives -70, with the object
  // still there until the next step.
  t->SetHP(t->HP() - 60);
  EXPECT_TRUE(t->destroyed);
  EXPECT_FALSE(t->uiHealthBar().IsShowed) << "the bar goes with the target";
  t->SetHP(t->HP() - 60);
  EXPECT_FLOAT_EQ(t->HP(), -70) << "the second hit still lowers the points";
  EXPECT_EQ(combat_ui::HitMarkers().size(), 2u) << "and still shows";
  ASSERT_EQ(combat_ui::Tips().size(), 1u);
  EXPECT_EQ(combat_ui::Tips()[0], "tank_destroyed");
  EXPECT_EQ(handlers, 1);
  EXPECT_EQ(PlayedAt(t->audioHit).size(), 2u) << "each loss is heard";
  EXPECT_EQ(PlayedAt(t->audioExplode), std::vector<Vec3>{Vec3(5, 0, 5)}) << "one explosion, at the target";
  EXPECT_TRUE(obj) << "removal waits for the end of the frame";
  w.Step(1);
  EXPECT_FALSE(obj);
  EXPECT_EQ(Spawned::count, 1) << "one wreck";
  EXPECT_EQ(gm->VehicleDestroyCount(), counted ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Counted, EnemyTargetCountTest, ::testing::Bool());

TEST_F(EnemyTargetTest, AMissileShotDownEndsWithoutExplodingOrCounting) {
  GameManager* gm = Battle({0, 30, 40});
  PlayerManager::SetCurrentHP(100);
  GameObject* g = Object("Missile", {0, 10, 0}, "Missle Enemy");
  auto* missile = g->AddComponent<EnemyBulletMissle>();
  missile->damage = 25;
  missile->explosionPrefab = CountingPrefab("Explosion");
  // Kept in a local, as the missile that holds the pointer is gone when the sounds are checked.
  AudioData* boom = missile->audioExplosion = Sound();
  GameObject* jet = Object("Jet", {0, 10, -1}, "FX", &g->transform());
  missile->jetFx = jet->AddComponent<FXUtils>();
  // The delay has to outlast the step that removes the missile, or the jet could not be inspected
  // at the end.
  missile->jetFx->autoDestroyDelay = 1;
  auto* t = g->AddComponent<EnemyTarget>();
  t->maxHp = 10;
  t->countedAsLevelTarget = false;
  Ref<GameObject> jetRef = jet;
  Ref<GameObject> missileRef = g;
  w.Step(1);
  // explodeDis is 0, so coming near cannot set the missile off; the ending comes through
  // EnemyTarget::Destroy, which calls the missile's own Destroy and not Explode.
  t->SetHP(0);
  EXPECT_TRUE(missile->IsDestroyed());
  w.Step(1);
  EXPECT_FALSE(missileRef);
  EXPECT_EQ(PlayerManager::currentHP(), 100);
  EXPECT_EQ(Spawned::count, 0) << "no explosion";
  EXPECT_TRUE(PlayedAt(boom).empty());
  EXPECT_EQ(gm->VehicleDestroyCount(), 0);
  ASSERT_TRUE(jetRef) << "the jet is left to fade";
  EXPECT_EQ(jet->parent(), nullptr);
  EXPECT_FALSE(jet->GetComponent<FXUtils>()->IsPlaying());
}

}  // namespace
}  // namespace patroller::testing

// The battle controller on a fixture range of its own (8 soldiers, 3 vehicles): firing
// patterns, clips and reloads, hits on the gunship, the win and the loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "ads/editor_ad.h"
#include "ads/local_ad_manager.h"
#include "testing/game_world.h"
#include "audio/audio_center.h"
#include "audio/audio_unit.h"
#include "battle/buff_data.h"
#include "battle/aim_reticle.h"
#include "battle/camera_manager.h"
#include "battle/hit_vignette.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "battle/haptic_center.h"
#include "battle/patroller.h"
#include "battle/time_manager.h"
#include "battle/weapon_data.h"
#include "ui/ui_weapon_info.h"
#include "audio/audio_data.h"
#include "engine/content/content_system.h"
#include "engine/core/layers.h"
#include "engine/input/scripted_input.h"
#include "engine/core/time.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/line_renderer.h"
#include "engine/render/screen.h"
#include "engine/render/renderer.h"
#include "engine/rig/virtual_camera.h"
#include "engine/services/haptics.h"
#include "engine/store/store.h"
#include "fx/fx_weapon_firing.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "ui/ui_game.h"
#include "world/bullet.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"

using namespace patroller;
using engine::Vec3;

namespace {
// Each test starts in a fixture scene of its own that has run one frame. The controller pointer is
// taken once, here, and is not refreshed by a later LoadScene, so tests that change scene and then
// need the controller read GameManager::instance again.
struct BattleTest : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  GameManager* gm = nullptr;
  // Keeps the edited weapon copies alive until the test ends, because the slots hold raw pointers
  // to them. Each copy has its own allocation, so adding another does not move the earlier ones.
  std::vector<std::unique_ptr<WeaponData>> owned;

  BattleTest() {
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    gm = GameManager::instance.Get();
  }

  // A copy of a shipped weapon in slot 0, changed by `edit`.
  WeaponData& Slot0(const std::string& name, const std::function<void(WeaponData&)>& edit = {}) {
    auto* asset = engine::Resources::LoadAsset<WeaponData>(name);
    EXPECT_NE(asset, nullptr) << name;
    // The copy keeps the edits away from the loaded asset, which other tests read too.
    owned.push_back(std::make_unique<WeaponData>(*asset));
    WeaponData& w = *owned.back();
    // Edits come before ApplyWeapons, which fills the slot's clip from the weapon data; a clip
    // size changed afterwards needs another ApplyWeapons.
    if (edit) edit(w);
    gm->weapons[0].data = &w;
    gm->ApplyWeapons();
    gm->SetCurWeaponIndex(0);
    return w;
  }

  static std::vector<Bullet*> Bullets() { return engine::FindObjectsOfType<Bullet>(); }
  // Read at the moment of the call, since the gunship moves on its orbit. Compare it with bullets
  // fired in the same frame.
  Vec3 MuzzleL() { return gm->Patroller()->muzzleL->position(); }
  Vec3 MuzzleR() { return gm->Patroller()->muzzleR->position(); }

  // An enemy bullet touching the gunship.
  EnemyBullet* Incoming(int damage, float hitChance) {
    // The object is handed straight to OnPatrollerCollision, so no physics contact is needed. Its
    // layer matters, because the controller ignores objects on other layers. A hit chance of 1
    // makes a certain hit and 0 a certain miss.
    engine::GameObject* g = engine::GameObject::Create("Enemy Shot");
    g->SetLayer(engine::Layers::NameToLayer("Bullet Enemy"));
    auto* b = g->AddComponent<EnemyBullet>();
    b->damage = damage;
    b->hitChance = hitChance;
    return b;
  }
};

// Counts bullets still within a thousandth of a unit of a muzzle. That works before a frame has
// been stepped, while they stand where they were spawned.
int CountNear(const std::vector<Bullet*>& bullets, const Vec3& p) {
  int n = 0;
  for (Bullet* b : bullets)
    if (glm::length(b->transform().position() - p) < 1e-3f) ++n;
  return n;
}
}  // namespace

TEST_F(BattleTest, SceneStartCountsTargetsAndFillsSlots) {
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->EnemyCount(), 8);
  EXPECT_EQ(gm->VehicleCount(), 3);
  ASSERT_EQ(gm->runtimeWeapons.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(gm->runtimeWeapons[static_cast<size_t>(i)].has_value());
    WeaponData* w = gm->weapons[static_cast<size_t>(i)].data;
    EXPECT_EQ(gm->runtimeWeapons[static_cast<size_t>(i)]->ammoCur, w->ammoPerClip);
    // Clip and reserve together make 2147483647, the largest int, so a practically endless supply
    // does not overflow when the two are added.
    EXPECT_EQ(gm->runtimeWeapons[static_cast<size_t>(i)]->ammoRest, 2147483647 - w->ammoPerClip);
    EXPECT_EQ(UIGame::instance->WeaponPanel(static_cast<size_t>(i))->AmmoCur(), w->ammoPerClip);
  }
  // The per-stage copies are not the assets themselves.
  EXPECT_NE(gm->weapons[0].data, engine::Resources::LoadAsset<WeaponData>(gm->weapons[0].data->name));
}

TEST_F(BattleTest, AlternatingWeaponFiresWholeShotsFromOneSideThenTheOther) {
  Slot0("Minigun", [](WeaponData& w) { w.bulletPerShot = 3; });
  gm->Fire();
  auto first = Bullets();
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(CountNear(first, MuzzleL()), 3);  // the first shot of a scene leaves from the left
  int ammo = gm->runtimeWeapons[0]->ammoCur;
  gm->Fire();
  // The search returns the live bullets, the first three included, so the total is 6 while the
  // right muzzle accounts for 3.
  auto both = Bullets();
  EXPECT_EQ(both.size(), 6u);
  EXPECT_EQ(CountNear(both, MuzzleR()), 3);
  EXPECT_EQ(gm->runtimeWeapons[0]->ammoCur, ammo - 1);  // one unit per shot, whatever the count
}

TEST_F(BattleTest, DoubleShooterSpawnsPairsPerPassAndUsesOneUnit) {
  // For a double shooter the count is passes, not bullets: 2 passes × 2 muzzles make 4 bullets for
  // one unit of ammunition.
  WeaponData& w = Slot0("Twin Gun", [](WeaponData& x) { x.bulletPerShot = 2; });
  gm->Fire();
  auto b = Bullets();
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(CountNear(b, MuzzleL()), 2);
  EXPECT_EQ(CountNear(b, MuzzleR()), 2);
  EXPECT_EQ(gm->runtimeWeapons[0]->ammoCur, w.ammoPerClip - 1);
  EXPECT_EQ(UIGame::instance->WeaponPanel(0)->AmmoCur(), w.ammoPerClip - 1);
}

TEST_F(BattleTest, UnsetBulletCountFiresOneAndAbsentSlotFiresNothing) {
  Slot0("Cannon", [](WeaponData& w) { w.bulletPerShot = 0; });
  gm->Fire();
  EXPECT_EQ(Bullets().size(), 1u);
  // An empty slot is allowed. ApplyWeapons has to run after the change so that the runtime state
  // matches, and the count of 1 below is the bullet already fired by slot 0.
  gm->weapons[1].data = nullptr;
  gm->ApplyWeapons();
  gm->SetCurWeaponIndex(1);
  gm->Fire();
  EXPECT_EQ(Bullets().size(), 1u);
}

TEST_F(BattleTest, EmptyClipStopsFireAndReloadFollowsScaledTime) {
  WeaponData& w = Slot0("Cannon", [](WeaponData& x) {
    x.ammoPerClip = 2;
    x.reloadTime = 1;
  });
  gm->ApplyWeapons();
  gm->SetIsFiring(true);
  gm->Fire();
  // The second shot empties the clip of 2, and within that same call the trigger drops and the
  // reload timer starts at its full second.
  gm->Fire();
  EXPECT_FALSE(gm->IsFiring());
  EXPECT_FLOAT_EQ(gm->runtimeWeapons[0]->reloadTimer, 1.f);
  gm->Fire();  // refused while reloading, but still alerts
  EXPECT_EQ(Bullets().size(), 2u);
  EXPECT_TRUE(gm->IsEnemyAlerted());

  gm->SetIsGamePaused(true);
  // Sixty frames are a full second of real time, as long as the whole reload, so a timer that
  // ignored the pause would be at zero by now.
  game.Step(60);
  EXPECT_FLOAT_EQ(gm->runtimeWeapons[0]->reloadTimer, 1.f);  // pause holds the reload
  gm->SetIsGamePaused(false);
  game.Step(30);
  EXPECT_NEAR(gm->runtimeWeapons[0]->reloadTimer, 0.5f, 1e-4f);
  EXPECT_NEAR(UIGame::instance->WeaponPanel(0)->ReloadPercent(), 0.5f, 1e-4f);
  // The two runs of 30 frames add up to the reload time of 1 s. The timer must land on exactly 0
  // and not stop at a small rounding remainder.
  game.Step(30);
  EXPECT_EQ(gm->runtimeWeapons[0]->reloadTimer, 0.f);
  EXPECT_EQ(gm->runtimeWeapons[0]->ammoCur, w.ammoPerClip);
  EXPECT_FALSE(gm->IsFiring());  // fire stays off until pressed again
}

TEST_F(BattleTest, ReloadSlowsInBulletTime) {
  Slot0("Cannon", [](WeaponData& x) {
    x.ammoPerClip = 1;
    x.reloadTime = 1;
  });
  gm->ApplyWeapons();
  gm->Fire();
  TimeManager::instance->StartBulletTime();
  game.Step(30);  // half a real second
  // At normal speed 30 frames would leave 0.5 s of the reload; more than 0.6 s left shows that the
  // timer runs on slowed time.
  EXPECT_GT(gm->runtimeWeapons[0]->reloadTimer, 0.6f);
}

TEST_F(BattleTest, FireStartBringsEffectsAndLoopAndAnEmptyClipEndsThem) {
  WeaponData& w = Slot0("Twin Gun", [](WeaponData& x) { x.ammoPerClip = 1; });
  gm->SetIsFiring(true);
  // Copies of the references are taken now, because the controller drops its own when fire stops.
  // These turn false once the effects are destroyed, which is how the test sees it.
  engine::Ref<FXWeaponFiring> fl = gm->firingFX_L, fr = gm->firingFX_R;
  ASSERT_TRUE(fl);
  ASSERT_TRUE(fr);  // a double shooter has one effect per muzzle
  EXPECT_EQ(fl->muzzle.Get(), gm->Patroller()->muzzleL.Get());
  EXPECT_EQ(fr->muzzle.Get(), gm->Patroller()->muzzleR.Get());
  engine::Ref<AudioUnit> loop = gm->auFiringLoop;
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->AudioData(), w.audioFireLoop);

  gm->Fire();  // the only round: the clip empties and fire stops
  EXPECT_FALSE(gm->IsFiring());
  EXPECT_FALSE(gm->auFiringLoop);
  // The loop may end in several ways: its player is gone, it is fading out, or it has already
  // stopped.
  EXPECT_TRUE(!loop || loop->IsFadingOut() || !loop->IsPlaying());
  bool endPlayed = false;
  // The closing sound is found by its definition among the service's players, without relying on a
  // reference in the controller.
  for (const auto& u : AudioCenter::Instance()->AudioUnits())
    if (u && u->AudioData() == w.audioFireEnd && u->IsPlaying()) endPlayed = true;
  EXPECT_TRUE(endPlayed);
  // The effects are looked at after a frame, which gives their destruction time to take place.
  game.Step(1);
  EXPECT_FALSE(fl);
  EXPECT_FALSE(fr);

  gm->SetIsFiring(true);  // refused on an empty clip
  EXPECT_FALSE(gm->IsFiring());
  EXPECT_FALSE(gm->firingFX_L);
}

TEST_F(BattleTest, HeldFireShootsOnItsFirstFrameThenEveryInterval) {
  Slot0("Cannon", [](WeaponData& x) {
    x.ammoPerClip = 100;
    x.fireInterval = 0.1f;  // six frames
  });
  int before = gm->shotCount;
  gm->SetIsFiring(true);
  // With an interval of six frames the shots fall on frames 1 and 7: one step fires, the next five
  // do not, and the step after them fires again.
  game.Step(1);
  EXPECT_EQ(gm->shotCount, before + 1);
  game.Step(5);
  EXPECT_EQ(gm->shotCount, before + 1);
  game.Step(1);
  EXPECT_EQ(gm->shotCount, before + 2);
  gm->SetIsGamePaused(true);  // the shot timer stands still
  game.Step(30);
  EXPECT_EQ(gm->shotCount, before + 2);
  gm->SetIsGamePaused(false);
}

TEST_F(BattleTest, SpentReserveMarksAmmoOutAndRefillsNothing) {
  Slot0("Cannon", [](WeaponData& x) { x.reloadTime = 1; });
  // The state is set by hand: clip and reserve are both empty with half a second of reload left.
  // Sixty frames outlast that, so the reload ends with nothing to refill from.
  auto& rw = *gm->runtimeWeapons[0];
  rw.ammoCur = 0;
  rw.ammoRest = 0;
  rw.reloadTimer = 0.5f;
  game.Step(60);
  EXPECT_TRUE(UIGame::instance->WeaponPanel(0)->IsAmmoOut());
  EXPECT_EQ(rw.ammoCur, 0);
  EXPECT_EQ(rw.ammoRest, 0);
  EXPECT_LE(rw.reloadTimer, 0.f);
}

TEST_F(BattleTest, AlertGivesSoldiersTheFlagButGunNestsStayAlert) {
  engine::Transform* area = gm->targetArea.Get();
  ASSERT_NE(area, nullptr);
  // The nest goes under the target area before the alert is raised, so it stands among the
  // soldiers when the flag is passed on. It was added after the scene had counted its targets.
  engine::GameObject* nest = engine::GameObject::Create("Gun Nest");
  nest->transform().SetParent(area);
  auto* gunner = nest->AddComponent<EnemyMachineGunner>();
  std::vector<Enemy*> soldiers;
  for (int i = 0; i < area->childCount(); ++i)
    if (Enemy* e = area->GetChild(i)->gameObject().GetComponent<Enemy>()) soldiers.push_back(e);
  ASSERT_FALSE(soldiers.empty());

  gm->SetIsEnemyAlerted(true);
  for (Enemy* e : soldiers) EXPECT_TRUE(e->IsAlerted());
  EXPECT_TRUE(gunner->IsAlerted());
  gm->SetIsEnemyAlerted(false);
  for (Enemy* e : soldiers) EXPECT_FALSE(e->IsAlerted());
  EXPECT_TRUE(gunner->IsAlerted());

  // This soldier is alerted behind the controller's back, whose own flag is already false. Were
  // the repeated false passed on, it would calm him and the next check would fail.
  soldiers[0]->SetIsAlerted(true);
  gm->SetIsEnemyAlerted(false);  // no change: nobody is told
  EXPECT_TRUE(soldiers[0]->IsAlerted());
  // The controller's flag is false at this point, so the calming done by game over is no change
  // and does not reach the soldier.
  gm->SetIsGameOver(true);
  EXPECT_TRUE(soldiers[0]->IsAlerted());
  gm->SetIsEnemyAlerted(true);
  gm->SetIsFiring(true);
  // Now the flag is true, and calming does reach the soldiers. Setting game over a second time
  // therefore still has to do its work and must not return early.
  gm->SetIsGameOver(true);  // game over calms the enemies and drops the trigger
  EXPECT_FALSE(soldiers[0]->IsAlerted());
  EXPECT_FALSE(gm->IsFiring());
  EXPECT_TRUE(gm->IsGameOver());
}

TEST_F(BattleTest, ChangingTheSlotResetsTheShotTimer) {
  gm->fireIntervalTimer = 5;
  gm->SetCurWeaponIndex(1);
  EXPECT_EQ(gm->fireIntervalTimer, 0.f);

  // Held fire: a slow gun has just fired; the newly selected one fires in this very frame.
  WeaponData& slow = Slot0("Cannon", [](WeaponData& x) { x.fireInterval = 5; });
  // The second weapon is copied by hand because Slot0 fills slot 0 and selects it, while this one
  // has to wait in slot 1.
  auto* fast = engine::Resources::LoadAsset<WeaponData>("Minigun");
  ASSERT_NE(fast, nullptr);
  owned.push_back(std::make_unique<WeaponData>(*fast));
  gm->weapons[1].data = owned.back().get();
  gm->ApplyWeapons();
  gm->SetIsFiring(true);
  game.Step(1);
  const int shots = gm->shotCount;
  // The slow gun fired on the step before and waits 5 s, or 300 frames. A shot after the switch
  // can therefore not be due to its interval.
  game.Step(1);
  ASSERT_EQ(gm->shotCount, shots) << slow.name << " waits for its interval";
  const size_t before = Bullets().size();
  gm->SetCurWeaponIndex(1);
  game.Step(1);
  EXPECT_EQ(gm->shotCount, shots + 1);
  // Bullets are told apart by their objects' names, which contain the name of the prefab they were
  // made from.
  int fromSlot1 = 0;
  for (Bullet* b : Bullets())
    if (b->gameObject().name.find(gm->weapons[1].data->bulletPrefab.name()) != std::string::npos) ++fromSlot1;
  EXPECT_GT(Bullets().size(), before);
  EXPECT_GT(fromSlot1, 0) << "the shot of this frame came from the new slot's weapon";
}

TEST_F(BattleTest, TouchingTheSkySendsShotsAtTheOriginWithSpread) {
  auto* gd = DataManager::GlobalData();
  // The global settings are shared by the tests that follow, so the mask is put back at the end.
  engine::LayerMaskField savedMask = gd->playerAimLayerMask;
  gd->playerAimLayerMask.value = 0;  // the ray hits nothing
  // Without an offset the shot goes exactly at the aim point, which is the origin when the ray
  // finds nothing.
  Slot0("Cannon", [](WeaponData& w) { w.maxOffset = 0; });
  Vec3 dir = gm->Fire_Internal(nullptr, Vec3(0));
  Vec3 from = gm->Patroller()->muzzle->position();
  Vec3 expected = glm::normalize(Vec3(0) - from);
  EXPECT_NEAR(glm::dot(dir, expected), 1.f, 1e-5f);
  EXPECT_NEAR(glm::dot(gm->PlayerAimDir(), expected), 1.f, 1e-5f);
  Slot0("Cannon", [](WeaponData& w) { w.maxOffset = 4; });
  float widest = 0;
  for (int i = 0; i < 40; ++i) {
    Vec3 spread = gm->Fire_Internal(nullptr, Vec3(0));
    // The direction has unit length, so the length of its cross product with the vector to the
    // origin is how far the line of fire passes from it.
    float missAtOrigin = glm::length(glm::cross(spread, Vec3(0) - from));  // distance of the line from the origin
    EXPECT_LE(missAtOrigin, 4.f + 1e-3f);
    widest = std::max(widest, missAtOrigin);
  }
  EXPECT_GT(widest, 1.f) << "forty shots with a spread of 4 m all went at the origin";
  gd->playerAimLayerMask = savedMask;
}

TEST_F(BattleTest, HoverLinearSpeedIsRadiusTimesSineOfSpeed) {
  gm->hoverRadius = 20;
  gm->hoverSpeed = 0.5f;
  // 20 × sin(0.5) = 20 × 0.479426 = 9.5885, with the angle in radians.
  EXPECT_NEAR(gm->HoverLinearSpeed(), 9.5885f, 1e-4f);
}

TEST_F(BattleTest, ShieldsHitPointsAndMisses) {
  PlayerManager::SetCurrentShieldCount(1);
  int hp = PlayerManager::currentHP();
  EnemyBullet* a = Incoming(50, 1);
  gm->OnPatrollerCollision(a->gameObject());
  EXPECT_EQ(PlayerManager::currentShieldCount(), 0);  // a shield takes one bullet whatever its damage
  EXPECT_EQ(PlayerManager::currentHP(), hp);
  EnemyBullet* b = Incoming(50, 1);
  gm->OnPatrollerCollision(b->gameObject());
  EXPECT_EQ(PlayerManager::currentHP(), hp - 50);
  EXPECT_EQ(UIGame::instance->DamageMarkerCount(), 2);

  // Held by reference, so that after a frame the test can see whether the controller destroyed the
  // bullet.
  engine::Ref<EnemyBullet> miss(Incoming(50, 0));
  gm->OnPatrollerCollision(miss->gameObject());
  game.Step(1);
  EXPECT_EQ(PlayerManager::currentHP(), hp - 50);
  EXPECT_TRUE(miss);  // a miss flies on

  // With no hit points left no shield is used, nothing is taken, the marker still plays.
  game.store().SetInt("currentHP", 0);
  // The zero just above went straight into the store. Passed through SetCurrentHP it would have
  // started the loss, which refills the hit points.
  PlayerManager::SetCurrentShieldCount(2);
  gm->OnPatrollerCollision(Incoming(50, 1)->gameObject());
  EXPECT_EQ(PlayerManager::currentShieldCount(), 2);
  EXPECT_EQ(PlayerManager::currentHP(), 0);
  // Two hits and this one make 3; the miss added no marker.
  EXPECT_EQ(UIGame::instance->DamageMarkerCount(), 3);
}

TEST_F(BattleTest, OnlyBulletEnemyLayerCounts) {
  int hp = PlayerManager::currentHP();
  EnemyBullet* b = Incoming(50, 1);
  // Overrides the layer that Incoming has set. With hit chance 1 and damage 50, the layer is what
  // keeps the hit points unchanged.
  b->gameObject().SetLayer(0);
  gm->OnPatrollerCollision(b->gameObject());
  EXPECT_EQ(PlayerManager::currentHP(), hp);
}

TEST_F(BattleTest, WinsOnceWhenBothCountsReachTheirTotals) {
  // 8 soldiers and 3 vehicles are the fixture's totals. Reaching the first alone is not enough;
  // the second count completes the win inside its own setter, with no frame in between.
  gm->SetEnemyKillCount(8);
  EXPECT_FALSE(gm->IsGameOver());
  gm->SetVehicleDestroyCount(3);
  EXPECT_TRUE(gm->IsGameOver());
  EXPECT_FALSE(gm->IsEnemyAlerted());
  EXPECT_EQ(UIGame::instance->SuccessCount(), 1);
  EXPECT_TRUE(TimeManager::instance->inBulletTime);
  gm->SetEnemyKillCount(9);  // a stray kill after the win
  EXPECT_EQ(UIGame::instance->SuccessCount(), 1);
}

TEST_F(BattleTest, AWinIsOneTransaction) {
  // A boss stage: the win pays coins, clears the buffs, heals and advances, all at once.
  LevelManager::SetCurrentStage("1-5", false);
  ASSERT_EQ(LevelManager::currentStage()->Type, StageData::StageType::boss);
  PlayerManager::SetCoin(40);
  PlayerManager::SetCurrentHP(120);
  PlayerManager::SetCurrentBuffs({engine::Resources::LoadAsset<BuffData>("Buff Damage")});
  engine::Store& store = game.store();
  // Reads the five keys from the store itself, so the comparison covers what is saved.
  auto snapshot = [&] {
    return std::vector<std::string>{std::to_string(store.GetInt("coin")), std::to_string(store.GetInt("currentHP")),
                                    store.GetString("currentBuff"), std::to_string(store.GetInt("currentLevelId")),
                                    std::to_string(store.GetInt("currentStageId"))};
  };
  const std::vector<std::string> before = snapshot();
  ASSERT_EQ(before[2], "Buff Damage");

  // The run stops right after one of the writes (an exception here, a kill in the field):
  // nothing of the win may stay, or the next run pays it twice.
  engine::Subject<int>* stops[] = {&PlayerManager::coinSubject(), &PlayerManager::currentHPSubject()};
  for (engine::Subject<int>* stop : stops) {
    // The subscriber throws while the changed value is being announced, in the middle of the win.
    // It is scoped to one pass of the loop, so each pass stops at a different write and the final
    // OnSuccess runs through.
    auto sub = stop->Subscribe([](int) { throw std::runtime_error("stopped"); });
    EXPECT_THROW(UIGame::instance->OnSuccess(), std::runtime_error);
    EXPECT_EQ(snapshot(), before);
  }
  UIGame::instance->OnSuccess();
  // 40 coins + 8 soldiers × 50 + 3 vehicles × 100 = 740. The hit points are full, the buffs are
  // gone, and the boss stage \"1-5\" is followed by stage 0 of the level with id 1.
  EXPECT_EQ(snapshot(), (std::vector<std::string>{std::to_string(40 + 8 * 50 + 3 * 100),
                                                  std::to_string(PlayerManager::maxHP()), "", "1", "0"}));
}

TEST_F(BattleTest, KillsPastTheTotalStillWin) {
  // The soldier count then jumps from 0 to 9 without being 8, so a check for equality with the
  // total would miss the win.
  gm->SetVehicleDestroyCount(3);
  gm->SetEnemyKillCount(9);  // a soldier outside the target area counted too
  EXPECT_EQ(UIGame::instance->SuccessCount(), 1);
}

TEST_F(BattleTest, LossRestoresHitPointsThroughTheResultFlowAndLeavesTheBarEmpty) {
  // The whole flow runs inside this call: game over, the failure page, and the refill of the
  // stored hit points. The refill must not reach the bar, which keeps showing the loss.
  PlayerManager::SetCurrentHP(0);
  EXPECT_TRUE(gm->IsGameOver());
  EXPECT_EQ(UIGame::instance->FailCount(), 1);
  EXPECT_EQ(PlayerManager::currentHP(), PlayerManager::maxHP());
  EXPECT_EQ(UIGame::instance->CurrentHPBarValue(), 0.f);
}

TEST_F(BattleTest, HitsAfterTheLossDoNotFailAgainAndTheReviveStartsAtFullHitPoints) {
  PlayerManager::SetCurrentHP(0);
  ASSERT_EQ(UIGame::instance->FailCount(), 1);
  // Shots still arriving while the failure page and its advertisement show.
  for (int hit = 0; hit < 3; ++hit) PlayerManager::SetCurrentHP(-5);
  EXPECT_EQ(UIGame::instance->FailCount(), 1);
  // The revive clears the game over and arms the loss again: one point below full is an ordinary
  // hit, and the next zero raises the count from 1 to 2.
  UIGame::instance->OnKeepPlayingAd();  // the test's advertisement pays at once
  EXPECT_FALSE(gm->IsGameOver());
  EXPECT_EQ(PlayerManager::currentHP(), PlayerManager::maxHP());
  PlayerManager::SetCurrentHP(PlayerManager::maxHP() - 1);  // the next hit is a hit, not a loss
  EXPECT_EQ(UIGame::instance->FailCount(), 1);
  PlayerManager::SetCurrentHP(0);
  EXPECT_EQ(UIGame::instance->FailCount(), 2);
}

TEST_F(BattleTest, KillsAfterTheLossWinOnlyOnceRevived) {
  PlayerManager::SetCurrentHP(0);
  ASSERT_EQ(UIGame::instance->FailCount(), 1);
  // Both totals are reached here, but the loss holds the win back. The counts themselves are kept.
  gm->SetVehicleDestroyCount(gm->VehicleCount());  // wrecks burning out behind the page
  gm->SetEnemyKillCount(gm->EnemyCount());
  EXPECT_FALSE(gm->IsWon());
  EXPECT_EQ(UIGame::instance->SuccessCount(), 0);
  // Nobody is killed after this, so the revive itself has to look at the counts again and find the
  // battle won.
  UIGame::instance->OnKeepPlayingAd();
  EXPECT_TRUE(gm->IsWon());
  EXPECT_EQ(UIGame::instance->SuccessCount(), 1);
}

TEST_F(BattleTest, HitPointStreamMovesTheBar) {
  // The bar shows current over maximum. The halving is an integer division, so the exact 0.5 below
  // relies on an even maximum.
  PlayerManager::SetCurrentHP(PlayerManager::maxHP() / 2);
  EXPECT_FLOAT_EQ(UIGame::instance->CurrentHPBarValue(), 0.5f);
  PlayerManager::SetCurrentShieldCount(4);
  EXPECT_EQ(UIGame::instance->ShieldCountText(), "4");
}

TEST_F(BattleTest, BonusbossIsReportedAtEveryCombatSceneStart) {
  // The fixture has already loaded the scene once, so the test looks at the increase and not at
  // the total.
  size_t before = game.world().logs().Count("ABTestBonusbossAnalysis");
  game.LoadScene("SC Battle Fixture");
  game.Step(1);
  EXPECT_EQ(game.world().logs().Count("ABTestBonusbossAnalysis"), before + 1);
}

namespace {
// The remote configuration as the ad service would deliver it, and what was reported.
struct RemoteAd : EditorAd {
  // A negative value stands for a configuration that has not arrived yet.
  int bonusboss = 1;
  std::vector<int> reported;
  RConfig LoadRemoteConfig() override {
    RConfig c;
    c.bonusboss = bonusboss;
    return c;
  }
  void ABTestBonusbossAnalysis(int b) override { reported.push_back(b); }
};
// Takes the fake ad service out again at the end of the scope, also when a failed ASSERT leaves
// the test early. Otherwise later tests would go on talking to it.
struct AdGuard {
  ~AdGuard() { LocalAdManager::SetInstance(nullptr); }
};
}  // namespace

TEST_F(BattleTest, LevelListIsChosenOnceFromTheRemoteValue) {
  using List = LevelManager::Levels_t& (*)();
  struct Case {
    int remote;
    List expected;  // null: the list Init left active
    bool chosen;
  };
  // 2, 1 and 0 pick their own lists, and an unknown positive value such as 7 falls back to the
  // first. A negative one picks none.
  const Case cases[] = {
      {2, &LevelManager::cTestLevels, true},
      {1, &LevelManager::bTestLevels, true},
      {0, &LevelManager::aTestLevels, true},
      {7, &LevelManager::aTestLevels, true},
      {-1, nullptr, false},  // not known yet: try again next scene, report nothing
  };
  AdGuard guard;
  auto* gd = DataManager::GlobalData();
  const bool savedDebug = gd->debugMode;
  gd->debugMode = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    // The chosen list and its flag are static and outlive scenes, so each case has to clear both
    // before it starts.
    LevelManager::Reset();
    PlayerManager::isLoadBonusBoss = false;
    auto ad = std::make_unique<RemoteAd>();
    // The manager takes ownership below. This plain pointer stays good until the next SetInstance
    // replaces the object, which happens at the start of the next case.
    RemoteAd* remote = ad.get();
    remote->bonusboss = c.remote;
    LocalAdManager::SetInstance(std::move(ad));
    LevelManager::Init();
    // Remembered after Init and before the scene, since for -1 the scene has to leave exactly this
    // list active.
    LevelManager::Levels_t* initial = LevelManager::Levels();
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    EXPECT_EQ(LevelManager::Levels(), c.expected ? &c.expected() : initial);
    EXPECT_EQ(PlayerManager::isLoadBonusBoss, c.chosen);
    EXPECT_EQ(remote->reported, c.remote >= 0 ? std::vector<int>{c.remote} : std::vector<int>{});

    // Once chosen, later scenes keep the list but still report.
    remote->bonusboss = c.remote == 2 ? 1 : 2;
    // The remote value has just been changed to one that picks a different list, so a second
    // choice would show. For the case of -1 this is the first known value, which is why the
    // comparison below is skipped there.
    LevelManager::Levels_t* kept = LevelManager::Levels();
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    if (c.chosen) {
      EXPECT_EQ(LevelManager::Levels(), kept);
    }
    // A known value is reported by both scenes. After -1 the first scene reports nothing and the
    // second reports its 2, which makes one.
    EXPECT_EQ(remote->reported.size(), c.remote >= 0 ? 2u : 1u);
  }

  // In the debug mode the profile's value picks the list, and it always reads 1.
  gd->debugMode = true;
  // The last case left the remote value at 2, which would pick the third list. Getting the second
  // one shows that the debug value of 1 wins.
  LevelManager::Reset();
  PlayerManager::isLoadBonusBoss = false;
  game.LoadScene("SC Battle Fixture");
  game.Step(1);
  EXPECT_EQ(LevelManager::Levels(), &LevelManager::bTestLevels());
  EXPECT_TRUE(PlayerManager::isLoadBonusBoss);
  gd->debugMode = savedDebug;
}

namespace {
// A start of the program as it happens at boot: a fresh run (nothing chosen yet), then the
// level list of the run's cohort, then the stage it loads. kDebug starts in the debug mode.
constexpr int kDebug = 100;
// Clears what belongs to one run but leaves the store alone, so saved progress carries over as it
// does between real starts. The mode and the remote value have to be in place before the list is
// chosen. Returns \"(none)\" when there is no stage to load.
std::string StartOnce(RemoteAd& remote, int cohort) {
  LevelManager::Reset();
  PlayerManager::isLoadBonusBoss = false;
  DataManager::GlobalData()->debugMode = cohort == kDebug;
  remote.bonusboss = cohort;
  GameManager::ChooseLevelList();
  StageData* st = UIGame::StageToLoad();
  return st ? st->name : "(none)";
}
}  // namespace

TEST(SavedPlace, EveryStartLoadsTheStageThePlayerLeftWhateverTheCohort) {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  AdGuard guard;
  auto owned = std::make_unique<RemoteAd>();
  RemoteAd& remote = *owned;
  LocalAdManager::SetInstance(std::move(owned));
  const bool savedDebug = DataManager::GlobalData()->debugMode;

  // The order comes from the first list and is then expected of each cohort, so the lists have to
  // agree on the order of their combat stages. Reward stages are left out because no scene is
  // loaded for them.
  std::vector<std::string> combat;  // the designer's order of the stages that have a scene
  for (const LevelData& level : LevelManager::aTestLevels())
    for (const StageData& st : level.Stages)
      if (st.NotRewardState()) combat.push_back(st.name);
  ASSERT_GT(combat.size(), 3u);

  // Each row: the cohort of the first start on a stage, then of the starts that follow.
  // One cohort throughout, and cohorts that change from run to run (a remote value that
  // arrives late, a player moved to another test group).
  const std::vector<std::vector<int>> runs = {
      {-1, -1},   {0, 0},        {1, 1, 1},         {2, 2}, {7, 7}, {kDebug, kDebug}, {1, -1, 2, 0, kDebug},
      {-1, 1, 2}, {2, 1, -1, 0}, {0, 2, kDebug, 1},
  };
  for (const std::vector<int>& cohorts : runs) {
    SCOPED_TRACE(::testing::PrintToString(cohorts));
    // Each row plays a new player through the whole campaign, so no progress may be left from the
    // row before.
    game.store().DeleteAll();
    // For cohorts 2, 1, -1, 0 the same stage is started four times, once under each, before a
    // single win moves on. Starting must therefore not change the saved place.
    for (size_t won = 0; won < combat.size(); ++won) {
      for (size_t i = 0; i < cohorts.size(); ++i) {
        // No refused start, no step back, no skip: the stage after `won` wins, every time.
        ASSERT_EQ(StartOnce(remote, cohorts[i]), combat[won]) << "start " << i << " after " << won << " wins";
      }
      LevelManager::NextStage();  // the win
    }
    // Past the last boss: endless play, which every start can play and none leaves.
    for (int cohort : cohorts) {
      EXPECT_NE(StartOnce(remote, cohort), "(none)");
      // Asked after each start, since a start that fell back to a listed stage would end the
      // endless play.
      EXPECT_TRUE(LevelManager::IsEndless());
    }
  }
  DataManager::GlobalData()->debugMode = savedDebug;
}

TEST_F(BattleTest, OrbitMovesTowardsTheGunshipsLeftAndFacesTheCentre) {
  // Two seconds let the gunship settle on its orbit before it is measured.
  game.Step(120);
  engine::Transform& t = gm->Patroller()->transform();
  Vec3 before = t.position();
  // Taken before the move, because the ship turns as it flies. Ten frames bend the path a little,
  // hence 0.99 and not 1 below.
  Vec3 left = -t.right();
  game.Step(10);
  Vec3 moved = t.position() - before;
  EXPECT_GT(glm::dot(glm::normalize(Vec3(moved.x, 0, moved.z)), glm::normalize(Vec3(left.x, 0, left.z))), 0.99f);
  Vec3 toCentre = glm::normalize(Vec3(0, gm->aimHeight, 0) - t.position());
  EXPECT_NEAR(glm::dot(t.forward(), toCentre), 1.f, 1e-4f);
  // The radius is measured flat, without the height, so the ship may fly at whatever altitude it
  // likes.
  EXPECT_NEAR(std::hypot(t.position().x, t.position().z), gm->hoverRadius, 1e-3f);
}

TEST_F(BattleTest, GreenScreenHidesTheGroundAndPaintsTheSky) {
  gm->SetEnableGreenScreen(true);
  auto* cam = CameraManager::instance->main.Get();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->backgroundColor, engine::Color(0, 1, 0, 1));
  auto* ground = engine::GameObject::Find("PF Base Scene/Ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_FALSE(ground->GetComponent<engine::MeshRenderer>()->IsEnabled());
  gm->SetEnableGreenScreen(false);  // the ground returns, the sky stays green
  EXPECT_TRUE(ground->GetComponent<engine::MeshRenderer>()->IsEnabled());
  EXPECT_EQ(cam->backgroundColor, engine::Color(0, 1, 0, 1));
  EXPECT_FALSE(gm->EnableGreenScreen());
}

// ---- Time, camera and haptics ----------------------------------------------------------

TEST_F(BattleTest, BulletTimeFollowsItsCurveOverRealSecondsAndEndsAtNormalSpeed) {
  TimeManager* tm = TimeManager::instance.Get();
  tm->bulletTimeInterval = 2;
  tm->bulletTimeCurve = engine::Curve::Linear(0, 0.1f, 1, 0.4f);  // never reaches 1 by itself
  auto* ppv = tm->ppvBulletTime.Get();
  ASSERT_NE(ppv, nullptr);
  tm->StartBulletTime();
  game.Step(60);  // one real second
  // Half of the 2 s has passed, so the curve is half way from 0.1 to 0.4, at 0.25. The effect's
  // weight is the rest up to 1, which gives 0.75.
  EXPECT_NEAR(engine::Time::timeScale, 0.25f, 0.01f);
  EXPECT_NEAR(ppv->weight, 0.75f, 0.01f);
  tm->StartBulletTime();  // a restart goes back to the curve's beginning
  game.Step(1);
  EXPECT_NEAR(engine::Time::timeScale, 0.1f, 0.01f);
  // With the single step above that makes 121 frames, just over the 2 s interval. The curve ends
  // at 0.4, so normal speed has to be set explicitly at the end.
  game.Step(120);
  EXPECT_EQ(engine::Time::timeScale, 1.f);
  EXPECT_EQ(ppv->weight, 0.f);
  EXPECT_FALSE(tm->inBulletTime);
}

TEST_F(BattleTest, CameraSwitchesByName) {
  CameraManager* cm = CameraManager::instance.Get();
  ASSERT_EQ(cm->vcams.size(), 1u);
  engine::VirtualCamera* cam = cm->vcams[0].cam.Get();
  ASSERT_EQ(cm->curVCam.Get(), cam);
  EXPECT_TRUE(cam->gameObject().IsActiveSelf());
  cm->SetCurVCamName("Nowhere");  // only the stored name changes
  EXPECT_EQ(cm->CurVCamName(), "Nowhere");
  EXPECT_TRUE(cam->gameObject().IsActiveSelf());
  struct Watch : engine::Component {
    int enables = 0;
    void OnEnable() override { ++enables; }
  };
  auto* watch = cam->gameObject().AddComponent<Watch>();
  cm->SetCurVCamName("Patrol");  // switching to the active camera turns it off and on
  // One enable comes from adding the component to an active object, the other from the switch
  // turning the camera off and on.
  EXPECT_EQ(watch->enables, 2);
  EXPECT_TRUE(cam->gameObject().IsActiveSelf());
}

TEST_F(BattleTest, HapticsPlayOnlyWhenSwitchedOn) {
  HapticCenter* h = HapticCenter::Instance();
  EXPECT_EQ(HapticCenter::Instance(), h);
  gm->SetHasHaptic(false);
  // The counter is shared by the whole program, so differences are compared and not totals.
  int before = engine::services::Haptics::playedCount;
  for (int p = 0; p <= 9; ++p) h->Trigger(p);
  EXPECT_EQ(engine::services::Haptics::playedCount, before);
  gm->SetHasHaptic(true);
  h->Trigger(4);
  h->Trigger(9);  // "none" plays nothing
  EXPECT_EQ(engine::services::Haptics::playedCount, before + 1);
}

TEST_F(BattleTest, SecondPressWithoutReleaseLeavesNoEffectOrLoopBehind) {
  Slot0("Twin Gun");
  gm->SetIsFiring(true);
  engine::Ref<FXWeaponFiring> firstL = gm->firingFX_L, firstR = gm->firingFX_R;
  engine::Ref<AudioUnit> firstLoop = gm->auFiringLoop;
  ASSERT_TRUE(firstL && firstR && firstLoop);
  // Pressing again replaces the effects and the loop instead of adding to them. The old ones have
  // to be let go first, or nothing would refer to them at the release.
  gm->SetIsFiring(true);  // a second finger, say
  game.Step(1);
  EXPECT_FALSE(firstL);
  EXPECT_FALSE(firstR);
  // The service may hand the released player out again at once, so the old reference may also be
  // the new loop's player.
  EXPECT_TRUE(!firstLoop || firstLoop->IsFadingOut() || !firstLoop->IsPlaying() ||
              firstLoop.Get() == gm->auFiringLoop.Get());
  EXPECT_TRUE(gm->firingFX_L && gm->firingFX_R);
  EXPECT_EQ(engine::FindObjectsOfType<FXWeaponFiring>().size(), 2u);
}

TEST_F(BattleTest, ZeroReloadTimeRefillsAtOnce) {
  WeaponData& w = Slot0("Cannon", [](WeaponData& x) {
    x.ammoPerClip = 2;
    x.reloadTime = 0;  // what a full shoot-speed buff leaves
  });
  gm->Fire();
  gm->Fire();
  // No frame has been stepped, so the refill happens inside the shot that empties the clip. A
  // timer starting at 0 would otherwise have nothing to count down.
  EXPECT_EQ(gm->runtimeWeapons[0]->ammoCur, w.ammoPerClip);
  EXPECT_EQ(gm->runtimeWeapons[0]->reloadTimer, 0.f);
  EXPECT_FALSE(gm->IsFiring());  // still released until pressed again
  gm->SetIsFiring(true);
  EXPECT_TRUE(gm->IsFiring());
}

namespace {
// Players of the music groups that are sounding.
std::vector<AudioUnit*> MusicPlaying() {
  // Released players keep their last definition, so the definition alone does not show that a
  // track is sounding; the idle and playing states are asked as well.
  std::vector<AudioUnit*> out;
  for (const auto& u : AudioCenter::Instance()->AudioUnits())
    if (u && !u->IsIdle() && u->IsPlaying() && u->AudioData() &&
        (u->AudioData()->mixerGroup == AudioData::MixerGroup::Music ||
         u->AudioData()->mixerGroup == AudioData::MixerGroup::OverlayMusic))
      out.push_back(u.Get());
  return out;
}

// Walks the whole document, since the key can sit at any depth. Values that are not strings, such
// as null, are not collected, and the set drops repeats.
void CollectStrings(const nlohmann::json& j, const std::string& key, std::set<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == key && it->is_string()) out.insert(it->get<std::string>());
      CollectStrings(*it, key, out);
    }
  } else if (j.is_array()) {
    for (const auto& x : j) CollectStrings(x, key, out);
  }
}
}  // namespace

TEST_F(BattleTest, StageLoadsLeaveOneMusicPlayer) {
  for (int i = 0; i < 2; ++i) {
    game.LoadScene("SC Battle Fixture");
    // Two seconds give an outgoing track time to end, so that what still sounds is what the new
    // scene asked for.
    game.StepSeconds(2);
  }
  auto playing = MusicPlaying();
  ASSERT_EQ(playing.size(), 1u);
  AudioData* battle = playing[0]->AudioData();
  game.LoadScene("SC Boss Fixture");  // the boss track takes over
  game.StepSeconds(2);
  playing = MusicPlaying();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_NE(playing[0]->AudioData(), battle);
  EXPECT_EQ(playing[0]->AudioData(), GameManager::instance->audioBGM);
}

TEST_F(BattleTest, AFiringLoopEndsWithItsBattle) {
  // A clip of 1000 does not run empty within the test; an empty clip would end the loop by itself.
  WeaponData& w = Slot0("Minigun", [](WeaponData& x) { x.ammoPerClip = 1000; });
  ASSERT_NE(w.audioFireLoop, nullptr);
  gm->SetIsFiring(true);
  engine::Ref<AudioUnit> loop = gm->auFiringLoop;
  ASSERT_TRUE(loop && loop->IsPlaying());
  game.Step(10);
  // Won with fire held: the win clears the trigger but leaves the loop to the controller.
  gm->SetEnemyKillCount(gm->EnemyCount());
  gm->SetVehicleDestroyCount(gm->VehicleCount());
  ASSERT_TRUE(gm->IsWon());
  game.Step(10);
  ASSERT_TRUE(loop->IsPlaying()) << "the win itself leaves the loop to the release or the controller";
  game.LoadScene("SC Battle Fixture");
  game.StepSeconds(1);
  // The whole pool is searched instead of following the old reference, since a player that was let
  // go may by now carry another sound.
  int loops = 0;
  for (const auto& u : AudioCenter::Instance()->AudioUnits())
    if (u && !u->IsIdle() && u->IsPlaying() && u->AudioData() && u->AudioData()->loop &&
        u->AudioData()->mixerGroup == AudioData::MixerGroup::SoundFX)
      ++loops;
  EXPECT_EQ(loops, 0) << "a firing loop sounds on in the next scene";
  EXPECT_TRUE(engine::FindObjectsOfType<FXWeaponFiring>().empty());
}

TEST_F(BattleTest, NeitherBulletTimeNorAPauseOutlivesItsScene) {
  struct Case {
    const char* what;
    std::function<void()> stop;
  };
  // The lambdas look the managers up when they are called, because each scene load brings new
  // ones.
  const Case cases[] = {
      {"bullet time", [&] { TimeManager::instance->StartBulletTime(); }},
      {"pause", [&] { GameManager::instance->SetIsGamePaused(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stop();
    game.Step(20);
    // Makes sure the clock really was slowed or stopped before the scene change; without it the
    // final check could pass with nothing to undo.
    ASSERT_LT(engine::Time::timeScale, 0.5f);
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
  }
}

TEST_F(BattleTest, ReleasingFireHeldIntoTheResultEndsTheLoop) {
  Slot0("Minigun", [](WeaponData& x) { x.ammoPerClip = 1000; });
  // Goes through the scripted pointer and not SetIsFiring, because the release has to travel the
  // input path while the game is already over.
  game.input().Press();
  game.Step(5);
  engine::Ref<AudioUnit> loop = gm->auFiringLoop;
  ASSERT_TRUE(loop && loop->IsPlaying());
  gm->SetEnemyKillCount(gm->EnemyCount());
  gm->SetVehicleDestroyCount(gm->VehicleCount());
  ASSERT_TRUE(gm->IsGameOver());
  game.Step(5);
  game.input().Release();
  game.StepSeconds(0.5);
  EXPECT_FALSE(gm->auFiringLoop);
  // Besides ending or fading, the player may already have been given another definition, which
  // also means that the loop is over.
  EXPECT_TRUE(!loop || !loop->IsPlaying() || loop->IsFadingOut() ||
              loop->AudioData() != gm->weapons[0].data->audioFireLoop);
}

// The controller plays these without a position: in 3-D they would sound from the
// world origin, faint at the orbit's distance.
TEST_F(BattleTest, EverySoundTheControllerPlaysWithoutAPositionIsFlat) {
  std::set<std::string> names;
  auto* content = game.world().runtime().GetSystem<engine::content::ContentSystem>();
  for (engine::Asset* a : content->AssetsOfType(typeid(WeaponData))) {
    auto* w = dynamic_cast<WeaponData*>(a);
    ASSERT_NE(w, nullptr);
    // A weapon may lack some of its sounds, so null entries are skipped. The names go into a set,
    // and a sound shared by several weapons is checked once.
    for (AudioData* d : {w->audioFire, w->audioFireStart, w->audioFireLoop, w->audioFireEnd})
      if (d) names.insert(d->name);
  }
  const std::string scenes = std::string(PATROLLER_SOURCE_DIR) + "/content/scenes";
  for (const auto& f : std::filesystem::directory_iterator(scenes)) {
    std::ifstream in(f.path());
    CollectStrings(nlohmann::json::parse(in), "audioBGM", names);
  }
  // The prefab's own object is inspected and no copy is spawned. The search includes inactive
  // children.
  engine::GameObject* ship = engine::Resources::Load("PF Patroller").prototype();
  ASSERT_NE(ship, nullptr);
  Patroller* p = ship->GetComponentInChildren<Patroller>(true);
  ASSERT_TRUE(p && p->audioBulletFlyby);
  names.insert(p->audioBulletFlyby->name);
  // Guards against a collection that finds nothing: with an empty set the loop below would pass
  // without checking a sound.
  EXPECT_GT(names.size(), 20u);
  for (const std::string& n : names) {
    AudioData* d = engine::Resources::LoadAsset<AudioData>(n);
    ASSERT_NE(d, nullptr) << n;
    EXPECT_EQ(d->spatialBlend, 0.f) << n;
  }
}

TEST_F(BattleTest, TheReticleRingsThePointerOnlyWhileFireIsHeld) {
  Slot0("Minigun");
  engine::GameObject* g = engine::GameObject::Create("Aim Reticle");
  auto* line = g->AddComponent<engine::LineRenderer>();
  auto* reticle = g->AddComponent<AimReticle>();
  reticle->distance = 10;
  reticle->screenSize = 0.03f;
  game.Step(1);
  EXPECT_FALSE(line->IsEnabled()) << "nothing held, nothing shown";

  gm->SetAimScreenPoint({120, 700});
  gm->SetIsFiring(true);
  game.Step(1);
  ASSERT_TRUE(line->IsEnabled());
  engine::Camera* cam = engine::Camera::main();
  const engine::Ray ray = cam->ScreenPointToRay({120, 700});
  Vec3 centre(0);
  // The points are spread evenly round the ring, so their average is its centre.
  for (const Vec3& p : line->positions) centre += p / float(line->positions.size());
  EXPECT_LT(glm::distance(centre, ray.origin + ray.direction * 10.f), 0.01f) << "under the pointer, 10 m out";
  // A ring of a steady share of the screen: 3 % of its height across the radius.
  const Vec3 edge = cam->WorldToScreenPoint(line->positions[0]);
  const Vec3 mid = cam->WorldToScreenPoint(centre);
  // Both points are compared in pixels: the radius should be 3 % of the screen's height, give or
  // take 1.5 pixels.
  EXPECT_NEAR(glm::length(engine::Vec2(edge) - engine::Vec2(mid)), 0.03f * engine::Screen::height, 1.5f);

  gm->SetIsFiring(false);
  game.Step(1);
  EXPECT_FALSE(line->IsEnabled());
}

TEST_F(BattleTest, ALossOfHitPointsFlashesTheEdgesRedAndFadesInRealTime) {
  engine::GameObject* g = engine::GameObject::Create("Hit Look");
  auto* volume = g->AddComponent<engine::PostProcessVolume>();
  auto* flash = g->AddComponent<HitVignette>();
  flash->volume = volume;
  flash->duration = 0.5f;
  // The component starts on this frame, before the hit points change, so the weight of 0 is its
  // resting state and the loss below is seen as a change.
  game.Step(1);
  EXPECT_EQ(volume->weight, 0);
  PlayerManager::SetCurrentHP(PlayerManager::currentHP() - 5);
  game.Step(1);
  // One frame into the half second the weight is (1 - 1/30)^2, about 0.93.
  EXPECT_GT(volume->weight, 0.9f);
  TimeManager::instance->StartBulletTime();  // slowed game time does not hold the flash
  // With the frame already stepped, just over half of the duration has gone in real time; on
  // slowed time the weight would still be far above 0.25.
  game.StepSeconds(0.25);
  EXPECT_NEAR(volume->weight, 0.25f, 0.06f) << "half way: (1/2)^2";
  // In total more than the 0.5 s has passed, so the weight must stop at exactly 0. The square of a
  // negative rest would make it rise again.
  game.StepSeconds(0.3);
  EXPECT_EQ(volume->weight, 0);
  PlayerManager::SetCurrentHP(PlayerManager::currentHP() + 5);  // a gain is no hit
  game.Step(1);
  EXPECT_EQ(volume->weight, 0);
}

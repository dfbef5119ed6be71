/*
 * Checks the battle data rules in two settings: the content folder installed into a test world,
 * and data built by hand with no files. The content tests create no manager themselves and reach
 * it through the static DataManager calls, while the hand-made fixture adds one first, so those
 * same calls must find it. The buff tests need no world, since they pass plain structs to static
 * BuffData functions and compare the results with worked numbers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "app/register.h"
#include "battle/data_manager.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/testing/world.h"

using namespace patroller;

namespace {

struct WithContent : ::testing::Test {
  // Members are destroyed in reverse order, so the registry outlasts the world that was filled
  // with its help.
  engine::Registry registry;
  engine::testing::World world;
  WithContent() {
    // Loading the content folder needs every type it names.
    RegisterGame(registry);
    engine::content::InstallContent(world.runtime(), engine::content::DefaultContentRoot(), registry);
  }
};

// A hand-made global data on a DataManager of its own, no content files.
struct InCode : ::testing::Test {
  engine::testing::World world;
  GlobalData global;
  WeaponData cannon, coinGun, pieceGun;
  InCode() {
    cannon.name = "Cannon";
    coinGun.name = "Laser";
    pieceGun.name = "Railgun";
    // Each list gets one weapon with a name of its own, so a match can come from one list only.
    // The lists hold addresses of fixture members, not copies.
    global.initialWeapons = {&cannon};
    global.coinWeapons = {&coinGun};
    global.debrisWeapons = {&pieceGun};
    engine::GameObject::Create("SYS Data Manager")->AddComponent<DataManager>()->globalData = &global;
  }
};

TEST_F(WithContent, InstanceIsMadeOnceAndOutlivesSceneLoads) {
  DataManager& first = DataManager::Instance();
  engine::Ref<DataManager> held(&first);
  ASSERT_NE(first.globalData, nullptr);
  EXPECT_EQ(first.globalData->name, "Global Data");
  EXPECT_NE(first.prefabCategory, nullptr);
  world.runtime().ResetActiveScene("Another Scene");
  world.Step();
  // Checked before the addresses are compared, because a manager destroyed and made again could
  // land at the same address.
  ASSERT_TRUE(held);
  EXPECT_EQ(&DataManager::Instance(), &first);
  EXPECT_EQ(DataManager::GlobalData(), first.globalData);
}

// The data rules the code relies on without checking them at run time.
TEST_F(WithContent, ShippedDataKeepsItsPromises) {
  const GlobalData& g = *DataManager::GlobalData();
  EXPECT_GE(g.initialWeapons.size(), 3u);
  EXPECT_GE(g.coinWeapons.size(), 4u);
  EXPECT_GE(g.debrisWeapons.size(), 2u);
  // One set spans all three lists, so a weapon sold for coins may not also appear among the piece
  // weapons. Coin and piece lookups go by name, and a shared name would make both answer yes.
  std::set<std::string> names;
  for (auto* list : {&g.initialWeapons, &g.coinWeapons, &g.debrisWeapons})
    for (const WeaponData* w : *list) {
      // Fatal, since the lines below dereference the pointer.
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(names.insert(w->name).second) << "duplicate weapon " << w->name;
      EXPECT_FALSE(w->bulletPrefab.name().empty()) << w->name;
      EXPECT_GT(w->ammoPerClip, 0) << w->name;
      EXPECT_GT(w->fireInterval, 0) << w->name;
      EXPECT_GE(w->bulletPerShot, 1) << w->name;
      EXPECT_TRUE(w->audioFire && w->audioFireEnd) << w->name;
    }
  for (const WeaponData* w : g.coinWeapons) EXPECT_GT(w->price, 0) << w->name;
  for (const WeaponData* w : g.debrisWeapons) EXPECT_GT(w->unlockPiece, 0) << w->name;

  ASSERT_GE(g.buffs.size(), 4u);
  // The flags gather over all buffs, and one buff may set several. The list passes when each
  // effect is offered at least once.
  bool damage = false, large = false, twin = false, speed = false, material = false;
  for (const BuffData* b : g.buffs) {
    EXPECT_EQ(b->name.find(','), std::string::npos) << b->name;
    damage |= b->addDamage > 0, large |= b->largeBullet, twin |= b->doubleShooter, speed |= b->addShootSpeed > 0;
    material |= b->bulletMaterial != nullptr;
  }
  EXPECT_TRUE(damage && large && twin && speed && material);

  ASSERT_GE(g.Levels.size(), 3u);
  // Declared outside the level loop, so a stage name must be unique across all levels, not just
  // within its own.
  std::set<std::string> stageNames;
  for (const LevelData& level : g.Levels) {
    EXPECT_GE(level.Stages.size(), 5u);
    bool combat = false, boss = false;
    for (const StageData& s : level.Stages) {
      EXPECT_TRUE(stageNames.insert(s.name).second) << "duplicate stage " << s.name;
      combat |= s.NotRewardState();
      boss |= s.Type == StageData::StageType::boss;
      if (s.NotRewardState()) {
        // With position 0, rfind can match only at the very start, so this is a prefix test: "SC
        // Fortress 2" gives 0, while "Old SC Fortress" gives npos.
        EXPECT_EQ(s.scene.rfind("SC ", 0), 0u) << s.name;
      }
      if (s.Type == StageData::StageType::boss) {
        EXPECT_EQ(s.scene.rfind("SC Fortress", 0), 0u) << s.name;  // the fortress, or a harder one
      }
    }
    EXPECT_TRUE(combat && boss);
  }
}

TEST(DataManager, WithoutItsTemplateFailsInOneClearError) {
  engine::testing::World world;
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto root = std::filesystem::temp_directory_path() / ("no-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "templates");
  engine::content::InstallContent(world.runtime(), root.string());
  try {
    DataManager::Instance();
    // Not fatal, so the folder is still removed below.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("SYS Data Manager"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(root);
}

TEST_F(InCode, AwakenedManagerIsTheInstance) { EXPECT_EQ(DataManager::GlobalData(), &global); }

TEST_F(InCode, StageCopiesMatchTheirAssetByName) {
  // The copies have addresses other than those in the lists, so only a comparison by name can
  // match them.
  WeaponData copy = coinGun, pieceCopy = pieceGun, other;
  other.name = "laser";  // ordinal: case counts
  EXPECT_TRUE(copy.IsCoinWeapon());
  EXPECT_FALSE(copy.IsPieceWeapon());
  EXPECT_TRUE(pieceCopy.IsPieceWeapon());
  EXPECT_FALSE(pieceCopy.IsCoinWeapon());
  EXPECT_FALSE(other.IsCoinWeapon());
  EXPECT_FALSE(cannon.IsCoinWeapon() || cannon.IsPieceWeapon());
}

TEST(BuffData, BulletBuffsCompoundInHeldOrder) {
  BuffData half, quarter, large, negative, none;
  half.addDamage = 0.5f;
  quarter.addDamage = 0.25f;
  large.largeBullet = true;
  negative.addDamage = -0.5f;  // only raises above 0 count
  struct Case {
    int damage;
    std::vector<BuffData*> buffs;
    // Each share is taken from the running total, not the base: two halves turn 10 into 22, where
    // shares of the base would give 20. Null entries are skipped.
    int expected;
  } cases[] = {
      {10, {&half}, 15},
      {10, {&half, &half}, 22},  // 15 + trunc(7.5)
      {10, {&quarter, &half}, 18},  // 12 + trunc(6)
      {10, {&half, &quarter}, 18},  // 15 + trunc(3.75)
      {3, {&half}, 4},
      {10, {&negative, &large, &none, nullptr}, 10},
      {10, {}, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(BuffData::BuffedDamage(c.damage, c.buffs), c.expected) << c.damage;

  EXPECT_FLOAT_EQ(BuffData::BuffedBreakRadius(2, {&large}), 3);
  // Each large buff multiplies the radius by 1.5, so 2 becomes 3 and then 4.5; the damage buff
  // between them changes nothing.
  EXPECT_FLOAT_EQ(BuffData::BuffedBreakRadius(2, {&large, &half, &large}), 4.5f);
  EXPECT_FLOAT_EQ(BuffData::BuffedBreakRadius(2, {&half}), 2);
}

TEST(BuffData, WeaponBuffsChangeOnlyTheStageCopy) {
  WeaponData asset;
  asset.name = "Minigun";
  asset.reloadTime = 2;
  asset.fireInterval = 0.1f;
  BuffData fast, twin, slowDown;
  fast.addShootSpeed = 0.3f;
  twin.doubleShooter = true;
  slowDown.addShootSpeed = -1;  // ignored: only values above 0 act

  WeaponData copy = asset;
  BuffData::ApplyToWeapon(copy, {&fast, &twin, &fast, &slowDown});
  EXPECT_TRUE(copy.doubleShooter);
  // Each fast buff cuts what is left by 30 percent: 2 becomes 1.4, then 0.98. Adding the two up
  // first would give 0.8. The tolerance covers float rounding.
  EXPECT_NEAR(copy.reloadTime, 2 * 0.7f * 0.7f, 1e-6);
  EXPECT_NEAR(copy.fireInterval, 0.1f * 0.7f * 0.7f, 1e-6);
  EXPECT_EQ(copy.name, "Minigun");
  EXPECT_FALSE(asset.doubleShooter);
  EXPECT_FLOAT_EQ(asset.reloadTime, 2);
}

TEST(WeaponData, UnsetBulletsPerShotIsOne) { EXPECT_EQ(WeaponData{}.bulletPerShot, 1); }

}  // namespace

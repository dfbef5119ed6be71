// The level flow over the shipped global data: what a real run walks through.
#include <gtest/gtest.h>

#include <filesystem>

#include <set>

#include "app/register.h"
#include "battle/data_manager.h"
#include "engine/content/content_system.h"
#include "engine/store/store.h"
#include "engine/testing/world.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"

using namespace patroller;

namespace {

// The store is a member with an initializer, so it already exists when the constructor body makes
// it the current one.
struct Shipped : ::testing::Test {
  engine::Registry registry;
  engine::testing::World world;
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory();
  Shipped() {
    RegisterGame(registry);
    engine::content::InstallContent(world.runtime(), engine::content::DefaultContentRoot(), registry);
    engine::Store::SetCurrent(store.get());
    LevelManager::Reset();
    LevelManager::Init();
  }
  // The current store is a raw pointer, so it is cleared here, before the members, and with them
  // the store, are destroyed.
  ~Shipped() override {
    LevelManager::Reset();
    engine::Store::SetCurrent(nullptr);
  }
};

TEST_F(Shipped, EveryListPlaysThroughToEndlessPlay) {
  // Every combat stage names a scene that ships.
  auto ships = [](const std::string& scene) {
    return std::filesystem::exists(std::string(PATROLLER_SOURCE_DIR) + "/content/scenes/" + scene + ".json");
  };
  for (auto* list : {&LevelManager::aTestLevels(), &LevelManager::bTestLevels(), &LevelManager::cTestLevels()}) {
    for (const LevelData& level : *list) {
      int rewards = 0;
      for (const StageData& s : level.Stages) {
        if (s.NotRewardState()) {
          EXPECT_TRUE(ships(s.scene)) << s.name << " " << s.scene;
        } else {
          // Reward stages are only counted; no scene is looked up for them.
          ++rewards;
        }
      }
      // Each level of this list has exactly one reward, placed second to last, before a closing
      // boss. The size assertion comes first because size() - 2 is unsigned and would wrap on a
      // shorter level.
      if (list == &LevelManager::bTestLevels()) {
        EXPECT_EQ(rewards, 1);
        ASSERT_GE(level.Stages.size(), 2u);
        EXPECT_FALSE(level.Stages[level.Stages.size() - 2].NotRewardState());
        EXPECT_EQ(level.Stages.back().Type, StageData::StageType::boss);
      }
      if (list == &LevelManager::cTestLevels()) {
        EXPECT_EQ(rewards, 0);
      }
    }
  }

  // Empties the profile so that the walk starts from the first stage.
  store->DeleteAll();
  size_t stages = 0;
  for (const LevelData& l : *LevelManager::Levels()) stages += l.Stages.size();
  // Starts at 1 because the opening stage is current before any call to NextStage. With levels of
  // 3 and 2 stages, four successful calls bring the count to 5, and the fifth call returns false.
  size_t played = 1;
  while (LevelManager::NextStage()) ++played;
  EXPECT_EQ(played, stages);
  EXPECT_TRUE(LevelManager::IsEndless());
  // In endless play the level index rests one past the last level, so it equals the number of
  // levels.
  EXPECT_EQ(LevelManager::currentLevelIndex(), static_cast<int>(LevelManager::Levels()->size()));
  EXPECT_LE(LevelManager::AllStages().size(), stages);
}

TEST_F(Shipped, AFreshProfileHoldsTheInitialWeapons) {
  std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  const GlobalData& g = *DataManager::GlobalData();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loadout[i], g.initialWeapons[i]);
    EXPECT_EQ(loadout[i]->CurrentLevel(), 1);
  }
  // With nothing unlocked yet, the weapon to obtain next is the first entry of each list.
  EXPECT_EQ(WeaponManager::GetCurrentCoinWeapon(), g.coinWeapons[0]);
  EXPECT_EQ(WeaponManager::GetCurrentPieceWeapon(), g.debrisWeapons[0]);
  EXPECT_EQ(WeaponManager::GetWeapon("Railgun"), g.debrisWeapons[0]);
}

}  // namespace

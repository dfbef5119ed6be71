/*
 * Provides short builders for stages and a fixture with a complete small catalogue of weapons and
 * buffs. The global data points at the fixture's own members, and the data manager points at that
 * global data, so a test can edit any of them in place and code reading through the manager sees
 * the change. SetLevels and SetPosition then arrange the level lists and the stored progress.
 */
#pragma once
// A small world for the profile and level tests: an in-memory store, a global data asset
// built in code, and the static managers back at their app-start state.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "battle/data_manager.h"
#include "engine/core/game_object.h"
#include "engine/store/store.h"
#include "engine/testing/world.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"

namespace patroller::testing {

// With no scene given, one is derived from the name: Normal("X") gets the scene "SC X". The type
// stays at StageData's default.
inline StageData Normal(const std::string& name, const std::string& scene = "") {
  StageData s;
  s.name = name;
  s.scene = scene.empty() ? "SC " + name : scene;
  return s;
}
// Leaves the scene unset, unlike the other two builders.
inline StageData Reward(const std::string& name) {
  StageData s;
  s.Type = StageData::StageType::reward;
  s.name = name;
  return s;
}
// Built on Normal, so a boss stage also gets its scene from its name.
inline StageData Boss(const std::string& name) {
  StageData s = Normal(name);
  s.Type = StageData::StageType::boss;
  return s;
}

struct Profile : ::testing::Test {
  engine::testing::World world;
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory();
  GlobalData global;
  // initial, coin and piece weapons, in catalogue order
  WeaponData i0, i1, i2, coinA, coinB, coinC, pieceP, pieceQ;
  BuffData damage, large, fast;

  Profile() {
    engine::Store::SetCurrent(store.get());
    auto name = [](WeaponData& w, const char* n) { w.name = n; };
    name(i0, "I0"), name(i1, "I1"), name(i2, "I2"), name(coinA, "A"), name(coinB, "B"), name(coinC, "C");
    name(pieceP, "P"), name(pieceQ, "Q");
    damage.name = "Damage";
    large.name = "Large";
    fast.name = "Fast";
    global.initialWeapons = {&i0, &i1, &i2};
    global.coinWeapons = {&coinA, &coinB, &coinC};
    global.debrisWeapons = {&pieceP, &pieceQ};
    global.buffs = {&damage, &large, &fast};
    // Only the address is handed over, so later changes to global need no second call.
    engine::GameObject::Create("SYS Data Manager")->AddComponent<DataManager>()->globalData = &global;
    LevelManager::Reset();
    PlayerManager::isLoadBonusBoss = false;
  }
  ~Profile() override {
    // The store member is destroyed after this body, so the raw current pointer must be cleared
    // first.
    LevelManager::Reset();
    engine::Store::SetCurrent(nullptr);
  }

  // Each inner list becomes one level. The manager is reset and initialized again after the lists
  // are replaced, so that it does not go on with state from the old ones.
  void SetLevels(std::initializer_list<std::initializer_list<StageData>> levels) {
    global.Levels.clear();
    for (auto& l : levels) global.Levels.emplace_back(std::vector<StageData>(l));
    LevelManager::Reset();
    LevelManager::Init();
  }
  // Writes the stored position directly, with no range check, so a test can also set one outside
  // the lists.
  void SetPosition(int level, int stage) {
    store->SetInt("currentLevelId", level);
    store->SetInt("currentStageId", stage);
  }
};

}  // namespace patroller::testing

// The bot's choices on the shipped start scene, made through the scripted pointer: to the
// weapon list when a stronger weapon is owned or affordable, straight to play otherwise;
// a paused battle resumed through its button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/autoplay_menus.h"
#include "battle/weapon_data.h"
#include "engine/input/scripted_input.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "testing/game_world.h"
#include "ui/ui_game.h"

using namespace patroller;

namespace {
std::vector<std::string> Loadout() {
  std::vector<std::string> names;
  for (WeaponData* w : PlayerManager::CurrentWeapons()) names.push_back(w ? w->name : "");
  return names;
}
}  // namespace

TEST(BotMenus, TheStartSceneEquipsAStrongerWeaponOwnedOrAffordableBeforePlay) {
  struct Case {
    const char* what;
    const char* owned;  // unlocked before the scene opens, or null
    int coins;
    std::vector<std::string> loadout;  // after the bot pressed play
    int coinsAfter;
  };
  // The slower of the two one-star guns makes way; a weapon the coins do not reach stays.
  const Case cases[] = {
      {"nothing better", nullptr, 700, {"Cannon", "Minigun", "Twin Gun"}, 700},
      {"owns a stronger one", "Laser", 0, {"Laser", "Minigun", "Twin Gun"}, 0},
      {"buys a stronger one", nullptr, 1000, {"Burst Rifle", "Minigun", "Twin Gun"}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    patroller::testing::GameWorld game(std::string(PATROLLER_SOURCE_DIR) + "/content", 5);
    LevelManager::Init();
    PlayerManager::SetCoin(c.coins);
    if (c.owned) WeaponManager::UnlockWeapon(WeaponManager::GetWeapon(c.owned));
    ASSERT_EQ(Loadout(), (std::vector<std::string>{"Cannon", "Minigun", "Twin Gun"}));
    game.LoadScene("SC Start");
    game.Step(3);
    app::MenuPlayer bot(&game.input(), 5);
    for (int frame = 0; frame < 60 * 20 && !bot.Presses().count("Menu Page/Play"); ++frame) {
      bot.Drive();
      game.Step(1);
    }
    ASSERT_EQ(bot.Presses().count("Menu Page/Play"), 1u);
    EXPECT_EQ(Loadout(), c.loadout);
    EXPECT_EQ(PlayerManager::coin(), c.coinsAfter);
    const bool changed = c.loadout.front() != "Cannon";
    EXPECT_EQ(bot.Presses().count("Menu Page/Weapons"), changed ? 1u : 0u);
    EXPECT_EQ(bot.Presses().count("Weapon List/Equip"), changed ? 1u : 0u);
    EXPECT_EQ(bot.Presses().count("Weapon List/Close"), changed ? 1u : 0u);
  }
}

TEST(BotMenus, APausedBattleIsResumedThroughItsButton) {
  patroller::testing::GameWorld game(std::string(PATROLLER_SOURCE_DIR) + "/testing/content", 5);
  game.LoadScene("SC Battle Fixture");
  game.Step(2);
  engine::Runtime& rt = game.world().runtime();
  rt.AddSystem(std::make_unique<app::AutoplayBot>(&game.input(), 1));
  game.Step(30);
  ASSERT_NE(UIGame::instance.Get(), nullptr);
  UIGame::instance->OnPause();  // as when the window loses focus
  ASSERT_TRUE(UIGame::instance->IsGamePaused());
  for (int frame = 0; frame < 300 && UIGame::instance->IsGamePaused(); ++frame) game.Step(1);
  EXPECT_FALSE(UIGame::instance->IsGamePaused());
  EXPECT_EQ(game.world().logs().Count("Bot: pressed Pause Page/Panel/Resume"), 1u);
}

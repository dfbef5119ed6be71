// The settings page of the shipped start scene, pressed through the scripted pointer.
#include <gtest/gtest.h>

#include <cstring>

#include "ads/local_ad_manager.h"
#include "audio/audio_center.h"
#include "battle/data_manager.h"
#include "battle/global_data.h"
#include "battle/stage_data.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/services/mediation.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "testing/game_world.h"
#include "ui/player_options.h"
#include "ui/service_views.h"
#include "ui/ui_button.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"
#include "ui/ui_player_options.h"

using namespace patroller;
using engine::services::AdFormat;
using engine::services::Mediation;

namespace {
// The object drawn under `suffix` (its interface path ends so), or null.
engine::ui::UiNode Find(const std::string& suffix) {
  // The first match in the order of the nodes wins, so a suffix should be long enough to fit one
  // object.
  for (const engine::ui::UiNode& n : engine::ui::UiSystem::Get()->Nodes()) {
    const std::string path = engine::ui::UiPath(*n.object);
    // The size test comes first, since a path shorter than the suffix would make the subtraction
    // wrap around.
    if (n.rect && path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return n;
  }
  return {};
}

// Each test starts on a freshly loaded start scene. The world is the first member, so it exists
// before the constructor body reads the global data and is still there when the destructor writes
// debugMode back.
struct SettingsPage : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/content"};
  bool savedDebug = false;

  SettingsPage() {
    savedDebug = DataManager::GlobalData()->debugMode;
    LevelManager::Init();
    game.LoadScene("SC Start");
    game.Step(3);
  }
  ~SettingsPage() override { DataManager::GlobalData()->debugMode = savedDebug; }

  // Looked up on each call, because loading a scene replaces the instance; a reference kept across
  // a reload would point at the old one.
  UIGame& Ui() { return *UIGame::instance.Get(); }
  void OpenSettings() {
    Ui().pageOptions->In();
    Ui().OnShowOptions();
    game.Step(30);  // faded in
  }
  // Presses what a player sees at that path; false when it is not on screen.
  bool Tap(const std::string& suffix) {
    // A control that is not drawn cannot be pressed, so a false result also tells a test that the
    // player would not see it.
    engine::ui::UiNode n = Find(suffix);
    if (!n.object) return false;
    engine::Vec2 c = n.rect->ScreenRect().Center();
    // The rectangle counts y from the bottom and the pointer from the top: on a screen 1000 high,
    // a centre at y 200 is clicked at 800.
    game.input().Click({c.x, static_cast<float>(engine::Screen::height) - c.y});
    game.Step(2);
    return true;
  }
};

// The scene is loaded again after the settings are stored, so that it starts up with them. The
// volume of 0.6 is neither silence nor full, which shows that the stored value is what comes back
// when the sound is switched on again.
TEST_F(SettingsPage, SoundSwitchOffSilencesAtOnceAndTheNextStartSceneShowsItOff) {
  PlayerManager::SetHasSound(true);
  PlayerOptions::SetMusicVolume(0.6f);
  game.LoadScene("SC Start");
  game.Step(3);
  OpenSettings();
  AudioCenter* ac = AudioCenter::Instance();
  ASSERT_NE(ac, nullptr);
  EXPECT_FLOAT_EQ(ac->MusicVolume(), 0.6f);  // on: the player's own volume, not full
  ASSERT_TRUE(Ui().soundSwitch->current());
  ASSERT_TRUE(Tap("Options Page/Panel/Sound/Switch"));
  EXPECT_FALSE(PlayerManager::hasSound());
  EXPECT_EQ(ac->MusicVolume(), 0.f);
  EXPECT_EQ(ac->SfxVolume(), 0.f);

  // A new scene has a new switch, so this checks that the state is read from the profile and not
  // left over.
  game.LoadScene("SC Start");
  game.Step(3);
  EXPECT_FALSE(Ui().soundSwitch->current());
  EXPECT_EQ(AudioCenter::Instance()->MusicVolume(), 0.f);
  // On again: the stored music volume comes back, the switch shows it.
  OpenSettings();
  ASSERT_TRUE(Tap("Options Page/Panel/Sound/Switch"));
  EXPECT_TRUE(PlayerManager::hasSound());
  EXPECT_FLOAT_EQ(AudioCenter::Instance()->MusicVolume(), 0.6f);
}

TEST_F(SettingsPage, OutsideDeveloperModeTheRemoteBossVariantShowsAndNoDeveloperControl) {
  // Set before the page opens, because the page is expected to choose its controls when it is
  // prepared.
  DataManager::GlobalData()->debugMode = false;
  OpenSettings();
  const int remote = LocalAdManager::Instance().LoadRemoteConfig().bonusboss;
  EXPECT_EQ(Ui().serverBonusText->GetText(), "bonusboss: " + std::to_string(remote));
  for (const char* path :
       {"Developer/Boss Variant/Dropdown", "Developer/Blood/Dropdown", "Developer/Stage/Dropdown",
        "Developer/Unlock All", "Developer/Ad Debugger", "Developer/Green Screen/Switch", "Developer/Blood/Label"})
    EXPECT_EQ(Find(path).object, nullptr) << path;
  // Find only proves that the list is not drawn; this proves that its object is inactive.
  EXPECT_FALSE(Ui().levelDropdown->gameObject().IsActiveInHierarchy());
  // Shows that the page really is open, without which the missing developer controls would prove
  // nothing.
  EXPECT_NE(Find("Options Page/Panel/Sound/Switch").object, nullptr);
}

TEST_F(SettingsPage, InDeveloperModeTheStageListOpensOnTheCurrentStageAndAJumpReloads) {
  DataManager::GlobalData()->debugMode = true;
  const auto& stages = LevelManager::AllStages();
  ASSERT_GT(stages.size(), 4u);
  // Any stage but the first will do here, so that a list left at its default of 0 would fail the
  // check for 3.
  LevelManager::SetCurrentStage(stages[3]->name, false);
  ASSERT_EQ(LevelManager::currentStage()->name, stages[3]->name);
  OpenSettings();
  engine::ui::Dropdown* levels = Ui().levelDropdown.Get();
  ASSERT_NE(Find("Developer/Stage/Dropdown").object, nullptr);
  EXPECT_EQ(levels->Options().size(), stages.size());
  EXPECT_EQ(levels->Value(), 3);
  EXPECT_EQ(Ui().serverBonusText->GetText(), "bonusboss: " + std::to_string(PlayerManager::bonusboss()));
  // Preparing the page again selects nothing and reloads nothing.
  UIGame* before = &Ui();
  // Filling the list and setting its value must not count as a choice by the player, which would
  // load the scene again.
  Ui().OnShowOptions();
  game.Step(3);
  EXPECT_EQ(UIGame::instance.Get(), before);

  // Pick entry 5 the way a player does: open the list, press the option.
  ASSERT_TRUE(Tap("Developer/Stage/Dropdown"));
  ASSERT_TRUE(levels->IsExpanded());
  ASSERT_TRUE(Tap("Dropdown List/Panel/Item 5"));
  // Gives the reload time to finish before the new instance is compared.
  game.Step(3);
  EXPECT_EQ(LevelManager::currentStage()->name, stages[5]->name);
  EXPECT_NE(UIGame::instance.Get(), before);  // the start scene was loaded again
}

// Tells the two cases apart by the instance of UIGame: the same pointer means no reload, another
// one means the scene was loaded again.
TEST_F(SettingsPage, TheSameBossVariantDoesNotReloadAnotherOneDoes) {
  DataManager::GlobalData()->debugMode = true;
  OpenSettings();
  UIGame* before = &Ui();
  PlayerManager::isLoadBonusBoss = true;
  Ui().bonusBossDropdown->SetValue(PlayerManager::bonusboss());
  // Called directly so that the handler certainly runs with the variant unchanged; the second half
  // relies on the drop-down's own binding.
  Ui().OnSelectBonusboss();
  game.Step(3);
  EXPECT_EQ(UIGame::instance.Get(), before);
  EXPECT_TRUE(PlayerManager::isLoadBonusBoss);

  // 0 becomes 2 and anything else becomes 0, so the new value differs from the current one
  // whatever that is.
  Ui().bonusBossDropdown->SetValue(PlayerManager::bonusboss() == 0 ? 2 : 0);  // its binding runs
  EXPECT_FALSE(PlayerManager::isLoadBonusBoss);  // the next scene start applies the variant again
  game.Step(3);
  EXPECT_NE(UIGame::instance.Get(), before);
}

// The sound is turned off, the language changed, and coins and stage moved off their starting
// values, so both what is kept and what is forgotten can be told from a default.
TEST_F(SettingsPage, ResetProgressAsksFirstThenKeepsTheSettingsAndForgetsTheRest) {
  PlayerManager::SetHasSound(false);
  PlayerOptions::SetLanguage("de");
  PlayerManager::SetCoin(500);
  LevelManager::SetCurrentStage(LevelManager::AllStages()[2]->name, false);
  OpenSettings();
  ASSERT_TRUE(Tap("Options Page/Panel/Reset Progress"));
  ASSERT_NE(Find("Reset Confirm/Card/No").object, nullptr);
  // Refusing must leave the coins alone and close the question, so the next lines have to ask
  // again before they can confirm.
  ASSERT_TRUE(Tap("Reset Confirm/Card/No"));
  EXPECT_EQ(PlayerManager::coin(), 500);
  ASSERT_TRUE(Tap("Options Page/Panel/Reset Progress"));
  ASSERT_TRUE(Tap("Reset Confirm/Card/Yes"));
  game.Step(3);
  EXPECT_EQ(PlayerManager::coin(), 0);
  EXPECT_EQ(LevelManager::currentStage()->name, LevelManager::AllStages()[0]->name);
  EXPECT_FALSE(PlayerManager::hasSound());
  EXPECT_EQ(PlayerOptions::Language(), "de");
  // Puts the language back so that the choice does not carry over.
  PlayerOptions::SetLanguage("en");
}

TEST_F(SettingsPage, TheLanguageChoiceRelabelsThePageAndPersists) {
  OpenSettings();
  engine::ui::UiNode title = Find("Options Page/Panel/Title");
  ASSERT_NE(title.graphic, nullptr);
  EXPECT_EQ(title.graphic->ShownText(), "SETTINGS");
  UIPlayerOptions* options = Ui().pageOptions->GetComponentInChildren<UIPlayerOptions>(true);
  ASSERT_NE(options, nullptr);
  // The index follows the order of the language list, in which 1 is expected to store "ru".
  options->languageDropdown->SetValue(1);  // Russian
  game.Step(2);
  EXPECT_EQ(PlayerOptions::Language(), "ru");
  // Looked up again instead of reusing title, so the check reads what is drawn now.
  EXPECT_EQ(Find("Options Page/Panel/Title").graphic->ShownText(), "НАСТРОЙКИ");
  // A label outside the settings page must change as well, without the scene being loaded again.
  EXPECT_EQ(Find("Menu Page/Play/Label").graphic->ShownText(), "ИГРАТЬ");
  options->languageDropdown->SetValue(0);
  game.Step(2);
  EXPECT_EQ(Find("Options Page/Panel/Title").graphic->ShownText(), "SETTINGS");
}

// The advertisement screen as a person works it: a rewarded one closed during its
// countdown pays nothing; an interstitial has no close button until it may be closed.
TEST_F(SettingsPage, ARewardedAdvertisementClosedEarlyThroughThePointerPaysNothing) {
  // True turns off the automatic closing, so the advertisement waits for the press below.
  InstallServiceViews(game.world().runtime(), true);
  Mediation::SetSdkKey("key");
  Mediation::InitializeSdk();
  game.StepSeconds(2);
  // The handlers count into these locals by reference, which is why both are removed before the
  // test ends.
  int rewards = 0, hidden = 0;
  auto& ev = Mediation::Events(AdFormat::Rewarded);
  auto r = ev.receivedReward.Add([&](const std::string&, const engine::services::AdReward&) { ++rewards; });
  auto h = ev.hidden.Add([&](const std::string&) { ++hidden; });
  Mediation::Load(AdFormat::Rewarded, "rv");
  // Loading takes time, so the advertisement is shown only after this wait.
  game.StepSeconds(2);
  Mediation::Show(AdFormat::Rewarded, "rv");
  game.Step(60);
  ASSERT_NE(Mediation::Current(), nullptr);
  EXPECT_NE(Find("Advertisement/Card/Title").object, nullptr);
  // Presses on the game beneath go nowhere while it shows.
  EXPECT_EQ(engine::ui::UiPath(*engine::ui::UiSystem::Get()->Raycast({50, 50})).rfind(ServiceViews::kCanvasName, 0),
            0u);
  // Pressed while the countdown is still running: the close must be reported once, with no reward
  // before it.
  ASSERT_TRUE(Tap(ServiceViews::kAdClosePath));
  game.Step(2);
  EXPECT_EQ(Mediation::Current(), nullptr);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(Find("Advertisement/Card/Title").object, nullptr);

  // Of 120 frames, 30 pass before the first check, which finds no close button. Another 100 make
  // 130, past the limit, so the button must be there.
  Mediation::interstitialFrames = 120;
  Mediation::Load(AdFormat::Interstitial, "is");
  game.StepSeconds(2);
  Mediation::Show(AdFormat::Interstitial, "is");
  game.Step(30);
  EXPECT_EQ(Find(ServiceViews::kAdClosePath).object, nullptr);
  game.Step(100);
  ASSERT_TRUE(Mediation::Current() && Mediation::Current()->closable);
  EXPECT_NE(Mediation::Current(), nullptr);  // waits for the person
  ASSERT_TRUE(Tap(ServiceViews::kAdClosePath));
  EXPECT_EQ(Mediation::Current(), nullptr);
  ev.receivedReward.Remove(r);
  ev.hidden.Remove(h);
  // The service's state is shared and not part of the fixture, so it is cleared for whatever runs
  // next.
  Mediation::Reset();
}

}  // namespace

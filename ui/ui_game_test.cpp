/*
 * Runs the game screen's controller inside loaded scenes, with scripted input and a profile store,
 * and checks what the HUD, the weapon copies and the progress then hold. The start-scene test
 * builds its world on the game's own content; the others share a fixture that builds a fresh world
 * on the test content. Progress is set before a scene is loaded, because the controller reads it
 * while starting up. After that, stepping frames lets input and page changes take effect before
 * they are checked. The controller is reached through its static instance, so it has to be fetched
 * again after each load.
 */
#include "ui/ui_game.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/buff_data.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "battle/stage_data.h"
#include "battle/weapon_data.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/store/store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "testing/game_world.h"
#include "tween/text_utils.h"
#include "ui/ui_hud.h"
#include "ui/ui_level.h"
#include "ui/ui_page.h"
#include "ui/ui_weapon_info.h"

using namespace patroller;

namespace {

struct Screen : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  // The time scale is static and outlives the world, so a test that slows or stops time would
  // otherwise affect the next one.
  ~Screen() override { engine::Time::timeScale = 1; }
  UIGame& Ui() { return *UIGame::instance.Get(); }
  void Load(const std::string& scene) {
    game.LoadScene(scene);
    // The frames give the scene time to run its start-up before the instance is checked.
    game.Step(2);
    ASSERT_NE(UIGame::instance.Get(), nullptr);
  }
  // Where a widget is on screen, for the scripted pointer (origin bottom-left).
  engine::Vec2 CentreOf(engine::Component& c) {
    auto* rt = c.GetComponent<engine::ui::RectTransform>();
    engine::Vec2 p = rt->ScreenRect().Center();
    // The rectangle's y is counted from the top and the pointer's from the bottom. On a screen
    // 1000 high, a centre at y 200 becomes 800.
    return {p.x, static_cast<float>(engine::Screen::height) - p.y};
  }
};

// The start scene comes from the interface generator, not a designer's hand: its labels are
// what the controller writes.
TEST(StartScene, LabelsAndEndlessReset) {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/content"};
  struct Case {
    int level, stage;
    bool endless;
    std::string area, lv;
  } cases[] = {
      {0, 2, false, " 1", "LV.3"},
      {1, 0, false, " 2", "LV.1"},
      {0, 0, true, "", "LV.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lv + (c.endless ? " endless" : ""));
    // Level 99 lies past the last level, which the level manager treats as endless play.
    game.store().SetInt("currentLevelId", c.endless ? 99 : c.level);
    game.store().SetInt("currentStageId", c.stage);
    // Drops the progress already held, so that the ids just stored are read again.
    LevelManager::Reset();
    // A non-zero counter and one buff are planted so that a reset can be seen: the endless case
    // must clear both, while the other cases must keep the buff.
    LevelManager::endlessIndex = 4;
    PlayerManager::SetCurrentBuffs({DataManager::GlobalData()->buffs[0]});
    game.LoadScene("SC Start");
    game.Step(2);
    UIGame& ui = *UIGame::instance.Get();
    EXPECT_EQ(ui.currentStageText->GetText(), c.lv);
    if (c.endless) {
      EXPECT_EQ(LevelManager::endlessIndex, 0);
      EXPECT_TRUE(PlayerManager::CurrentBuffs().empty());
    } else {
      // Labels count from 1 while the stored ids count from 0, so level 1 with stage 0 reads as
      // area 2 and "LV.1".
      EXPECT_EQ(ui.currentLevelText->GetText(), TextUtils::Loc("area") + c.area);
      EXPECT_EQ(PlayerManager::CurrentBuffs().size(), 1u);
    }
    EXPECT_TRUE(ui.pageMenu->gameObject().IsActiveSelf());
  }
}

TEST_F(Screen, TheTrialIsOfferedOnlyWithAnUnownedWeaponOnAStageThatOffersIt) {
  // 1-2 offers a trial; with every weapon owned the game page opens with the time at 15.
  LevelManager::Init();
  LevelManager::SetCurrentStage("1-2", false);
  Load("SC Battle Fixture");
  EXPECT_TRUE(Ui().tryWeaponPage->gameObject().IsActiveSelf());
  ASSERT_NE(Ui().CurrentTryWeapon(), nullptr);
  // Level 0 is how a weapon the player does not own is reported.
  EXPECT_EQ(WeaponManager::GetWeaponLevel(Ui().CurrentTryWeapon()), 0);

  // Both lists are unlocked so that nothing is left to offer. The second load then plays the same
  // stage, and ownership is the one thing that differs.
  for (WeaponData* w : WeaponManager::coinWeapons()) WeaponManager::UnlockWeapon(w);
  for (WeaponData* w : WeaponManager::debrisWeapons()) WeaponManager::UnlockWeapon(w);
  Load("SC Battle Fixture");
  EXPECT_FALSE(Ui().tryWeaponPage->gameObject().IsActiveSelf());
  EXPECT_TRUE(Ui().pageGame->gameObject().IsActiveSelf());
  EXPECT_EQ(Ui().CurrentTime(), 15);
}

TEST_F(Screen, SkippingWhileTheBackKeyIsHeldDoesNothing) {
  LevelManager::Init();
  LevelManager::SetCurrentStage("1-2", false);
  Load("SC Battle Fixture");
  ASSERT_TRUE(Ui().tryWeaponPage->gameObject().IsActiveSelf());
  game.input().PressKey(engine::Key::Escape);
  // The key press has to pass through a frame before the controller can see the key as held.
  game.Step();
  Ui().OnSkipTryWeapon();
  EXPECT_FALSE(Ui().pageGame->gameObject().IsActiveSelf());
  game.input().ReleaseKey(engine::Key::Escape);
  game.Step();
  // The same call now opens the game page, which shows that the held key alone had blocked it.
  Ui().OnSkipTryWeapon();
  EXPECT_TRUE(Ui().pageGame->gameObject().IsActiveSelf());
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), nullptr) << "skipping plays with the player's own weapons";
}

TEST_F(Screen, ShootSpeedBuffsCompoundInTheStageCopyOnly) {
  BuffData a, b;
  a.name = "Test Speed A";
  a.addShootSpeed = 0.2f;
  b.name = "Test Speed B";
  b.addShootSpeed = 0.5f;
  WeaponData* slot0 = PlayerManager::CurrentWeapons()[0];
  // The designed interval is noted before the scene loads, so any change made to the asset during
  // start-up would show at the end.
  const float designed = slot0->fireInterval;
  Load("SC Battle Fixture");
  // Buffs are read by name from the data; hand the copy's rule two in-memory buffs.
  WeaponData copy = *slot0;
  BuffData::ApplyToWeapon(copy, {&a, &b});
  // Each buff shortens what the one before it left: 0.8 times 0.5 is 0.4 of the designed interval.
  // Adding the bonuses first would give 0.3 instead.
  EXPECT_FLOAT_EQ(copy.fireInterval, designed * 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(slot0->fireInterval, designed) << "the designer's asset is never changed";
  ASSERT_NE(Ui().StageWeapon(0), nullptr);
  EXPECT_NE(Ui().StageWeapon(0), slot0) << "the battle plays a copy";
  // The panel, the battle and the controller must share one copy, or the HUD would show a
  // different weapon from the one being fired.
  EXPECT_EQ(Ui().WeaponPanel(0)->Weapon(), Ui().StageWeapon(0));
  EXPECT_EQ(GameManager::instance->weapons[0].data, Ui().StageWeapon(0));
}

TEST_F(Screen, PauseStopsTheClockAndResumeRestoresFullSpeed) {
  Load("SC Battle Fixture");
  // Starting from 0.3 shows that resuming sets the scale to 1 and does not bring back the earlier
  // value.
  engine::Time::timeScale = 0.3f;  // bullet time
  Ui().SetIsGamePaused(true);
  EXPECT_EQ(engine::Time::timeScale, 0.f);
  EXPECT_TRUE(GameManager::instance->IsGamePaused());
  Ui().SetIsGamePaused(false);
  EXPECT_EQ(engine::Time::timeScale, 1.f);
  // The music holds while paused and goes on after.
  engine::AudioSource* music = nullptr;
  for (engine::AudioSource* s : engine::FindObjectsOfType<engine::AudioSource>())
    if (s->IsPlaying() && s->loop) music = s;
  ASSERT_NE(music, nullptr);
  Ui().SetIsGamePaused(true);
  EXPECT_TRUE(music->IsPaused());
  Ui().SetIsGamePaused(false);
  EXPECT_TRUE(music->IsPlaying());
  // Losing the window's focus pauses a running battle into the pause page.
  Ui().OnApplicationFocus(false);
  EXPECT_TRUE(Ui().IsGamePaused());
  // The pause flag is set at once, but the page is given a few frames to open.
  game.Step(3);
  EXPECT_TRUE(Ui().pagePause->gameObject().IsActiveSelf());
  Ui().OnResume();
  EXPECT_FALSE(Ui().IsGamePaused());
}

TEST_F(Screen, CountersShowWhatIsLeft) {
  Load("SC Battle Fixture");
  GameManager& gm = *GameManager::instance.Get();
  gm.SetEnemyCount(12);
  // Kills are reported one at a time, as running totals. With 12 enemies and 4 killed, the counter
  // must show 8.
  for (int i = 1; i <= 4; ++i) gm.SetEnemyKillCount(i);
  auto* text = Ui().enemyCounterInfantry->text.Get();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "8");
}

TEST_F(Screen, TheEndlessDrawNeverTakesTheLastStage) {
  LevelManager::Init();
  const auto& all = LevelManager::AllStages();
  ASSERT_GE(all.size(), 2u);
  game.store().SetInt("currentLevelId", 99);  // past the last level: endless play
  LevelManager::Reset();
  LevelManager::Init();
  // A null stage confirms that endless play is active; otherwise StageToLoad would return the
  // current stage instead of drawing one.
  ASSERT_EQ(LevelManager::currentStage(), nullptr);
  std::set<StageData*> drawn;
  // The draw is random, so it is repeated often enough for a wrong result to show. With ten
  // equally likely stages, missing the last one 400 times in a row would be practically
  // impossible.
  for (int i = 0; i < 400; ++i) drawn.insert(UIGame::StageToLoad());
  EXPECT_EQ(drawn.count(all.back()), 0u);
  // More than one stage must turn up, or a draw stuck on a single stage would pass the check
  // above.
  EXPECT_GT(drawn.size(), 1u);
}

TEST_F(Screen, APressOnAWeaponPanelSelectsItsSlotAndDoesNotFire) {
  Load("SC Battle Fixture");
  GameManager& gm = *GameManager::instance.Get();
  game.Step(2);
  UIWeaponInfo* panel = Ui().WeaponPanel(2);
  ASSERT_TRUE(panel && panel->Weapon());
  // The third panel is used because slot 0 is the one selected at first, so the change can be
  // seen.
  game.input().SetPointer(CentreOf(*panel));
  game.input().Press();
  game.Step(2);
  EXPECT_EQ(gm.CurWeaponIndex(), 2);
  EXPECT_TRUE(panel->Selected());
  EXPECT_FALSE(Ui().WeaponPanel(0)->Selected());
  EXPECT_FALSE(gm.IsFiring()) << "a press on a panel is not a shot";
  // The pointer must be let go before it moves, so that the next press counts as a new one and not
  // as a drag from the panel.
  game.input().Release();
  game.Step(2);
  // The empty middle of the screen is the fire area.
  game.input().SetPointer(
      {static_cast<float>(engine::Screen::width) * 0.5f, static_cast<float>(engine::Screen::height) * 0.55f});
  game.input().Press();
  game.Step(2);
  EXPECT_TRUE(gm.IsFiring());
}

}  // namespace

#include "ui/register.h"

#include "audio/audio_data.h"
#include "engine/content/registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "tween/tween_components.h"
#include "ui/ui_button.h"
#include "ui/ui_fire_area.h"
#include "ui/ui_game.h"
#include "ui/ui_hud.h"
#include "ui/ui_level.h"
#include "ui/ui_loading.h"
#include "ui/ui_page.h"
#include "ui/ui_pop_tip.h"
#include "ui/ui_weapon_info.h"

namespace patroller {

namespace {
void RegisterUiGame(engine::Registry& r) {
  r.Asset<SocialLinks>("SocialLinks").Field("urls", &SocialLinks::urls);
  r.Component<UIGame>("UIGame")
      // Pages.
      .Field("pageMenu", &UIGame::pageMenu)
      .Field("pageOptions", &UIGame::pageOptions)
      .Field("pageGame", &UIGame::pageGame)
      .Field("pagePause", &UIGame::pagePause)
      .Field("pageFailed", &UIGame::pageFailed)
      .Field("pageSucceeded", &UIGame::pageSucceeded)
      .Field("pageAdFailed", &UIGame::pageAdFailed)
      .Field("pageSelectItem", &UIGame::pageSelectItem)
      .Field("storePage", &UIGame::storePage)
      .Field("piecePage", &UIGame::piecePage)
      .Field("nextLevelPage", &UIGame::nextLevelPage)
      .Field("nextLevelMapPage", &UIGame::nextLevelMapPage)
      .Field("normalTitle", &UIGame::normalTitle)
      .Field("bossRewardTitle", &UIGame::bossRewardTitle)
      .Field("bossRewardPage", &UIGame::bossRewardPage)
      .Field("tryWeaponPage", &UIGame::tryWeaponPage)
      .Field("areaWeaponList", &UIGame::areaWeaponList)
      // Battle widgets.
      .Field("popTipGeneral", &UIGame::popTipGeneral)
      .Field("areaHealthBar", &UIGame::areaHealthBar)
      .Field("areaHitMarker", &UIGame::areaHitMarker)
      .Field("damageMarker", &UIGame::damageMarker)
      .Field("levelInfo", &UIGame::levelInfo)
      .Field("playerHP", &UIGame::playerHP)
      .Field("enemyCounterInfantry", &UIGame::enemyCounterInfantry)
      .Field("enemyCounterVehicle", &UIGame::enemyCounterVehicle)
      .Field("weaponInfos", &UIGame::weaponInfos)
      .Field("currentLevelText", &UIGame::currentLevelText)
      .Field("currentStageText", &UIGame::currentStageText)
      .Field("soundSwitch", &UIGame::soundSwitch)
      .Field("hapticSwitch", &UIGame::hapticSwitch)
      .Field("greenScreenSwitch", &UIGame::greenScreenSwitch)
      .Field("gdprObject", &UIGame::gdprObject)
      .Field("tryAreaNameText", &UIGame::tryAreaNameText)
      .Field("tryWeaponNameText", &UIGame::tryWeaponNameText)
      .Field("tryWeaponImage", &UIGame::tryWeaponImage)
      .Field("tryWeaponStars", &UIGame::tryWeaponStars)
      .Field("guideObject", &UIGame::guideObject)
      .Field("timeText", &UIGame::timeText)
      .Field("timeShadowText", &UIGame::timeShadowText)
      .Field("shieldCountText", &UIGame::shieldCountText)
      .Field("buffsContainer", &UIGame::buffsContainer)
      .Field("buffPrefab", &UIGame::buffPrefab)
      // Result flow.
      .Field("succeededLevelTitle", &UIGame::succeededLevelTitle)
      .Field("coinText", &UIGame::coinText)
      .Field("pieceText", &UIGame::pieceText)
      .Field("failedLevelTitle", &UIGame::failedLevelTitle)
      .Field("coinX3AdButton", &UIGame::coinX3AdButton)
      .Field("pieceAdButton", &UIGame::pieceAdButton)
      .Field("pieceWeaponImage", &UIGame::pieceWeaponImage)
      .Field("pieceWeaponFillImage", &UIGame::pieceWeaponFillImage)
      .Field("successStoreTransform", &UIGame::successStoreTransform)
      .Field("cardItemPrefab", &UIGame::cardItemPrefab)
      .Field("rewardCardItemPrefab", &UIGame::rewardCardItemPrefab)
      // Settings.
      .Field("serverBonusText", &UIGame::serverBonusText)
      .Field("bonusBossObject", &UIGame::bonusBossObject)
      .Field("quillDebuggerButtonObject", &UIGame::quillDebuggerButtonObject)
      .Field("unlockAllWeaponButton", &UIGame::unlockAllWeaponButton)
      .Field("nextStageDelay", &UIGame::nextStageDelay)
      .Field("bossStageDelay", &UIGame::bossStageDelay)
      // What buttons call.
      .Method("SetIsFiring", &UIGame::SetIsFiring)
      .Method("SetCurWeaponIndex", &UIGame::SetCurWeaponIndex)
      .Method("SetIsGamePaused", &UIGame::SetIsGamePaused)
      .Method("OnStart", &UIGame::OnStart)
      .Method("OnNextLevel", &UIGame::OnNextLevel)
      .Method("OnRestartLevel", &UIGame::OnRestartLevel)
      .Method("OnTryWeapon", &UIGame::OnTryWeapon)
      .Method("OnSkipTryWeapon", &UIGame::OnSkipTryWeapon)
      .Method("OnHideGuide", &UIGame::OnHideGuide)
      .Method("OnGameQuit", &UIGame::OnGameQuit)
      .Method("OnBackHome", &UIGame::OnBackHome)
      .Method("OnHideWeaponList", &UIGame::OnHideWeaponList)
      .Method("OnPause", &UIGame::OnPause)
      .Method("OnResume", &UIGame::OnResume)
      .Method("OnBossRewardContinue", &UIGame::OnBossRewardContinue)
      .Method("OnCoinX3Ad", &UIGame::OnCoinX3Ad)
      .Method("OnExitTheStore", &UIGame::OnExitTheStore)
      .Method("OnPieceAd", &UIGame::OnPieceAd)
      .Method("OnShowNextLevelLoading", &UIGame::OnShowNextLevelLoading)
      .Method("OnKeepPlayingAd", &UIGame::OnKeepPlayingAd)
      .Method("OnApplyLoseProgress", &UIGame::OnApplyLoseProgress)
      .Method("OnShowOptions", &UIGame::OnShowOptions)
      .Method("OnShowPrivacy", &UIGame::OnShowPrivacy)
      .Method("OnShowSocialMedia", &UIGame::OnShowSocialMedia)
      .Method("OnUnlockAllWeapon", &UIGame::OnUnlockAllWeapon)
      .Method("OnShowQuillDebugger", &UIGame::OnShowQuillDebugger);
}
}  // namespace

void RegisterUi(engine::Registry& r) {
  r.Component<UIFireArea>("UIFireArea");
  RegisterUiPage(r);
  RegisterUiButtons(r);
  RegisterUiLoading(r);
  RegisterUiWeaponInfo(r);
  RegisterUiHud(r);
  RegisterUiPopTip(r);
  RegisterUiLevel(r);
  RegisterUiGame(r);
}

}  // namespace patroller

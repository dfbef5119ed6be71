// The settings page of the start scene: the three switches, the privacy button, the social
// links and the developer controls.
#include "ads/local_ad_manager.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "engine/content/registry.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/rx/subscription.h"
#include "engine/ui/graphic.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_game.h"

namespace patroller {

namespace {
bool DebugMode() {
  GlobalData* g = DataManager::GlobalData();
  return g && g->debugMode;
}
}  // namespace

void UIGame::SubscribeSwitches() {
  if (soundSwitch) soundSwitch->SetCurrent(PlayerManager::hasSound());
  if (hapticSwitch) hapticSwitch->SetCurrent(PlayerManager::hasHaptic());
  engine::Ref<UIGame> self(this);
  if (soundSwitch)
    soundSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetHasSound(on);
          if (GameManager* gm = GameManager::instance.Get()) gm->SetHasSound(on);
        })
        .AddTo(gameObject());
  if (hapticSwitch)
    hapticSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetHasHaptic(on);
          if (GameManager* gm = GameManager::instance.Get()) gm->SetHasHaptic(on);
        })
        .AddTo(gameObject());
  if (greenScreenSwitch)
    greenScreenSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetEnabledGreenScreen(on);
          if (GameManager* gm = GameManager::instance.Get()) gm->SetEnableGreenScreen(on);
        })
        .AddTo(gameObject());
}

void UIGame::OnShowOptions() {
  BaseAd& ad = LocalAdManager::Instance();
  if (gdprObject) gdprObject->SetActive(ad.IsPrivacyReady());
  const bool debug = DebugMode();
  if (serverBonusText)
    serverBonusText->SetText("bonusboss: " +
                             std::to_string(debug ? PlayerManager::bonusboss() : ad.LoadRemoteConfig().bonusboss));
  for (engine::GameObject* g : {bonusBossObject.Get(), quillDebuggerButtonObject.Get()})
    if (g) g->SetActive(debug);
  if (greenScreenSwitch) greenScreenSwitch->gameObject().SetActive(debug);
  if (!debug) return;
  if (greenScreenSwitch) greenScreenSwitch->SetCurrent(PlayerManager::enabledGreenScreen());
}

void UIGame::OnShowPrivacy() {
  BaseAd& ad = LocalAdManager::Instance();
  if (ad.IsPrivacyReady()) ad.ShowPrivacyDialog();
}

void UIGame::OnShowSocialMedia(int index) {
  if (index < 0 || index > 4) return;
  auto* links = engine::Resources::LoadAsset<SocialLinks>("Social Links");
  if (!links || index >= static_cast<int>(links->urls.size())) return;
  engine::Application::OpenURL(links->urls[static_cast<size_t>(index)]);
}

void UIGame::OnUnlockAllWeapon() {
  for (WeaponData* w : WeaponManager::coinWeapons()) WeaponManager::UnlockWeapon(w);
  for (WeaponData* w : WeaponManager::debrisWeapons()) WeaponManager::UnlockWeapon(w);
}

void UIGame::OnShowQuillDebugger() { LocalAdManager::Instance().ShowDebugger(); }

}  // namespace patroller

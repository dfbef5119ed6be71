// The settings page of the start scene: the three switches, the privacy button, the social
// links and the developer controls.
#include "ads/local_ad_manager.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "engine/content/registry.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/rx/subscription.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "ui/ui_button.h"
#include "ui/player_options.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"
#include "ui/ui_player_options.h"

namespace patroller {

namespace {
// Picking a bonus boss or a level loads this scene again, so it starts up with the new choice.
constexpr const char* kStartScene = "SC Start";

// Missing global data counts as debug off, which keeps the developer controls hidden.
bool DebugMode() {
  GlobalData* g = DataManager::GlobalData();
  return g && g->debugMode;
}
}  // namespace

// The sound and haptic switches take their saved values before the handlers subscribe, so filling
// them does not pass through the handlers as a player's choice. AddTo ties each subscription to
// this object's life.
void UIGame::SubscribeSwitches() {
  // Without a battle controller in the scene, the saved sound setting is applied here.
  if (!GameManager::instance) PlayerOptions::ApplySound();
  if (soundSwitch) soundSwitch->SetCurrent(PlayerManager::hasSound());
  if (hapticSwitch) hapticSwitch->SetCurrent(PlayerManager::hasHaptic());
  engine::Ref<UIGame> self(this);
  if (soundSwitch)
    soundSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetHasSound(on);
          // The start scene may have no battle controller; the sound service goes quiet anyway.
          if (GameManager* gm = GameManager::instance.Get()) gm->SetHasSound(on);
          else PlayerOptions::ApplySound();
        })
        .AddTo(gameObject());
  if (hapticSwitch)
    hapticSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetHasHaptic(on);
          if (GameManager* gm = GameManager::instance.Get()) gm->SetHasHaptic(on);
        })
        .AddTo(gameObject());
  // This switch gets its saved value in OnShowOptions, and there only in debug mode.
  if (greenScreenSwitch)
    greenScreenSwitch->currentSubject
        .Subscribe([](bool on) {
          PlayerManager::SetEnabledGreenScreen(on);
          if (GameManager* gm = GameManager::instance.Get()) gm->SetEnableGreenScreen(on);
        })
        .AddTo(gameObject());
}

// Refills the page from the current state each time it is shown. The part for every player comes
// first; outside debug mode the method ends before the developer controls are filled.
void UIGame::OnShowOptions() {
  BaseAd& ad = LocalAdManager::Instance();
  // The button shows under the same condition that OnShowPrivacy tests before opening the dialog.
  if (gdprObject) gdprObject->SetActive(ad.IsPrivacyReady());
  const bool debug = DebugMode();
  // In debug mode this is the value saved by the developer drop-down, otherwise the one from the
  // remote configuration.
  if (serverBonusText)
    serverBonusText->SetText("bonusboss: " +
                             std::to_string(debug ? PlayerManager::bonusboss() : ad.LoadRemoteConfig().bonusboss));
  for (engine::GameObject* g : {bonusBossObject.Get(), quillDebuggerButtonObject.Get()})
    if (g) g->SetActive(debug);
  for (engine::Component* c :
       {static_cast<engine::Component*>(bloodDropdown.Get()), static_cast<engine::Component*>(levelDropdown.Get()),
        static_cast<engine::Component*>(unlockAllWeaponButton.Get()),
        static_cast<engine::Component*>(greenScreenSwitch.Get())})
    if (c) c->gameObject().SetActive(debug);
  if (UIPlayerOptions* options = pageOptions ? pageOptions->GetComponentInChildren<UIPlayerOptions>(true) : nullptr)
    options->Refresh();
  if (!debug) return;
  if (greenScreenSwitch) greenScreenSwitch->SetCurrent(PlayerManager::enabledGreenScreen());
  // Shown values are set before the handlers listen, so preparing the page selects nothing.
  listenDropdowns_ = false;
  if (bonusBossDropdown) bonusBossDropdown->SetValue(PlayerManager::bonusboss());
  LevelManager::Init();  // the start scene may not have asked for the levels yet
  if (levelDropdown && LevelManager::Levels()) {
    std::vector<std::string> names;
    int selected = 0;
    // Endless play has no stage to mark, so the selection stays on the first entry.
    StageData* current = LevelManager::IsEndless() ? nullptr : LevelManager::currentStage();
    for (LevelData& level : *LevelManager::Levels())
      for (StageData& stage : level.Stages) {
        // The size of the list so far is the index this stage is about to get. If the first level
        // has 3 stages, the second level's first stage is entry 3.
        if (current && stage.name == current->name) selected = static_cast<int>(names.size());
        names.push_back(stage.name);
      }
    // The options go in before the value, because the value is an index into them.
    levelDropdown->SetOptions(std::move(names));
    levelDropdown->SetValue(selected);
  }
  listenDropdowns_ = true;
}

void UIGame::OnSelectBonusboss() {
  if (!bonusBossDropdown || !listenDropdowns_) return;
  const int value = bonusBossDropdown->Value();
  // Picking the value already saved must not reload the scene.
  if (value == PlayerManager::bonusboss()) return;
  PlayerManager::SetBonusboss(value);
  PlayerManager::isLoadBonusBoss = false;
  engine::SceneManager::LoadScene(kStartScene);
}

void UIGame::OnSelectBloodType() {
  if (!bloodDropdown || !listenDropdowns_) return;
  GlobalData* g = DataManager::GlobalData();
  if (!g) return;
  // The drop-down's entries must stay in this order, since the index alone selects the type. Any
  // other index leaves the type as it was.
  switch (bloodDropdown->Value()) {
    case 0: g->bloodType = GlobalData::BloodType::Default; break;
    case 1: g->bloodType = GlobalData::BloodType::Green; break;
    case 2: g->bloodType = GlobalData::BloodType::None; break;
    default: break;
  }
}

void UIGame::OnSelectLevel() {
  if (!levelDropdown || !listenDropdowns_) return;
  const auto& options = levelDropdown->Options();
  // The cast turns a negative value into a very large one, so the single range check below also
  // catches -1.
  const size_t i = static_cast<size_t>(levelDropdown->Value());
  if (i >= options.size()) return;
  // The entry's text is the stage name OnShowOptions put there, and the stage is looked up by it.
  LevelManager::SetCurrentStage(options[i], false);
  engine::SceneManager::LoadScene(kStartScene);
}

void UIGame::OnShowPrivacy() {
  BaseAd& ad = LocalAdManager::Instance();
  if (ad.IsPrivacyReady()) ad.ShowPrivacyDialog();
}

void UIGame::OnShowSocialMedia(int index) {
  // The page has five links, 0 to 4. The list of addresses may be shorter, so the index is checked
  // against its size as well.
  if (index < 0 || index > 4) return;
  auto* links = engine::Resources::LoadAsset<SocialLinks>("Social Links");
  if (!links || index >= static_cast<int>(links->urls.size())) return;
  engine::Application::OpenURL(links->urls[static_cast<size_t>(index)]);
}

void UIGame::OnUnlockAllWeapon() {
  // Coin weapons and debris weapons are separate lists, and both must be walked to leave no weapon
  // unowned.
  for (WeaponData* w : WeaponManager::coinWeapons()) WeaponManager::UnlockWeapon(w);
  for (WeaponData* w : WeaponManager::debrisWeapons()) WeaponManager::UnlockWeapon(w);
}

void UIGame::OnShowQuillDebugger() { LocalAdManager::Instance().ShowDebugger(); }

}  // namespace patroller

/*
 * Runs the pages of the start, bonus and battle scenes and links them to GameManager. Start hides
 * the pages, then the active scene's name decides between the menu, the bonus flow, a trial weapon
 * offer and the game page. Showing the game page builds this stage's buffed weapon copies, which
 * the weapon panels and GameManager then share by pointer, so this object must outlive their use.
 * In battle the setters store a value, update its widget if there is one and pass firing, weapon
 * slot and pause on to GameManager. Navigation asks LevelManager for the stage and loads its
 * scene.
 */
#include "ui/ui_game.h"

#include "ads/local_ad_manager.h"
#include "battle/buff_data.h"
#include "battle/camera_manager.h"
#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "battle/weapon_data.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "tween/text_utils.h"
#include "tween/tween_components.h"
#include "ui/ui_button.h"
#include "ui/ui_hud.h"
#include "ui/ui_level.h"
#include "ui/ui_page.h"
#include "ui/ui_weapon_info.h"

namespace patroller {

namespace {
// StartUp compares the active scene's name with these two exactly; any other name is treated as a
// battle stage.
constexpr const char* kStartScene = "SC Start";
constexpr const char* kBonusScene = "SC Level Bonus";

// Without a runtime or a content system this answers false, so callers then treat the scene as
// absent.
bool HasScene(const std::string& name) {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  return content && content->SceneExists(name);
}

void Close(const engine::Ref<UIPage>& p) {
  if (p) p->gameObject().SetActive(false);
}
template <class T>
void CloseObject(const engine::Ref<T>& c) {
  if (c) c->gameObject().SetActive(false);
}
}  // namespace

void UIGame::Awake() { instance = this; }

void UIGame::OnDestroy() {
  // Another UIGame may already have taken over instance; clearing it without this test would
  // unhook the live one.
  if (instance.Get() == this) instance = nullptr;
  // A scene left while paused must not leave the next one frozen.
  if (isGamePaused_) engine::Time::timeScale = 1;
}

void UIGame::Start() { StartUp(); }

// ---- Start-up ----------------------------------------------------------------------------

void UIGame::StartUp() {
  // The list holds pointers to the reference members, and Close skips the ones left unset, so a
  // scene need not have every page.
  for (auto* p : {&pageMenu, &pageOptions, &pageGame, &pagePause, &pageFailed, &pageSucceeded, &pageAdFailed,
                  &pageSelectItem, &storePage, &piecePage, &nextLevelPage, &normalTitle, &bossRewardTitle,
                  &bossRewardPage, &nextLevelMapPage, &tryWeaponPage})
    Close(*p);
  CloseObject(areaWeaponList);

  const std::string scene = engine::SceneManager::ActiveSceneName();
  if (scene == kStartScene) {
    PrepareStartScene();
  } else if (scene == kBonusScene) {
    StartBonusScene();
  } else {
    // The offer needs both an unowned weapon and a stage that allows it. Endless play has no
    // current stage, so it goes straight to the game page.
    std::vector<WeaponData*> unowned = WeaponManager::GetUnacquiredWeapons();
    StageData* st = LevelManager::currentStage();
    if (!unowned.empty() && st && st->tryWeapon) OfferTryWeapon(unowned);
    else ShowGamePage();
  }
  // The page was closed at the top, so if it is active now the branch just taken opened it. While
  // the trial offer is up it is still closed, and the time is not set here.
  if (pageGame && pageGame->gameObject().IsActiveSelf()) {
    pageGame->In();
    SetCurrentTime(15);
  }
  // Comes after the branches because outside debug mode SetCurWeaponIndex refuses a slot whose
  // panel holds no weapon, and ShowGamePage is what fills the panels.
  if (GameManager* gm = GameManager::instance.Get()) SetCurWeaponIndex(gm->CurWeaponIndex());

  // The device's back key: on the game page it pauses, on the pause page it resumes.
  if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Get()) {
    // The listener can be called after this object is gone; the reference then tests false and the
    // key is left unhandled.
    engine::Ref<UIGame> self(this);
    backListener_ = ui->AddBackListener([self] {
      if (!self) return false;
      // Tested before the game page, which may still be active under the pause page; the other
      // order would pause again instead of resuming.
      if (self->isGamePaused_) {
        self->OnResume();
        return true;
      }
      if (self->pageGame && self->pageGame->gameObject().IsActiveInHierarchy() && GameManager::instance &&
          !GameManager::instance->IsGameOver()) {
        self->OnPause();
        return true;
      }
      return false;
    });
  }
}

void UIGame::PrepareStartScene() {
  // The boot screen has made the level list ready; a start straight into this scene
  // (a developer's --scene) must not read an uninitialised list as endless play.
  GameManager::ChooseLevelList();
  // No current stage once the list is ready means endless play, which begins again from index 0
  // without buffs.
  if (!LevelManager::currentStage()) {
    LevelManager::endlessIndex = 0;
    PlayerManager::ClearBuffs();
  }
  if (pageMenu) pageMenu->In();
  if (gdprObject) gdprObject->SetActive(LocalAdManager::Instance().IsPrivacyReady());
  SubscribeSwitches();
  if (currentLevelText)
    currentLevelText->SetText(TextUtils::Loc("area") + " " + std::to_string(LevelManager::currentLevelIndex() + 1));
  if (currentStageText) {
    // Indexes count from zero: stage index 3 shows as LV.4.
    const int n = LevelManager::currentStage() ? LevelManager::currentStageIndex() + 1 : LevelManager::endlessIndex + 1;
    currentStageText->SetText("LV." + std::to_string(n));
  }
}

void UIGame::OfferTryWeapon(const std::vector<WeaponData*>& unowned) {
  if (tryWeaponPage) tryWeaponPage->In();
  // The list must not be empty, which StartUp checks. The upper bound is exclusive: four weapons
  // give an index from 0 to 3.
  WeaponData* w = unowned[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(unowned.size())))];
  if (tryAreaNameText) tryAreaNameText->SetText("Area " + std::to_string(LevelManager::currentLevelIndex() + 1));
  if (tryWeaponNameText) tryWeaponNameText->SetText(w->name);
  if (tryWeaponImage) tryWeaponImage->SetSprite(w->imageSprite);
  if (tryWeaponStars) tryWeaponStars->SetStarCount(w->starLevel);
  currentTryWeapon_ = w;
}

void UIGame::OnTryWeapon() {
  engine::Ref<UIGame> self(this);
  // The callback runs later, perhaps after the scene has gone, hence the check on self. The trial
  // weapon is set before ShowGamePage because that call reads the loadout.
  LocalAdManager::Instance().ShowRewardedVideo("WeaponTrial", [self] {
    if (!self) return;
    engine::log::Info("OnTryWeapon");
    PlayerManager::SetCurrentTryWeapon(self->currentTryWeapon_);
    if (self->tryWeaponPage) self->tryWeaponPage->Out();
    self->ShowGamePage();
  });
}

void UIGame::OnSkipTryWeapon() {
  // A skip that arrives while Escape is held is ignored and the offer stays open.
  if (engine::Input::GetKey(engine::Key::Escape)) return;
  if (tryWeaponPage) tryWeaponPage->Out();
  ShowGamePage();
}

// ---- The game page -----------------------------------------------------------------------

void UIGame::ShowGamePage() {
  GameManager* gm = GameManager::instance.Get();
  if (levelInfo && gm) {
    // Level index 1 with stage index 2 reads "2-3"; endless index 4 reads "5".
    std::string num = LevelManager::currentStage() ? std::to_string(LevelManager::currentLevelIndex() + 1) + "-" +
                                                         std::to_string(LevelManager::currentStageIndex() + 1)
                                                   : std::to_string(LevelManager::endlessIndex + 1);
    levelInfo->Show(gm->levelName, num);
  }
  if (pageGame) pageGame->In();
  if (guideObject) guideObject->SetActive(PlayerManager::isShowGuide());
  if (shieldCountText) shieldCountText->SetText(std::to_string(PlayerManager::currentShieldCount()));

  const std::vector<BuffData*> buffs = PlayerManager::CurrentBuffs();
  if (buffsContainer && buffPrefab)
    for (BuffData* b : buffs)
      if (engine::GameObject* g = engine::Instantiate(buffPrefab, buffsContainer.Get()))
        if (auto* item = g->GetComponent<UIBuffItem>()) item->SetBuffData(b);

  // Per-stage copies of the loadout with the buffs applied; the stored assets stay as
  // the designer made them.
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  // Always three slots, so a slot number means the same here, in the panels and in GameManager; an
  // empty slot stays null. This drops any earlier copies, and the loop below replaces the pointers
  // to them.
  stageWeapons_.assign(3, nullptr);
  if (gm) gm->weapons.resize(3);
  for (size_t i = 0; i < 3; ++i) {
    WeaponData* src = i < loadout.size() ? loadout[i] : nullptr;
    if (src) {
      // Copying from the source each time keeps buffs from piling up from one stage to the next.
      stageWeapons_[i] = std::make_shared<WeaponData>(*src);
      BuffData::ApplyToWeapon(*stageWeapons_[i], buffs);
    }
    if (UIWeaponInfo* panel = WeaponPanel(i)) panel->SetWeapon(stageWeapons_[i].get());
    if (gm) gm->weapons[i].data = stageWeapons_[i].get();
  }
  // Called once all three slots are set, so GameManager never applies a half-filled loadout.
  if (gm) gm->ApplyWeapons();
  // A weapon taken on trial after the scene's load, or a start straight into the stage:
  // its shots are read here, not at the first shot.
  GameManager::LoadPlayTemplates();
}

// Null means either a slot out of range or an empty one. The copy belongs to this object and lasts
// until the next ShowGamePage.
WeaponData* UIGame::StageWeapon(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(stageWeapons_.size())) return nullptr;
  return stageWeapons_[static_cast<size_t>(slot)].get();
}

UIWeaponInfo* UIGame::WeaponPanel(size_t slot) const {
  return slot < weaponInfos.size() ? weaponInfos[slot].Get() : nullptr;
}

void UIGame::OnHideGuide() {
  if (guideObject) guideObject->SetActive(false);
  PlayerManager::SetIsShowGuide(false);
}

// ---- Properties --------------------------------------------------------------------------

void UIGame::SetIsFiring(bool v) {
  // Keeps what was asked for, even when the call goes no further. A release still reaches
  // GameManager after the battle's end, so firing can always be stopped.
  isFiring_ = v;
  GameManager* gm = GameManager::instance.Get();
  // A press after the battle's end starts nothing.
  if (!gm || (v && gm->IsGameOver())) return;
  gm->SetIsFiring(v);
}

// Takes the total killed so far, not a step; the counter shows those left: 20 enemies and 7 kills
// give 13.
void UIGame::SetEnemyKillCount(int v) {
  enemyKillCount_ = v;
  GameManager* gm = GameManager::instance.Get();
  if (enemyCounterInfantry && gm) enemyCounterInfantry->SetCount(gm->EnemyCount() - v);
}

void UIGame::SetVehicleDestroyCount(int v) {
  vehicleDestroyCount_ = v;
  GameManager* gm = GameManager::instance.Get();
  if (enemyCounterVehicle && gm) enemyCounterVehicle->SetCount(gm->VehicleCount() - v);
}

void UIGame::SetCurrentHPBarValue(float v) {
  currentHPBarValue_ = v;
  if (playerHP) playerHP->SetValue(v);
}

void UIGame::SetCurrentTime(int v) {
  currentTime_ = v;
  if (timeText) timeText->SetText(std::to_string(v));
  if (timeShadowText) timeShadowText->SetText(std::to_string(v));
}

void UIGame::SetCurWeaponIndex(int value) {
  GameManager* gm = GameManager::instance.Get();
  const bool debug = gm && gm->DebugMode();
  // A negative value must be caught before the cast, which would turn it into a huge index.
  UIWeaponInfo* panel = value >= 0 ? WeaponPanel(static_cast<size_t>(value)) : nullptr;
  // Outside debug mode a slot without a weapon leaves the selection as it was.
  if (!debug && (!panel || !panel->Weapon())) return;
  curWeaponIndex_ = value;
  if (gm) {
    gm->SetCurWeaponIndex(value);
    gm->fireIntervalTimer = 0;  // the new weapon can fire at once
  }
  for (size_t i = 0; i < weaponInfos.size(); ++i)
    if (UIWeaponInfo* p = WeaponPanel(i)) p->SetSelected(static_cast<int>(i) == value);
}

void UIGame::SetIsGamePaused(bool v) {
  // Only a real change touches the sounds. A second pause in a row would otherwise rebuild the
  // list when the held sounds no longer count as playing, and they would never resume.
  const bool was = isGamePaused_;
  isGamePaused_ = v;
  if (GameManager* gm = GameManager::instance.Get()) gm->SetIsGamePaused(v);
  engine::Time::timeScale = v ? 0.f : 1.f;
  // Sounds run on real time: the battle's hold with the clock, and go on where they were.
  if (v && !was) {
    heldSounds_.clear();
    // Only sources playing now are recorded, so one that was already paused for another reason
    // stays paused on resume.
    for (engine::AudioSource* s : engine::FindObjectsOfType<engine::AudioSource>())
      if (s->IsPlaying()) {
        s->Pause();
        heldSounds_.emplace_back(s);
      }
  } else if (!v && was) {
    // A source may have been destroyed or restarted during the pause; both tests leave such a one
    // alone.
    for (auto& s : heldSounds_)
      if (s && s->IsPaused()) s->UnPause();
    heldSounds_.clear();
  }
}

void UIGame::SetShieldCountText(const std::string& text) {
  shieldText_ = text;
  if (shieldCountText) shieldCountText->SetText(text);
}

void UIGame::DamageMarkerForceIn() {
  ++damageMarkers_;
  if (damageMarker) damageMarker->ForceIn();
}

// ---- Pause -------------------------------------------------------------------------------

void UIGame::OnPause() {
  // Firing stops before the clock does, so the guns are not still running when play resumes.
  SetIsFiring(false);
  SetIsGamePaused(true);
  if (pagePause) {
    pagePause->gameObject().SetActive(true);
    pagePause->In();
  }
}

void UIGame::OnResume() {
  pausedByFocus_ = false;
  if (pagePause) pagePause->Out();
  SetIsGamePaused(false);
}

void UIGame::OnApplicationFocus(bool focused) {
  if (!focused) PauseForBackground();
}
void UIGame::OnApplicationPause(bool paused) {
  if (paused) PauseForBackground();
}

// Losing focus and being paused may both be reported for one switch away; the second finds
// isGamePaused_ set and does nothing. Coming back resumes nothing by itself.
void UIGame::PauseForBackground() {
  // Only a running battle pauses; the player resumes it from the pause page.
  GameManager* gm = GameManager::instance.Get();
  if (!gm || gm->IsGameOver() || isGamePaused_) return;
  if (!pageGame || !pageGame->gameObject().IsActiveInHierarchy()) return;
  pausedByFocus_ = true;
  OnPause();
}

// ---- Navigation --------------------------------------------------------------------------

void UIGame::OnStart() {
  engine::log::Info("OnStart");
  LoadCurrentStage();
}

StageData* UIGame::StageToLoad() {
  // Skipping reward stages calls NextStage, so it does move LevelManager's current stage, unlike
  // the endless draw below. The guard ends the loop after 100 steps.
  StageData* st = LevelManager::currentStage();
  // A content folder without the reward scene passes its reward stages over.
  if (!HasScene(kBonusScene))
    for (int guard = 0; st && st->Type == StageData::StageType::reward && guard < 100; ++guard)
      st = LevelManager::NextStage();
  if (st) return st;
  // Endless play: any stage but the last of the flattened list; the draw changes no progress.
  // Without the reward scene a reward stage has nothing to load: draw among the others.
  std::vector<StageData*> all = LevelManager::AllStages();
  if (!HasScene(kBonusScene))
    std::erase_if(all, [](const StageData* s) { return s->Type == StageData::StageType::reward; });
  if (all.empty()) return nullptr;
  const int n = static_cast<int>(all.size());
  // Five stages give an upper bound of 4 and a draw from 0 to 3, leaving out the last. A single
  // stage gives 1, so it can still be drawn.
  const int upper = n > 1 ? n - 1 : 1;
  return all[static_cast<size_t>(engine::Random::Range(0, upper))];
}

// A reward stage's own scene field is ignored; all of them share the bonus scene.
std::string UIGame::SceneOf(const StageData& stage) {
  return stage.Type == StageData::StageType::reward ? kBonusScene : stage.scene;
}

void UIGame::LoadCurrentStage() {
  StageData* st = StageToLoad();
  // With no stage to load the player stays in the present scene, and no level start is reported.
  if (!st) return;
  LocalAdManager::Instance().LevelStartedAnalysis();
  const std::string scene = SceneOf(*st);
  engine::log::Info("UIGame: loading stage {} ({})", st->name, scene);
  engine::SceneManager::LoadSceneAsync(scene);
}

// Loads whatever stage LevelManager holds as current; the call does not itself move on from a
// finished stage.
void UIGame::OnNextLevel() { LoadCurrentStage(); }

void UIGame::OnRestartLevel() {
  LocalAdManager::Instance().LevelRestartAnalysis();
  LoadCurrentStage();
}

void UIGame::OnGameQuit() {
  if (GameManager* gm = GameManager::instance.Get()) gm->SetIsGamePaused(false);
  isGamePaused_ = false;
  // Set here because, with isGamePaused_ already cleared, OnDestroy will not restore the clock.
  engine::Time::timeScale = 1;
  OnBackHome();
}

void UIGame::OnBackHome() { engine::SceneManager::LoadScene(kStartScene); }

void UIGame::OnShowWeaponList(WeaponData* weapon, std::function<void()> completed) {
  if (areaWeaponList) {
    areaWeaponList->gameObject().SetActive(true);
    areaWeaponList->In();
  }
  SelectInWeaponList(weapon);
  // Replaces the callback of an earlier opening; OnHideWeaponList runs it.
  showWeaponListCompleted_ = std::move(completed);
}

void UIGame::OnHideWeaponList() {
  if (areaWeaponList) areaWeaponList->Out();
  // Kept, not cleared: closing the list again runs it again.
  if (showWeaponListCompleted_) showWeaponListCompleted_();
}

// Turns a world point into canvas units measured from the centre. On a 1920 by 1080 canvas,
// viewport (0.75, 0.5) gives (480, 0). Without a camera or a RectTransform the result is (0, 0),
// which is also the centre, so callers cannot tell the two apart.
engine::Vec2 UIGame::WorldToCanvas(const engine::Vec3& worldPos) const {
  engine::Camera* cam = nullptr;
  if (CameraManager* cm = CameraManager::instance.Get()) cam = cm->main.Get();
  if (!cam) cam = engine::Camera::main();
  if (!cam) return engine::Vec2(0);
  engine::Vec3 v = cam->WorldToViewportPoint(worldPos);
  engine::Vec2 size(0);
  if (auto* rect = engine::ui::RectTransform::Of(gameObject())) size = rect->LocalRect().Size();
  return {v.x * size.x - size.x * 0.5f, v.y * size.y - size.y * 0.5f};
}

}  // namespace patroller

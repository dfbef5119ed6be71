#include "ui/ui_game.h"

#include "ui/ui_fire_area.h"

#include "battle/buff_data.h"
#include "battle/game_manager.h"
#include "battle/weapon_data.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/store/store.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "ads/local_ad_manager.h"
#include "battle/stage_data.h"
#include "engine/core/scene_manager.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/profile_store.h"
#include "battle/camera_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_button.h"
#include "ui/ui_loading.h"
#include "ui/ui_page.h"

namespace patroller {

void UIGame::Awake() { instance = this; }
void UIGame::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void UIGame::Start() {
  shieldText_ = std::to_string(PlayerManager::currentShieldCount());
  FillWeaponSlots();
}

void UIGame::FillWeaponSlots() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  auto loadout = PlayerManager::CurrentWeapons();
  auto buffs = PlayerManager::CurrentBuffs();
  stageWeapons_.clear();
  gm->weapons.resize(3);
  for (size_t i = 0; i < 3; ++i) {
    WeaponData* src = i < loadout.size() ? loadout[i] : nullptr;
    if (!src) {
      gm->weapons[i].data = nullptr;
      continue;
    }
    auto copy = std::make_shared<WeaponData>(*src);
    BuffData::ApplyToWeapon(*copy, buffs);
    gm->weapons[i].data = copy.get();
    stageWeapons_.push_back(std::move(copy));
  }
  gm->ApplyWeapons();
}

void UIGame::ShowStatus(GameManager& gm) {
  // Until the battle widgets exist, the window's title carries what a player needs to see.
  std::string weapon = "-";
  size_t slot = static_cast<size_t>(gm.CurWeaponIndex());
  if (slot < gm.weapons.size() && gm.weapons[slot].data) {
    const WeaponData& w = *gm.weapons[slot].data;
    const auto* rw = slot < gm.runtimeWeapons.size() && gm.runtimeWeapons[slot] ? &*gm.runtimeWeapons[slot] : nullptr;
    if (!rw) weapon = fmt::format("[{}] {}", slot + 1, w.name);
    else if (rw->reloadTimer > 0) weapon = fmt::format("[{}] {} reloading", slot + 1, w.name);
    else weapon = fmt::format("[{}] {} {}/{}", slot + 1, w.name, rw->ammoCur, w.ammoPerClip);
  }
  const char* state = gm.IsWon() ? "  WON" : (failures_ > 0 && gm.IsGameOver() ? "  LOST" : "");
  engine::Screen::SetTitle(fmt::format("Patroller - {}  HP {}/{}  shields {}  soldiers {}/{}  vehicles {}/{}  {}  coins {}{}",
                                       gm.levelName, PlayerManager::currentHP(), PlayerManager::maxHP(), shieldText_,
                                       enemyKills_, gm.EnemyCount(), vehicleKills_, gm.VehicleCount(), weapon,
                                       PlayerManager::coin(), state));
}

void UIGame::Update() {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  statusTimer_ -= engine::Time::unscaledDeltaTime;
  if (statusTimer_ <= 0) {
    statusTimer_ = 0.25f;
    ShowStatus(*gm);
  }
  // Keys 1-3 pick a slot; firing comes from the game page's fire area.
  if (gm->IsGameOver()) return;
  using engine::Input;
  using engine::Key;
  const Key keys[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3};
  for (int i = 0; i < 3; ++i)
    if (Input::GetKeyDown(keys[i]) && gm->weapons[static_cast<size_t>(i)].data) {
      gm->SetIsFiring(false);
      gm->SetCurWeaponIndex(i);
    }
}

void UIGame::SetIsFiring(bool v) {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  if (v && gm->IsGameOver()) return;
  gm->SetIsFiring(v);
}

void UIGame::OnSuccess() {
  ++successes_;
  engine::log::Info("UIGame: stage won");
  LocalAdManager::Instance().LevelCompleteAnalysis();
  bool boss = false;
  if (StageData* st = LevelManager::currentStage()) boss = st->Type == StageData::StageType::boss;
  // The reward and the advance are one transaction: a kill between them would pay the
  // stage again on the next run, or advance without paying.
  auto win = [&] {
    if (GameManager* gm = GameManager::instance.Get())
      PlayerManager::AddCoin(static_cast<long long>(gm->EnemyCount()) * 50 + static_cast<long long>(gm->VehicleCount()) * 100);
    if (boss) {
      PlayerManager::ClearBuffs();  // held buffs last until a boss stage is won
      PlayerManager::SetCurrentHP(PlayerManager::maxHP());
    }
    LevelManager::NextStage();
  };
  ProfileStore().Batch(win);
  StartRoutine(LoadAfter(boss ? bossStageDelay : nextStageDelay));
}

void UIGame::OnFail() {
  ++failures_;
  engine::log::Info("UIGame: stage lost");
  PlayerManager::SetCurrentHP(PlayerManager::maxHP());
  LocalAdManager::Instance().LevelFailedAnalysis();
  StartRoutine(LoadAfter(nextStageDelay));
}

engine::Routine UIGame::LoadAfter(float seconds) {
  co_await engine::WaitSecondsRealtime(seconds);
  // The WAL goes into the file where the scene switches anyway, not in the frame of the
  // last kill; every write was committed already, so this only bounds the WAL.
  if (engine::Store* st = engine::Store::Current()) st->Checkpoint();
  LoadCurrentStage();
}

StageData* UIGame::StageToLoad() {
  StageData* st = LevelManager::currentStage();
  // No bonus scene yet: a reward stage is passed over.
  for (int guard = 0; st && st->Type == StageData::StageType::reward && guard < 100; ++guard) st = LevelManager::NextStage();
  if (!st) {
    const auto& all = LevelManager::AllStages();  // endless play: a random combat stage
    std::vector<StageData*> combat;
    for (StageData* s : all)
      if (s->NotRewardState()) combat.push_back(s);
    if (combat.empty()) return nullptr;
    st = combat[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(combat.size())))];
  }
  return st;
}

void UIGame::LoadCurrentStage() {
  StageData* st = StageToLoad();
  if (!st) return;
  LocalAdManager::Instance().LevelStartedAnalysis();
  engine::log::Info("UIGame: loading stage {} ({})", st->name, st->scene);
  engine::SceneManager::LoadScene(st->scene);
}

engine::Vec2 UIGame::WorldToCanvas(const engine::Vec3& worldPos) const {
  engine::Camera* cam = nullptr;
  if (CameraManager* cm = CameraManager::instance.Get()) cam = cm->main.Get();
  if (!cam) cam = engine::Camera::main();
  if (!cam) return engine::Vec2(0);
  engine::Vec3 v = cam->WorldToViewportPoint(worldPos);
  engine::Vec2 size(0);
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) size = rect->LocalRect().Size();
  return {v.x * size.x - size.x * 0.5f, v.y * size.y - size.y * 0.5f};
}
}  // namespace patroller

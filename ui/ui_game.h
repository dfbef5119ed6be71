#pragma once
// The game screen of a scene. This is the battle's side of it: the counters, the
// hit-point bar, the shield count, the damage marker, the weapon panels and the success
// and failure calls. The pages and widgets around it arrive with the interface.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace patroller {

class GameManager;
struct StageData;
class WeaponData;

// One weapon slot's panel: what it shows of the clip and the reload.
class WeaponPanel {
 public:
  int AmmoCur() const { return ammoCur_; }
  void SetAmmoCur(int v) { ammoCur_ = v; }
  int AmmoRest() const { return ammoRest_; }
  void SetAmmoRest(int v) { ammoRest_ = v; }
  bool IsAmmoOut() const { return ammoOut_; }
  void SetIsAmmoOut(bool v) { ammoOut_ = v; }
  float ReloadPercent() const { return reloadPercent_; }
  void SetReloadPercent(float v) { reloadPercent_ = v; }

 private:
  int ammoCur_ = 0, ammoRest_ = 0;
  bool ammoOut_ = false;
  float reloadPercent_ = 0;
};

class UIGame : public engine::Component {
 public:
  static inline engine::Ref<UIGame> instance;

  std::vector<WeaponPanel> weaponInfos = std::vector<WeaponPanel>(3);

  float CurrentHPBarValue() const { return hpBar_; }
  void SetCurrentHPBarValue(float v) { hpBar_ = v; }
  int EnemyKillCount() const { return enemyKills_; }
  void SetEnemyKillCount(int v) { enemyKills_ = v; }
  int VehicleDestroyCount() const { return vehicleKills_; }
  void SetVehicleDestroyCount(int v) { vehicleKills_ = v; }
  const std::string& ShieldCountText() const { return shieldText_; }
  void SetShieldCountText(std::string t) { shieldText_ = std::move(t); }
  void DamageMarkerForceIn() { ++damageMarkers_; }
  // The fire control's press and release: the battle fires while it is held.
  void SetIsFiring(bool v);
  int DamageMarkerCount() const { return damageMarkers_; }

  // The result flow, in its first form: a win pays the coins, advances the stage and loads
  // the next one after a few seconds; a loss restores the hit points and replays the stage.
  void OnSuccess();
  void OnFail();
  // The stage a start plays: the current one, past a bonus stage (no bonus scene yet),
  // or in endless play a random combat stage. Null only when the data has no combat stage.
  static StageData* StageToLoad();
  // A world point in canvas units relative to this controller's rectangle's centre, for
  // widgets anchored at the centre (through the rig's main camera). Points behind the
  // camera are not treated specially.
  engine::Vec2 WorldToCanvas(const engine::Vec3& worldPos) const;
  // Loads StageToLoad's scene and reports the start.
  static void LoadCurrentStage();
  float nextStageDelay = 3;  // seconds of real time after a win or a loss
  float bossStageDelay = 5;
  int SuccessCount() const { return successes_; }
  int FailCount() const { return failures_; }

  // Fills the three slots with per-stage copies of the loadout, the held buffs applied,
  // and hands them to the battle controller.
  void FillWeaponSlots();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine LoadAfter(float seconds);
  void ShowStatus(GameManager& gm);
  float statusTimer_ = 0;
  std::vector<std::shared_ptr<WeaponData>> stageWeapons_;  // this stage's copies
  float hpBar_ = 1;
  int enemyKills_ = 0, vehicleKills_ = 0;
  std::string shieldText_;
  int damageMarkers_ = 0;
  int successes_ = 0, failures_ = 0;
};


}  // namespace patroller

#pragma once
// The battle controller of one combat scene: flies the gunship on its circle, fires the
// selected weapon where the pointer is, keeps every slot's clip and reload, alerts the
// enemies on the first shot, counts kills and decides the win and the loss.
#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

class AudioData;
class AudioUnit;
class FXWeaponFiring;
class Patroller;
class WeaponData;

class GameManager : public engine::Component {
 public:
  // One weapon slot; the game screen writes `data` (a per-stage copy) before play.
  struct WeaponInfo {
    WeaponData* data = nullptr;
    int maxAmmo = 0;  // nothing reads it
  };
  // Clip and reload state of one slot.
  struct RuntimeWeaponInfo {
    int ammoCur = 0;
    int ammoRest = 0;
    float reloadTimer = 0;  // seconds left; 0 when not reloading
  };

  static inline engine::Ref<GameManager> instance;

  // Initialises the level flow and, once per run, makes the cohort's level list active
  // (the debug mode's profile value, else the remote configuration's). Whatever reads
  // the current stage runs this first: the program and the boot screen at start, each
  // battle at its start-up (where it retries while the remote value is still unknown).
  static void ChooseLevelList();
  // The templates a battle makes that no scene names: the loadout's shots and muzzle
  // effects, the audio center's sound units. Empty before the global data exists.
  static std::vector<std::string> PlayTemplates();
  // Loads those not loaded yet (a weapon chosen after the scene's load, say).
  static void LoadPlayTemplates();

  // Designer fields.
  std::string levelName;
  std::vector<WeaponInfo> weapons = std::vector<WeaponInfo>(3);
  float hoverHeight = 45;
  float hoverRadius = 65;
  float hoverSpeed = 0.08f;  // radians per second
  float aimHeight = 0;
  engine::Ref<engine::Transform> targetArea;
  engine::Ref<engine::Transform> debrisArea;
  AudioData* audioBGM = nullptr;

  // Run-time state.
  float curHoverRadian = 0;
  engine::Vec3 curHoverPos{0};
  float fireIntervalTimer = 0;
  engine::Ref<FXWeaponFiring> firingFX_L, firingFX_R;
  engine::Ref<AudioUnit> auFiringLoop;
  int leftRightAlt = 1;  // 1 left, -1 right
  bool isFiring = false;
  int curWeaponIndex = 0;
  bool isEnemyAlerted = false;
  int enemyKillCount = 0, vehicleDestroyCount = 0;
  int enemyCount = 0, vehicleCount = 0;
  std::vector<std::optional<RuntimeWeaponInfo>> runtimeWeapons;
  bool enableGreenScreen = false;
  bool isGamePaused = false;
  bool isGameOver = false;
  engine::Vec3 playerAimDir{0};
  int shotCount = 0;  // shots fired this battle (the run summary)

  // Properties.
  patroller::Patroller* Patroller();
  bool IsFiring() const { return isFiring; }
  void SetIsFiring(bool v);
  int CurWeaponIndex() const { return curWeaponIndex; }
  void SetCurWeaponIndex(int i);
  bool IsEnemyAlerted() const { return isEnemyAlerted; }
  void SetIsEnemyAlerted(bool v);
  int EnemyKillCount() const { return enemyKillCount; }
  void SetEnemyKillCount(int v);
  int VehicleDestroyCount() const { return vehicleDestroyCount; }
  void SetVehicleDestroyCount(int v);
  int EnemyCount() const { return enemyCount; }
  void SetEnemyCount(int v);
  int VehicleCount() const { return vehicleCount; }
  void SetVehicleCount(int v);
  bool EnableGreenScreen() const { return enableGreenScreen; }
  void SetEnableGreenScreen(bool v);
  bool IsGamePaused() const { return isGamePaused; }
  void SetIsGamePaused(bool v);
  bool IsGameOver() const { return isGameOver; }
  void SetIsGameOver(bool v);
  float HoverLinearSpeed() const;
  engine::Vec3 PlayerAimDir() const { return playerAimDir; }
  // Where the shots go: a screen point (pixels, origin bottom-left) that the fire control
  // sets from the pointer holding it; the screen's centre until then.
  engine::Vec2 AimScreenPoint() const;
  void SetAimScreenPoint(engine::Vec2 p) {
    aimScreenPoint_ = p;
    hasAimPoint_ = true;
  }
  bool DebugMode() const;
  // Won at most once per battle; see CheckLevelPassed.
  bool IsWon() const { return won_; }
  // The gunship's hit points when the stage was last won or lost (a loss refills them at
  // once); none while the first round is still running.
  std::optional<int> EndHP() const { return endHP_; }

  // Operations.
  void Fire();
  engine::Vec3 Fire_Internal(engine::Transform* muzzle, const engine::Vec3& targetOffset);
  // The same with the aim point already found: every bullet of one shot goes for one point.
  engine::Vec3 Fire_Internal(engine::Transform* muzzle, const engine::Vec3& targetOffset, const engine::Vec3& aim);
  // The point under the pointer that shots go for; the sky sends them at the world origin.
  engine::Vec3 AimPoint() const;
  void CheckLevelPassed();
  void UpdatePatrollerPos();
  void SetHasSound(bool has);
  void SetHasHaptic(bool has);
  void ApplyWeapons();
  // The gunship's contact and trigger handlers forward here.
  void OnPatrollerCollision(engine::GameObject& other);
  void OnPatrollerTrigger();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Vec2 aimScreenPoint_{0};
  bool hasAimPoint_ = false;
  WeaponData* CurrentWeapon() const;
  RuntimeWeaponInfo* CurrentRuntime();
  void Lose(int hp);
  engine::Ref<patroller::Patroller> patroller_;
  bool won_ = false;
  std::optional<int> endHP_;
};

}  // namespace patroller

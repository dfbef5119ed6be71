#pragma once
// The interface controller of every game scene ("SC Start", "SC Level Bonus" and each
// battle): it opens the scene's first page, mirrors the battle into the HUD, starts stages,
// holds the operations the screen's buttons call, and runs the result flow when a battle
// ends. One instance lives on the scene's canvas; `instance` is set when it is created.
//
// The class is spread over files by concern: ui_game.cpp (start-up, HUD values, stage
// starts, navigation), ui_game_result.cpp (after a battle), ui_game_settings.cpp (the
// settings page). Page and widget references are set in content; a missing optional
// widget is skipped.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/rx/subscription.h"
#include "progression/card_item.h"

namespace engine {
class AudioSource;
}
namespace engine::ui {
class Button;
class Dropdown;
class Image;
class Text;
}  // namespace engine::ui

namespace patroller {

class GameManager;
struct StageData;
class WeaponData;
class UIPage;
class UIButton;
class UISwitch;
class UIWeaponInfo;
class UIWeaponStars;
class UIWeaponList;
class UISelectItem;
class UIPopTip;
class UIHealthBarArea;
class UIHitMarkerArea;
class UIHealthBar;
class UIEnemyCounter;
class UILevelInfo;
class TweenAlpha;
class TweenPosition;

// The web pages of the settings page's five social links (http or https only).
class SocialLinks : public engine::Asset {
 public:
  std::vector<std::string> urls;
};

class UIGame : public engine::Component {
 public:
  static inline engine::Ref<UIGame> instance;

  // ---- Pages (each closed by deactivation at scene start) ----
  engine::Ref<UIPage> pageMenu, pageOptions, pageGame, pagePause, pageFailed, pageSucceeded, pageAdFailed,
      pageSelectItem, storePage, piecePage, nextLevelPage, nextLevelMapPage, normalTitle, bossRewardTitle,
      bossRewardPage, tryWeaponPage;
  engine::Ref<TweenPosition> areaWeaponList;  // the weapon list's panel; In slides it in

  // ---- Battle widgets ----
  engine::Ref<UIPopTip> popTipGeneral;
  engine::Ref<UIHealthBarArea> areaHealthBar;
  engine::Ref<UIHitMarkerArea> areaHitMarker;
  engine::Ref<TweenAlpha> damageMarker;
  engine::Ref<UILevelInfo> levelInfo;
  engine::Ref<UIHealthBar> playerHP;
  engine::Ref<UIEnemyCounter> enemyCounterInfantry, enemyCounterVehicle;
  std::vector<engine::Ref<UIWeaponInfo>> weaponInfos;  // the three slots, index = slot
  engine::Ref<engine::ui::Text> currentLevelText, currentStageText;
  engine::Ref<UISwitch> soundSwitch, hapticSwitch, greenScreenSwitch;
  engine::Ref<engine::GameObject> gdprObject;
  engine::Ref<engine::ui::Text> tryAreaNameText, tryWeaponNameText;
  engine::Ref<engine::ui::Image> tryWeaponImage;
  engine::Ref<UIWeaponStars> tryWeaponStars;
  engine::Ref<engine::GameObject> guideObject;
  engine::Ref<engine::ui::Text> timeText, timeShadowText;
  engine::Ref<engine::ui::Text> shieldCountText;
  engine::Ref<engine::Transform> buffsContainer;
  engine::Prefab buffPrefab;  // a buff icon carrying UIBuffItem

  // ---- Result flow widgets ----
  engine::Ref<engine::ui::Text> succeededLevelTitle, coinText, pieceText, failedLevelTitle;
  engine::Ref<UIButton> coinX3AdButton, pieceAdButton;
  engine::Ref<engine::ui::Image> pieceWeaponImage, pieceWeaponFillImage;
  engine::Ref<engine::Transform> successStoreTransform;
  engine::Prefab cardItemPrefab;  // store card released by an advertisement
  engine::Prefab rewardCardItemPrefab;  // store card with a coin price

  // ---- Settings widgets ----
  engine::Ref<engine::ui::Text> serverBonusText;
  engine::Ref<engine::GameObject> bonusBossObject, quillDebuggerButtonObject;
  engine::Ref<engine::ui::Dropdown> bonusBossDropdown, bloodDropdown, levelDropdown;
  engine::Ref<engine::ui::Button> unlockAllWeaponButton;

  // Seconds of game time the result flow waits before the next stage and the start scene.
  float nextStageDelay = 3;
  float bossStageDelay = 5;

  // ---- Properties ----
  bool IsFiring() const { return isFiring_; }
  void SetIsFiring(bool v);
  int EnemyKillCount() const { return enemyKillCount_; }
  void SetEnemyKillCount(int v);
  int VehicleDestroyCount() const { return vehicleDestroyCount_; }
  void SetVehicleDestroyCount(int v);
  float CurrentHPBarValue() const { return currentHPBarValue_; }
  void SetCurrentHPBarValue(float v);
  int CurrentTime() const { return currentTime_; }
  void SetCurrentTime(int v);
  int CurWeaponIndex() const { return curWeaponIndex_; }
  void SetCurWeaponIndex(int v);
  bool IsGamePaused() const { return isGamePaused_; }
  void SetIsGamePaused(bool v);

  // ---- Operations ----
  // A world point in canvas units relative to this controller's rectangle's centre, for
  // widgets anchored at the centre (through the rig's main camera). Points behind the
  // camera are not treated specially.
  engine::Vec2 WorldToCanvas(const engine::Vec3& worldPos) const;
  void OnStart();
  // Starts the current stage (a random combat stage in endless play, never the last one
  // of the flattened list) and reports the start.
  static void LoadCurrentStage();
  // The stage LoadCurrentStage plays now (the endless draw included); null when the data
  // has no stage.
  static StageData* StageToLoad();
  // The scene a stage plays in: "SC Level Bonus" for a reward stage, else its own.
  static std::string SceneOf(const StageData& stage);
  void OnNextLevel();
  void OnRestartLevel();
  void ShowGamePage();
  void OnTryWeapon();
  void OnSkipTryWeapon();
  void OnHideGuide();
  void OnGameQuit();
  void OnBackHome();
  // Slides the weapon list in with `weapon` selected; `completed` runs when it is hidden.
  void OnShowWeaponList(WeaponData* weapon, std::function<void()> completed);
  void OnHideWeaponList();
  // The menu's weapons button: the list with the first equipped weapon selected.
  void OnShowWeapons();
  // The pause page's own buttons (the page opens and closes with the pause flag).
  void OnPause();
  void OnResume();

  // Result flow.
  void OnSuccess();
  void OnShowSuccess();
  void OnBossRewardContinue();
  void ReloadSuccessStore();
  void OnCoinX3Ad();
  void OnExitTheStore();
  void OnPieceAd();
  void OnShowNextLevelLoading();
  void OnFail();
  void OnKeepPlayingAd();
  void OnApplyLoseProgress();

  // Settings page.
  void OnShowOptions();
  void OnShowPrivacy();
  void OnShowSocialMedia(int index);
  void OnSelectBonusboss();
  void OnSelectBloodType();
  void OnSelectLevel();
  void OnUnlockAllWeapon();
  void OnShowQuillDebugger();

  // What the battle writes into the HUD.
  UIWeaponInfo* WeaponPanel(size_t slot) const;  // null when the scene has no such panel
  const std::string& ShieldCountText() const { return shieldText_; }
  void SetShieldCountText(const std::string& text);
  void DamageMarkerForceIn();  // the gunship was hit
  int DamageMarkerCount() const { return damageMarkers_; }

  // The weapon offered on the trial page (null when none).
  WeaponData* CurrentTryWeapon() const { return currentTryWeapon_; }
  // This battle's run-time weapon copies, index = slot (null for an empty slot).
  WeaponData* StageWeapon(int slot) const;
  // Times the result flow ran in this scene (a battle ends once; tests and the bot read it).
  int SuccessCount() const { return successes_; }
  int FailCount() const { return failures_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Losing the window's focus or going to the background pauses a running battle.
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

 private:
  void StartUp();
  void OfferTryWeapon(const std::vector<WeaponData*>& unowned);
  void PrepareStartScene();
  void StartBonusScene();
  void SubscribeSwitches();  // settings page: the three switches' streams
  void SelectInWeaponList(WeaponData* weapon);
  void BuildStore();
  void PauseForBackground();
  engine::Routine PieceProgressAnimation();
  engine::Routine NextLevelLoading();

  bool isFiring_ = false;
  int enemyKillCount_ = 0;
  int vehicleDestroyCount_ = 0;
  float currentHPBarValue_ = 1;
  int currentTime_ = 0;
  int curWeaponIndex_ = 0;
  bool isGamePaused_ = false;
  WeaponData* currentTryWeapon_ = nullptr;
  StageData* endedStage_ = nullptr;
  int currentCoin_ = 0;
  WeaponData* currentPieceUnlockedWeapon_ = nullptr;
  int lastPieceCount_ = 0;
  std::array<std::optional<CardItem>, 2> tempStoreCarItems_;
  std::function<void()> showWeaponListCompleted_;
  std::vector<std::shared_ptr<WeaponData>> stageWeapons_;  // this battle's copies, by slot
  // A battle ends once: the result pages' buttons may be pressed again while a page
  // closes, but pay only once.
  bool rewardPaid_ = false, coinsTripled_ = false, revived_ = false, piecesAdded_ = false, nextLevelShown_ = false;
  bool pausedByFocus_ = false;
  bool listenDropdowns_ = true;  // off while the settings page fills its drop-downs
  std::vector<engine::Ref<engine::AudioSource>> heldSounds_;  // paused with the game
  int backListener_ = 0;
  std::string shieldText_;
  int damageMarkers_ = 0;
  int successes_ = 0, failures_ = 0;
};

}  // namespace patroller

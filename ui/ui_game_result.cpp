// The game screen after a battle: success with its coins, store, pieces and the next
// level; failure with revive, restart, giving up and going home.
#include <cmath>

#include "ads/local_ad_manager.h"
#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/store/store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/profile_store.h"
#include "progression/weapon_manager.h"
#include "ui/ui_button.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"

namespace patroller {

namespace {
// An unset page counts as closed, so callers can guard Out() with this one test and leave pages
// alone that were not opened.
bool IsOpen(const engine::Ref<UIPage>& p) { return p && p->State(); }

// "Level 1-3", or "Endless 4"; taken before the stage counter advances.
std::string StageName() {
  // A null current stage means endless play. Both indices start at 0, so level index 0 with stage
  // index 2 gives "Level 1-3", and endlessIndex 3 gives "Endless 4".
  if (LevelManager::currentStage())
    return "Level " + std::to_string(LevelManager::currentLevelIndex() + 1) + "-" +
           std::to_string(LevelManager::currentStageIndex() + 1);
  return "Endless " + std::to_string(LevelManager::endlessIndex + 1);
}

void Show(const engine::Ref<UIButton>& b, bool on) {
  if (b) b->gameObject().SetActive(on);
}
}  // namespace

// ---- Success -------------------------------------------------------------------------------

void UIGame::OnSuccess() {
  // The battle ends once; a second call (a late kill) pays nothing.
  if (rewardPaid_) return;
  // rewardPaid_ is set inside OnShowSuccess, after the payment. OnShowSuccess does not test the
  // flag itself, so a direct call would pay again.
  OnShowSuccess();
}

// The order matters: the ended stage, the title text and the coins are read first, then the batch
// advances the level and pays. Everything after the batch works from those saved values, because
// LevelManager already points at the next stage.
void UIGame::OnShowSuccess() {
  ++successes_;
  LocalAdManager::Instance().LevelCompleteAnalysis();
  // Kept because NextStage() moves currentStage() on, while the store exit and the next-level page
  // still need this stage's type and piece count. It is null after an endless battle.
  endedStage_ = LevelManager::currentStage();
  const bool boss = endedStage_ && endedStage_->Type == StageData::StageType::boss;
  if (pageGame) pageGame->Out();
  if (pageSucceeded) {
    pageSucceeded->gameObject().SetActive(true);
    pageSucceeded->In();
  }
  // Level index 0 and stage index 2 is the stage titled "Level 1-3". The test has to come before
  // NextStage(), or it would match one stage too early.
  if (LevelManager::currentStage() && LevelManager::currentLevelIndex() == 0 && LevelManager::currentStageIndex() == 2)
    LocalAdManager::Instance().ReviewRate(this);
  const std::string name = StageName();
  GameManager* gm = GameManager::instance.Get();
  // Pays by the battle's enemy totals, not its kill counts: 10 enemies and 2 vehicles give 500 +
  // 200 = 700. Without a battle controller the reward is 0.
  currentCoin_ = gm ? gm->EnemyCount() * 50 + gm->VehicleCount() * 100 : 0;
  if (boss) OnBossRewardContinue();  // the store, before the reward is added
  // The reward, the boss's refills and the advance are one transaction: a kill between
  // them would pay the stage again on the next run, or advance without paying.
  ProfileStore().Batch([&] {
    if (boss) {
      PlayerManager::ClearBuffs();
      PlayerManager::SetCurrentHP(PlayerManager::maxHP());
    }
    // No stage means an endless battle was won, so the endless counter rises as well. The title
    // was built before this and still names the battle just ended.
    if (!endedStage_) ++LevelManager::endlessIndex;
    LevelManager::NextStage();
    PlayerManager::AddCoin(currentCoin_);
  });
  rewardPaid_ = true;
  if (boss) {
    if (bossRewardTitle) bossRewardTitle->In();
  } else {
    if (normalTitle) normalTitle->In();
  }
  if (succeededLevelTitle) succeededLevelTitle->SetText(name);
  if (coinText) coinText->SetText("+" + std::to_string(currentCoin_));
  // A boss stage had its store built before the batch. Building it here too would draw new random
  // cards over the first ones.
  if (!boss) BuildStore();
}

// OnShowSuccess calls this directly for a boss stage, when the reward page may not be open, hence
// the check before closing it. Each call fills the store anew.
void UIGame::OnBossRewardContinue() {
  if (IsOpen(bossRewardPage)) bossRewardPage->Out();
  BuildStore();
}

void UIGame::BuildStore() {
  if (storePage) {
    storePage->gameObject().SetActive(true);
    storePage->In();
  }
  // With a trial weapon, the first card offers that same weapon; its count of -1 is what makes
  // ReloadSuccessStore build an advertisement card. Otherwise both cards are random, one of each
  // weapon card type.
  if (WeaponData* trial = PlayerManager::CurrentTryWeapon()) {
    tempStoreCarItems_[0] = CardItem(CardItem::CardItemType::NewWeapon, -1, "", trial, nullptr, trial->WeaponColor);
    tempStoreCarItems_[1] = CardItem::RandomWeaponStoreCardItem(CardItem::CardItemType::NewWeapon);
  } else {
    tempStoreCarItems_[0] = CardItem::RandomWeaponStoreCardItem(CardItem::CardItemType::NewWeapon);
    tempStoreCarItems_[1] = CardItem::RandomWeaponStoreCardItem(CardItem::CardItemType::NewWeapon2);
  }
  // The trial is cleared after it has been read into the card. ReloadSuccessStore works from the
  // stored cards, so the offer survives the clearing.
  PlayerManager::ClearTryWeapons();
  ReloadSuccessStore();
}

void UIGame::OnCoinX3Ad() {
  if (coinsTripled_) return;
  engine::Ref<UIGame> self(this);
  LocalAdManager::Instance().ShowRewardedVideo("CoinX3Ad", [self] {
    // Tested again here because a second press can ask for another video before the first one has
    // paid. The controller may also be gone by the time the video ends.
    if (!self || self->coinsTripled_) return;
    self->coinsTripled_ = true;
    Show(self->coinX3AdButton, false);
    // The single reward is already in the balance, so two more shares make three: 700 paid earlier
    // plus 1400 now is the 2100 shown.
    PlayerManager::AddCoin(static_cast<long long>(self->currentCoin_) * 2);
    if (self->coinText) self->coinText->SetText("+" + std::to_string(self->currentCoin_ * 3));
    self->ReloadSuccessStore();
  });
}

// Leads to the piece page when the ended stage gave pieces and a weapon is being collected,
// otherwise straight to the next-level page.
void UIGame::OnExitTheStore() {
  if (endedStage_ && endedStage_->pieceCount > 0) {
    if (IsOpen(storePage)) storePage->Out();
    WeaponData* weapon = WeaponManager::GetCurrentPieceWeapon();
    // unlockPiece must be above 0 because the progress below is divided by it.
    if (weapon && weapon->unlockPiece > 0 && !piecesAdded_) {
      piecesAdded_ = true;
      if (piecePage) {
        piecePage->gameObject().SetActive(true);
        piecePage->In();
      }
      // Read before the batch adds the new pieces, so the page opens on the old progress and the
      // animation can move it to the new one.
      lastPieceCount_ = PlayerManager::currentPieceCount();
      const float unlock = static_cast<float>(weapon->unlockPiece);
      // The cast cuts the fraction off: 30 of 80 pieces is 37.5 and shows as "37%".
      if (pieceText)
        pieceText->SetText(std::to_string(static_cast<int>(static_cast<float>(lastPieceCount_) / unlock * 100.f)) +
                           "%");
      if (pieceWeaponImage) pieceWeaponImage->SetSprite(weapon->imageSprite);
      if (pieceWeaponFillImage) {
        pieceWeaponFillImage->SetSprite(weapon->imageSprite);
        pieceWeaponFillImage->SetFillAmount(static_cast<float>(lastPieceCount_) / unlock);
      }
      currentPieceUnlockedWeapon_ = weapon;
      // The pieces and the completion are one transaction.
      bool complete = false;
      ProfileStore().Batch([&] {
        // With 70 pieces held, 15 gained and 80 needed, the count reaches 85, the weapon is
        // unlocked and the count goes back to 0; the 5 extra are not carried over.
        PlayerManager::SetCurrentPieceCount(lastPieceCount_ + endedStage_->pieceCount);
        if (PlayerManager::currentPieceCount() >= weapon->unlockPiece) {
          complete = true;
          WeaponManager::UnlockPieceWeapon(weapon);
          PlayerManager::SetCurrentPieceCount(0);
        }
      });
      // Started after the batch because the routine reads the new piece count from the profile.
      // The next-level page then waits for a later call from the piece page's flow.
      StartRoutine(PieceProgressAnimation());
      Show(pieceAdButton, complete);
      return;
    }
    if (weapon && piecesAdded_) return;  // a second press while the piece page opens
  }
  OnShowNextLevelLoading();
}

engine::Routine UIGame::PieceProgressAnimation() {
  co_await engine::WaitSeconds(1);
  WeaponData* weapon = currentPieceUnlockedWeapon_;
  if (!weapon || weapon->unlockPiece <= 0) co_return;
  const int count = PlayerManager::currentPieceCount();
  // A count of 0 here means the weapon was just completed, since the batch resets it, so the bar
  // fills to 1. Otherwise 45 of 80 gives a fill of 0.5625 and the text "56%".
  const float target = count != 0 ? static_cast<float>(count) / static_cast<float>(weapon->unlockPiece) : 1.f;
  if (pieceText)
    pieceText->SetText(count != 0 ? std::to_string(static_cast<int>(target * 100.f)) + "%" : std::string("100%"));
  if (engine::ui::Image* fill = pieceWeaponFillImage.Get()) {
    engine::Ref<engine::ui::Image> img(fill);
    // The tween outlives this routine, so its callbacks hold a checked reference in case the image
    // is destroyed while it runs.
    engine::Tweens::To([img] { return img ? img->FillAmount() : 0.f; },
                       [img](float v) {
                         if (img) img->SetFillAmount(v);
                       },
                       target, 0.5f)
        .SetTarget(*fill);
  }
}

void UIGame::OnPieceAd() {
  engine::Ref<UIGame> self(this);
  LocalAdManager::Instance().ShowRewardedVideo("WeaponUnlock", [self] {
    if (!self) return;
    Show(self->pieceAdButton, false);
    if (self->currentPieceUnlockedWeapon_) WeaponManager::UnlockWeapon(self->currentPieceUnlockedWeapon_);
    // The next-level page is passed as the list's completion callback, so it opens once the player
    // has closed the weapon list.
    self->OnShowWeaponList(self->currentPieceUnlockedWeapon_, [self] {
      if (self) self->OnShowNextLevelLoading();
    });
  });
}

void UIGame::OnShowNextLevelLoading() {
  if (nextLevelShown_) return;  // one next-level page per battle
  nextLevelShown_ = true;
  if (IsOpen(piecePage)) piecePage->Out();
  if (IsOpen(storePage)) storePage->Out();
  const bool boss = endedStage_ && endedStage_->Type == StageData::StageType::boss;
  // A boss stage shows the map page, matching NextLevelLoading, which returns home after a boss
  // instead of starting a stage.
  if (const engine::Ref<UIPage>& page = boss ? nextLevelMapPage : nextLevelPage) {
    page->gameObject().SetActive(true);
    page->In();
  }
  LocalAdManager::Instance().ShowInterstitial();
  StartRoutine(NextLevelLoading());
}

engine::Routine UIGame::NextLevelLoading() {
  const bool boss = endedStage_ && endedStage_->Type == StageData::StageType::boss;
  co_await engine::WaitSeconds(boss ? bossStageDelay : nextStageDelay);
  // The level was already advanced in OnShowSuccess, so LoadCurrentStage plays the next stage, not
  // the one just won.
  if (boss) OnBackHome();
  else LoadCurrentStage();
}

// ---- Failure -------------------------------------------------------------------------------

void UIGame::OnFail() {
  ++failures_;
  // Cleared at each failure, so a battle lost again after a revive can be revived again.
  revived_ = false;
  LocalAdManager::Instance().LevelFailedAnalysis();
  if (failedLevelTitle) failedLevelTitle->SetText(StageName());
  endedStage_ = LevelManager::currentStage();
  if (pageGame) pageGame->Out();
  if (pageFailed) {
    pageFailed->gameObject().SetActive(true);
    pageFailed->In();
  }
  PlayerManager::SetCurrentHP(PlayerManager::maxHP());
}

void UIGame::OnKeepPlayingAd() {
  engine::Ref<UIGame> self(this);
  LocalAdManager::Instance().ShowRewardedVideo("Revive", [self] {
    // The flag lets one video revive per failure, even if the button was pressed twice before the
    // first video ended.
    if (!self || self->revived_) return;
    self->revived_ = true;
    // Hits taken behind the advertisement do not count against the revived gunship.
    PlayerManager::SetCurrentHP(PlayerManager::maxHP());
    if (GameManager* gm = GameManager::instance.Get()) gm->SetIsGameOver(false);
    self->SetCurrentHPBarValue(1);
    if (self->pageFailed) self->pageFailed->Out();
    if (self->pageGame) self->pageGame->In();
  });
}

void UIGame::OnApplyLoseProgress() {
  LocalAdManager::Instance().ShowInterstitial();
  // The progress is cleared before going home, so the start scene loads with the cleared state.
  LevelManager::ClearStageProgress();
  OnBackHome();
}

}  // namespace patroller

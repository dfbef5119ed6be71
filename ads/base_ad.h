#pragma once
#include <functional>
#include <string>

#include "ads/r_config.h"

namespace engine {
class Component;
}

namespace patroller {

// Everything the game asks of advertising, analytics, consent, review and remote
// configuration. Reached through LocalAdManager::Instance(). Main thread only.
class BaseAd {
 public:
  // Rewarded placements: every rewarded video names one.
  static constexpr const char* CoinX3 = "CoinX3Ad";
  static constexpr const char* Revive = "Revive";
  static constexpr const char* WeaponTrial = "WeaponTrial";
  static constexpr const char* StoreTrialUnlock = "StoreTrialUnlock";
  static constexpr const char* WeaponUnlock = "WeaponUnlock";
  static constexpr const char* RefreshCard = "RefreshCard";
  static constexpr const char* ExtraCard = "ExtraCard";

  virtual ~BaseAd() = default;

  virtual void Initialize() = 0;  // may be called many times
  virtual void ShowInterstitial() = 0;  // the service decides whether one is due
  // `action` runs once if and when the reward is earned, never otherwise.
  virtual void ShowRewardedVideo(const std::string& Placement, std::function<void()> action) = 0;
  // LoadFailed runs on each failed attempt while this is the latest request.
  virtual void LoadRewardedVideo(std::function<void()> LoadSuccesce, std::function<void()> LoadFailed) = 0;
  virtual bool IsRewardVideoReady() = 0;
  virtual void LevelCompleteAnalysis() = 0;
  virtual void LevelFailedAnalysis() = 0;
  virtual void LevelRestartAnalysis() = 0;
  virtual void LevelStartedAnalysis() = 0;
  virtual void ShowPrivacyDialog() = 0;
  virtual bool IsPrivacyReady() = 0;
  virtual void ReviewRate(engine::Component* owner) = 0;
  virtual RConfig LoadRemoteConfig() = 0;  // a new record on every call
  virtual void ABTestBonusbossAnalysis(int bonusboss) = 0;
  virtual void ShowDebugger() = 0;
};

}  // namespace patroller

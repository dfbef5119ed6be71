#pragma once
#include "ads/base_ad.h"

namespace patroller {

// The ad service without any outside service: logs each call and grants at once, so a
// battle runs end to end headless.
class EditorAd : public BaseAd {
 public:
  void Initialize() override;
  void ShowInterstitial() override;
  void ShowRewardedVideo(const std::string& Placement, std::function<void()> action) override;
  void LoadRewardedVideo(std::function<void()> LoadSuccesce, std::function<void()> LoadFailed) override;
  bool IsRewardVideoReady() override { return true; }
  void LevelCompleteAnalysis() override;
  void LevelFailedAnalysis() override;
  void LevelRestartAnalysis() override;
  void LevelStartedAnalysis() override;
  void ShowPrivacyDialog() override;
  bool IsPrivacyReady() override { return true; }
  void ReviewRate(engine::Component* owner) override;
  RConfig LoadRemoteConfig() override { return RConfig{}; }
  void ABTestBonusbossAnalysis(int bonusboss) override;
  void ShowDebugger() override {}
};

}  // namespace patroller

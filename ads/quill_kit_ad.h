#pragma once
#include <string>

#include "ads/base_ad.h"
#include "ads/kit/analytics.h"

namespace patroller {

// The ad service the game runs with: the publisher kit's placements and analytics over
// the mediation, attribution and social services, and the publisher's analytics runtime.
class QuillKitAd : public BaseAd {
 public:
  QuillKitAd();
  ~QuillKitAd() override;

  void Initialize() override;
  void ShowInterstitial() override;
  void ShowRewardedVideo(const std::string& Placement, std::function<void()> action) override;
  void LoadRewardedVideo(std::function<void()> LoadSuccesce, std::function<void()> LoadFailed) override;
  bool IsRewardVideoReady() override;
  void LevelCompleteAnalysis() override;
  void LevelFailedAnalysis() override;
  void LevelRestartAnalysis() override;
  void LevelStartedAnalysis() override;
  void ShowPrivacyDialog() override;
  bool IsPrivacyReady() override;
  void ReviewRate(engine::Component* owner) override;
  RConfig LoadRemoteConfig() override { return RConfig{}; }
  void ABTestBonusbossAnalysis(int) override {}
  void ShowDebugger() override {}

  // "1-1" from the level flow's stored position, or "Endless " and the endless counter.
  static std::string ReturnCurrentLevel();

  // Brings the services up; runs once per process, before the first scene.
  static void OnGameStart();
  static bool GameStartRan();

  static void LogSocialEvent(const QuillStudios::QuillGameEvent& gameEvent);
  static void LogUAEventAttribution(const QuillStudios::QuillGameEvent& gameEvent);

  // A fresh kit and fresh outside services, as in a new process (tests).
  static void ResetAll();

 private:
  QuillStudios::Analytics::Token socialToken_ = 0, uaToken_ = 0;
};

}  // namespace patroller

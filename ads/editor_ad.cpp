/*
 * Answers ad and analytics calls by writing a log line and, for rewarded videos, running the
 * success callback before returning. The tests count several of these texts, so a changed text
 * needs a changed test.
 */
#include "ads/editor_ad.h"

#include "engine/core/log.h"

namespace patroller {

void EditorAd::Initialize() { engine::log::Info("Initialize Analysis and Advertisement"); }
void EditorAd::ShowInterstitial() { engine::log::Info("ShowInterstitial"); }

void EditorAd::ShowRewardedVideo(const std::string&, std::function<void()> action) {
  engine::log::Info("ShowRewardedVideo");
  // An empty std::function throws when called, so a null action is skipped.
  if (action) action();
}

// The failure callback is unnamed because loading here has no failing path.
void EditorAd::LoadRewardedVideo(std::function<void()> LoadSuccesce, std::function<void()>) {
  engine::log::Info("LoadRewardedVideo");
  if (LoadSuccesce) LoadSuccesce();
}

void EditorAd::LevelCompleteAnalysis() { engine::log::Info("LevelCompleteAnalysis"); }
void EditorAd::LevelFailedAnalysis() { engine::log::Info("LevelFailedAnalysis"); }
void EditorAd::LevelRestartAnalysis() { engine::log::Info("LevelRestartAnalysis"); }
void EditorAd::LevelStartedAnalysis() { engine::log::Info("LevelStartedAnalysis"); }
void EditorAd::ShowPrivacyDialog() { engine::log::Info("ShowPrivacyDialog"); }
void EditorAd::ReviewRate(engine::Component*) { engine::log::Info("ReviewRate"); }
void EditorAd::ABTestBonusbossAnalysis(int) { engine::log::Info("ABTestBonusbossAnalysis"); }

}  // namespace patroller

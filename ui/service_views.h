#pragma once
// The screens of the outside services: the full-screen advertisement, the consent dialog
// and the review prompt. One canvas above every scene's (it outlives scene changes), made
// the first time a service has something to show and kept in step with the services every
// frame. The same system applies the player's reduced-motion and text-size choices to each
// scene as it loads.
#include <string>

#include "engine/core/runtime.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace patroller {

class ServiceViews final : public engine::System {
 public:
  static constexpr int kSortOrder = 20000;  // over the game, under an open drop-down list
  static constexpr const char* kCanvasName = "Service Canvas";
  // Paths below the canvas of the buttons a player presses (the bot presses them too).
  static constexpr const char* kAdClosePath = "Advertisement/Card/Close";
  static constexpr const char* kConsentAcceptPath = "Consent/Card/Accept";
  static constexpr const char* kConsentRejectPath = "Consent/Card/Reject";
  static constexpr const char* kReviewNotNowPath = "Review/Card/Not Now";

  static ServiceViews* Get();
  void OnAfterRoutines(float dt) override;
  void OnSceneLoaded(engine::Scene& scene) override;
  // The canvas, made now when it is not yet (null before content is installed).
  engine::GameObject* Canvas();

 private:
  void Build();
  void Sync();
  engine::Ref<engine::GameObject> root_, ad_, adClose_, adReward_, consent_, review_;
  engine::Ref<engine::ui::Text> adTitle_, adCountdown_, adHint_;
};

// Adds the views. With `personCloses` (a window, or the bot headless) an advertisement
// stays until its close button is pressed and the review prompt until it is answered;
// otherwise the services close them by themselves.
void InstallServiceViews(engine::Runtime& rt, bool personCloses);

}  // namespace patroller

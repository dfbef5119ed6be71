/*
 * Adds one engine system that counts frames and, at the sixtieth, opens the requested screen.
 * Settings and consent are finished by that single call. An advertisement or a review prompt only
 * starts a load or request there, so later frames poll it and show the result once, with the
 * shown_ flag stopping a repeat.
 */
#include "app/show_view.h"

#include <memory>

#include "ads/local_ad_manager.h"
#include "engine/core/runtime.h"
#include "engine/services/mediation.h"
#include "engine/services/store_review.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"

namespace patroller::app {

namespace {
using engine::services::AdFormat;
using engine::services::Mediation;
using engine::services::StoreReview;

class ShowView final : public engine::System {
 public:
  explicit ShowView(std::string view) : view_(std::move(view)) {}
  void OnEndOfFrame() override {
    ++frame_;
    if (frame_ == 60) Open();
    // An advertisement is shown once its load has filled.
    if (frame_ > 60 && !shown_ && (view_ == "ad" || view_ == "rewarded")) {
      // Must pick the same format that Open() loaded, since readiness is asked per format and
      // unit.
      const AdFormat f = view_ == "ad" ? AdFormat::Interstitial : AdFormat::Rewarded;
      if (Mediation::IsReady(f, kUnit)) {
        Mediation::Show(f, kUnit);
        shown_ = true;
      }
    }
    // review_ stays null for the other views. The flag is set before the ticket is looked at, so a
    // request that finishes without one is not tried again.
    if (review_ && review_->isDone && !shown_) {
      shown_ = true;
      if (review_->ticket) launch_ = client_.LaunchReviewFlow(review_->ticket);
    }
  }

 private:
  static constexpr const char* kUnit = "preview";
  void Open() {
    if (view_ == "settings") {
      if (UIGame* g = UIGame::instance.Get()) {
        if (g->pageOptions) g->pageOptions->In();
        g->OnShowOptions();
      }
    } else if (view_ == "ad") {
      Mediation::Load(AdFormat::Interstitial, kUnit);
    } else if (view_ == "rewarded") {
      Mediation::Load(AdFormat::Rewarded, kUnit);
    } else if (view_ == "consent") {
      LocalAdManager::Instance().ShowPrivacyDialog();
    } else if (view_ == "review") {
      review_ = client_.RequestReviewFlow();
    }
  }
  std::string view_;
  int frame_ = 0;
  bool shown_ = false;
  StoreReview::Client client_;
  StoreReview::OperationPtr review_, launch_;
};
}  // namespace

bool ShowViewOnStart(engine::Runtime& rt, const std::string& view) {
  // Keep this list in step with the branches of Open(): a name missing here is refused before a
  // system is added.
  if (view != "settings" && view != "ad" && view != "rewarded" && view != "consent" && view != "review") return false;
  rt.AddSystem(std::make_unique<ShowView>(view));
  return true;
}

}  // namespace patroller::app

#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/services/store_review.h"

namespace patroller {

// Asks the store for its review prompt in two steps: a ticket, then the prompt with it.
// Every step is logged with "[IN APP REVIEW]"; errors end the flow, nothing is retried.
class InAppReview : public engine::Component {
 public:
  static InAppReview& Instance();
  static void Request();

  static inline engine::Ref<InAppReview> _instance;
  static inline std::shared_ptr<engine::services::StoreReview::Client> _reviewManager;
  static inline std::shared_ptr<engine::services::StoreReview::Ticket> _playReviewInfo;
  static inline std::string errorMessage;

  void Awake() override;

 private:
  engine::Routine RequestPlayStoreReview();
};

// Hook for the other phone platform's log forwarding; does nothing here.
class IOSPlugin : public engine::Component {
 public:
  static void LogToiOS(const std::string& logString, const std::string& stackTrace, int type);
};

}  // namespace patroller

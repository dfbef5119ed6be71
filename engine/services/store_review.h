#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::services {

// The store's in-app review service. A client asks for a review ticket, then launches the
// prompt with it; both are operations that end a few frames later. The prompt is a state a
// view can draw ("Enjoying the game?", stars, "Not now"); headless it is dismissed by itself
// after a while. As on a phone, the launch never tells whether the player rated.
class StoreReview {
 public:
  enum class ErrorCode { NoError, PlayStoreNotFound, InvalidRequest, ErrorRequestingFlow, ErrorLaunchingFlow };
  static const char* ErrorName(ErrorCode code);

  struct Ticket {
    uint64_t id = 0;
  };
  struct Operation {
    bool isDone = false;
    ErrorCode error = ErrorCode::NoError;
    std::shared_ptr<Ticket> ticket;  // the request's result
    std::string ToString() const;
  };
  using OperationPtr = std::shared_ptr<Operation>;

  // A client of the service (one per request).
  class Client {
   public:
    Client();
    OperationPtr RequestReviewFlow();
    OperationPtr LaunchReviewFlow(const std::shared_ptr<Ticket>& ticket);
    uint64_t id() const { return id_; }

   private:
    uint64_t id_;
  };

  // What the store does with the next operations (tests, --dev): an error or none.
  static inline ErrorCode failRequestWith = ErrorCode::NoError;
  static inline ErrorCode failLaunchWith = ErrorCode::NoError;
  static inline int promptFrames = 240;  // headless: the prompt goes away by itself
  static inline bool autoDismiss = true;

  struct Prompt {
    uint64_t ticket = 0;
    int framesLeft = 0;
  };
  static const Prompt* CurrentPrompt();
  static void Rate(int stars);  // 1..5
  static void NotNow();
  static void Reset();
};

}  // namespace engine::services

/*
 * Runs the store's review prompt as a routine on a component that is created on demand. Request
 * starts the routine, which waits frame by frame for the ticket and then for the prompt launched
 * with it. Client, ticket and last error sit in static fields shared by all requests, and a new
 * request clears the error first.
 */
#include "ads/kit/in_app_review.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace patroller {

using engine::services::StoreReview;

InAppReview& InAppReview::Instance() {
  if (!_instance) {
    engine::GameObject* g = engine::GameObject::Create("InAppReview");
    _instance = g->AddComponent<InAppReview>();
  }
  return *_instance.Get();
}

void InAppReview::Awake() {
  // The first component to wake takes the slot; a later one does not replace it.
  if (!_instance) _instance = this;
}

void InAppReview::Request() {
  engine::log::Info("[IN APP REVIEW] Requested");
  InAppReview& r = Instance();
  r.StartRoutine(r.RequestPlayStoreReview());
}

engine::Routine InAppReview::RequestPlayStoreReview() {
  // The local pointer keeps this flow's client alive across the waits, even if another request
  // replaces the static one meanwhile.
  auto client = std::make_shared<StoreReview::Client>();
  _reviewManager = client;
  errorMessage.clear();
  engine::log::Info("[IN APP REVIEW] ReviewFlow Started");
  StoreReview::OperationPtr request = client->RequestReviewFlow();
  while (!request->isDone) co_await engine::NextFrame{};
  engine::log::Info("[IN APP REVIEW] ReviewFlow result: {}", request->ToString());
  if (request->error != StoreReview::ErrorCode::NoError) {
    errorMessage = StoreReview::ErrorName(request->error);
    engine::log::Error("{}", errorMessage);
    co_return;
  }
  _playReviewInfo = request->ticket;
  engine::log::Info("[IN APP REVIEW] Launch Review Flow");
  StoreReview::OperationPtr launch = client->LaunchReviewFlow(_playReviewInfo);
  while (!launch->isDone) co_await engine::NextFrame{};
  engine::log::Info("[IN APP REVIEW] LaunchFlow operation: {}", launch->ToString());
  // A ticket serves one launch, so it is dropped whether or not the launch succeeded.
  _playReviewInfo = nullptr;
  if (launch->error != StoreReview::ErrorCode::NoError) {
    errorMessage = StoreReview::ErrorName(launch->error);
    engine::log::Info("{}", errorMessage);
  } else {
    engine::log::Info("[IN APP REVIEW] RateApi Complete");
  }
}

void IOSPlugin::LogToiOS(const std::string&, const std::string&, int) {}

}  // namespace patroller

#include "engine/services/store_review.h"

#include <algorithm>
#include <optional>

#include "engine/services/event_log.h"
#include "engine/services/scheduler.h"

namespace engine::services {
namespace {
struct State {
  uint64_t clients = 0, tickets = 0;
  std::optional<StoreReview::Prompt> prompt;
  StoreReview::OperationPtr launch;
  Scheduler::Id job = 0;
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}

void EndPrompt(const char* how, int stars) {
  State& s = S();
  if (!s.prompt) return;
  EventLog::Fields f{{"ticket", static_cast<int64_t>(s.prompt->ticket)}, {"result", how}};
  if (stars > 0) f.emplace_back("stars", stars);
  EventLog::Record("review", "prompt_closed", f);
  s.prompt.reset();
  Scheduler::Cancel(s.job);
  if (auto op = std::move(s.launch)) op->isDone = true;
}
}  // namespace

const char* StoreReview::ErrorName(ErrorCode c) {
  switch (c) {
    case ErrorCode::NoError: return "NoError";
    case ErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
    case ErrorCode::InvalidRequest: return "InvalidRequest";
    case ErrorCode::ErrorRequestingFlow: return "ErrorRequestingFlow";
    case ErrorCode::ErrorLaunchingFlow: return "ErrorLaunchingFlow";
  }
  return "Unknown";
}

std::string StoreReview::Operation::ToString() const {
  return std::string("ReviewOperation(isDone: ") + (isDone ? "true" : "false") + ", error: " + ErrorName(error) + ")";
}

StoreReview::Client::Client() : id_(++S().clients) {}

StoreReview::OperationPtr StoreReview::Client::RequestReviewFlow() {
  auto op = std::make_shared<Operation>();
  ErrorCode fail = failRequestWith;
  EventLog::Record("review", "request_flow", {{"client", static_cast<int64_t>(id_)}});
  Scheduler::After(0.1, [op, fail, id = id_] {
    op->error = fail;
    if (fail == ErrorCode::NoError) {
      op->ticket = std::make_shared<Ticket>();
      op->ticket->id = ++S().tickets;
    }
    EventLog::Record("review", "request_flow_done", {{"client", static_cast<int64_t>(id)}, {"error", ErrorName(fail)}});
    op->isDone = true;
  });
  return op;
}

StoreReview::OperationPtr StoreReview::Client::LaunchReviewFlow(const std::shared_ptr<Ticket>& ticket) {
  auto op = std::make_shared<Operation>();
  EventLog::Record("review", "launch_flow", {{"client", static_cast<int64_t>(id_)}});
  ErrorCode fail = !ticket ? ErrorCode::InvalidRequest : failLaunchWith;
  State& s = S();
  if (fail != ErrorCode::NoError || s.prompt) {
    // A prompt already up: the store shows nothing more and says nothing either.
    op->error = fail;
    Scheduler::After(0.1, [op] { op->isDone = true; });
    return op;
  }
  s.prompt = Prompt{ticket->id, std::max(1, promptFrames)};
  s.launch = op;
  EventLog::Record("review", "prompt_shown", {{"ticket", static_cast<int64_t>(ticket->id)}});
  s.job = Scheduler::EveryFrame([] {
    State& st = S();
    if (!st.prompt) return false;
    if (autoDismiss && --st.prompt->framesLeft <= 0) {
      EndPrompt("not_now", 0);
      return false;
    }
    return true;
  });
  return op;
}

const StoreReview::Prompt* StoreReview::CurrentPrompt() { return S().prompt ? &*S().prompt : nullptr; }
void StoreReview::Rate(int stars) { EndPrompt("rated", std::clamp(stars, 1, 5)); }
void StoreReview::NotNow() { EndPrompt("not_now", 0); }
void StoreReview::Reset() {
  State& s = S();
  Scheduler::Cancel(s.job);
  s = State();
  failRequestWith = failLaunchWith = ErrorCode::NoError;
  promptFrames = 240;
  autoDismiss = true;
}
}  // namespace engine::services

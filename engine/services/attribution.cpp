/*
 * Records what the attribution, social, runtime and analytics services are told, each under its
 * own name in the event log. The flags that turn repeated starts into no-ops, and the callbacks
 * waiting for social initialisation, sit in one process-wide State. Social initialisation is the
 * one asynchronous path: Init queues its callback and a scheduled job completes it a quarter of a
 * second later. Events are recorded whether or not their service was started.
 */
#include "engine/services/attribution.h"

#include "engine/services/scheduler.h"

namespace engine::services {
namespace {
struct State {
  bool attributionStarted = false;
  bool socialInitialized = false, socialInitializing = false;
  std::vector<std::function<void()>> socialWaiting;
  bool runtimeInitialized = false;
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}
}  // namespace

void Attribution::Start(const std::string& appToken, Environment env, bool verbose) {
  if (S().attributionStarted) return;
  S().attributionStarted = true;
  EventLog::Record("attribution", "start",
                   {{"app_token", appToken},
                    {"environment", env == Environment::Production ? "production" : "sandbox"},
                    {"verbose", verbose}});
}
bool Attribution::IsStarted() { return S().attributionStarted; }
void Attribution::TrackEvent(const std::string& token, const std::string& dedupeId) {
  // An event sent before Start is still recorded, with started false, so the log shows calls made
  // too early.
  EventLog::Fields f{{"token", token}, {"started", S().attributionStarted}};
  if (!dedupeId.empty()) f.emplace_back("dedupe_id", dedupeId);
  EventLog::Record("attribution", "track", f);
}
void Attribution::Reset() { S().attributionStarted = false; }

bool SocialLog::IsInitialized() { return S().socialInitialized; }
void SocialLog::Init(std::function<void()> done) {
  State& s = S();
  if (s.socialInitialized) {
    // Handed to the scheduler with zero delay instead of being called here, in line with the first
    // initialisation, which also answers later.
    if (done) Scheduler::After(0, done);
    return;
  }
  if (done) s.socialWaiting.push_back(std::move(done));
  // Callers arriving during the wait only join the list: three calls within 0.25 seconds give one
  // init record and three callbacks.
  if (s.socialInitializing) return;
  s.socialInitializing = true;
  EventLog::Record("social", "init");
  Scheduler::After(0.25, [] {
    State& st = S();
    st.socialInitializing = false;
    st.socialInitialized = true;
    EventLog::Record("social", "initialized");
    // Taking the list out first keeps the loop valid if a callback calls Reset, which clears
    // socialWaiting. The flags are already set, so a callback that calls Init again takes the
    // scheduler branch.
    auto waiting = std::move(st.socialWaiting);
    st.socialWaiting.clear();
    for (auto& fn : waiting) fn();
  });
}
void SocialLog::ActivateApp() { EventLog::Record("social", "activate_app"); }
void SocialLog::LogAppEvent(const std::string& name, const Params* params) {
  // Null params are recorded as an empty object, so the line has a params key either way.
  EventLog::Record("social", "app_event", {{"name", name}, {"params", params ? *params : Params{}}});
}
void SocialLog::Reset() {
  State& s = S();
  s.socialInitialized = s.socialInitializing = false;
  s.socialWaiting.clear();
}

bool MobileRuntime::IsInitialized() { return S().runtimeInitialized; }
void MobileRuntime::Initialize() {
  if (S().runtimeInitialized) return;
  S().runtimeInitialized = true;
  EventLog::Record("runtime", "initialize");
}
void MobileRuntime::Reset() { S().runtimeInitialized = false; }

void PublisherAnalytics::GameStart() { EventLog::Record("analytics", "game_start"); }
void PublisherAnalytics::MissionStarted(const std::string& id) {
  EventLog::Record("analytics", "mission_started", {{"mission", id}});
}
void PublisherAnalytics::MissionCompleted(const std::string& id) {
  EventLog::Record("analytics", "mission_completed", {{"mission", id}});
}
void PublisherAnalytics::MissionFailed(const std::string& id) {
  EventLog::Record("analytics", "mission_failed", {{"mission", id}});
}
void PublisherAnalytics::RewardCollected(const Params& p) {
  EventLog::Record("analytics", "reward_collected", {{"params", p}});
}
}  // namespace engine::services

#pragma once
#include <functional>
#include <string>

#include "engine/services/event_log.h"

namespace engine::services {

// The attribution service: started once with the application's token, then tracks events
// by their event token. Locally it only records what it receives.
class Attribution {
 public:
  enum class Environment { Sandbox, Production };
  static void Start(const std::string& appToken, Environment env, bool verbose);
  static bool IsStarted();
  // `dedupeId` (optional) lets the back end drop a repeat of the same event.
  static void TrackEvent(const std::string& eventToken, const std::string& dedupeId = {});
  static void Reset();
};

// The social network's app-event logging.
class SocialLog {
 public:
  static bool IsInitialized();
  // Completes a moment later; `done` runs then (also when already initialised).
  static void Init(std::function<void()> done = nullptr);
  static void ActivateApp();
  static void LogAppEvent(const std::string& name, const Params* params);
  static void Reset();
};

// The mobile-services runtime: one initialisation per process.
class MobileRuntime {
 public:
  static bool IsInitialized();
  static void Initialize();  // further calls do nothing
  static void Reset();
};

// The publisher's analytics runtime: five reports, none waited for.
class PublisherAnalytics {
 public:
  static void GameStart();
  static void MissionStarted(const std::string& missionId);
  static void MissionCompleted(const std::string& missionId);
  static void MissionFailed(const std::string& missionId);
  static void RewardCollected(const Params& eventParams);
};

}  // namespace engine::services

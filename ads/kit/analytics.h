/*
 * Defines the event model and the static entry points through which the game reports what happens.
 * An event is a name with a map of variant values; callers either use a method of Events, which
 * picks the name and keys, or build a map and call LogEvent themselves. A handler sees only events
 * logged after it was added, and it runs before the logging call returns. ToScalar and ToParams
 * convert the values to the types of the engine's services.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/services/event_log.h"

namespace patroller::QuillStudios {

// Any value an event parameter can hold; monostate is "null".
using AnyValue = std::variant<std::monostate, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                              uint64_t, float, double, std::string>;
// Null becomes monostate, because a std::string must not be built from a null pointer.
inline AnyValue Text(const char* s) { return s ? AnyValue(std::string(s)) : AnyValue(); }
using EventParams = std::map<std::string, AnyValue>;
using EventParamsPtr = std::shared_ptr<EventParams>;

// Only monostate counts: 0, false and an empty text are values.
bool IsNull(const AnyValue& v);
// The value's text form: integers in decimal, floats in their shortest form, texts as is.
std::string ToText(const AnyValue& v);
// True for an integer of any width equal to n, or a float within 1e-7 of n.
bool IsNumberEqual(const AnyValue& v, double n);
// Widens every number to 64 bits, so the result is a bool, text, int64_t, uint64_t, double or an
// empty Scalar.
engine::services::Scalar ToScalar(const AnyValue& v);
// A null map gives empty Params. Null values keep their key, paired with an empty Scalar.
engine::services::Params ToParams(const EventParams* p);

struct QuillGameEvent {
  std::string eventName;
  EventParamsPtr eventParams;  // may be null
  // This form gives the event a map of its own, so logging it does not clear the shared payload.
  explicit QuillGameEvent(std::string name)
      : eventName(std::move(name)), eventParams(std::make_shared<EventParams>()) {}
  // Shares the given map without copying it, so what the hooks write shows in the caller's map.
  QuillGameEvent(std::string name, EventParamsPtr params)
      : eventName(std::move(name)), eventParams(std::move(params)) {}
};
using QuillEventDelegate = std::function<void(const QuillGameEvent&)>;

// `currency` becomes the prefix of both parameter names, joined to the texts in
// Key::Param::PostFix.
struct CurrencyTransaction {
  std::string currency;
  float amount = 0, remaining = 0;
};
struct Currency {
  std::string name;
  float totalEarned = 0, totalSpent = 0;
};

// The publisher kit's event hub: named events go to every OnLogEvent handler after the
// default-parameter hook, user-acquisition events (attribution tokens) to OnLogEventUA.
class Analytics {
 public:
  using Token = uint64_t;
  // Handler lists are replaced atomically, so registration is safe from any thread.
  static Token AddOnAttachDefaultEventParams(std::function<void(EventParams&)> fn);
  // Removing an unknown token changes nothing. A LogEvent already walking the list finishes with
  // the old one, so the hook may still run after this returns.
  static void RemoveOnAttachDefaultEventParams(Token t);
  static Token AddOnLogEvent(QuillEventDelegate fn);
  static void RemoveOnLogEvent(Token t);
  // These handlers get a null eventParams and must test it before reading.
  static Token AddOnLogEventUA(QuillEventDelegate fn);
  static void RemoveOnLogEventUA(Token t);

  // A null map is replaced by the cleared shared payload before any hook or handler runs.
  static void LogEvent(QuillGameEvent gameEvent);
  static void LogEvent(const std::string& eventName);
  // A given map is not cleared first, so this is the way to send a payload filled through
  // CustomEventPayload().
  static void LogEvent(const std::string& eventName, EventParamsPtr eventParams);
  // Parameters with a null name are skipped. The shared payload is cleared for this, so anything
  // added to it beforehand is lost.
  static void LogEvent(const std::string& eventName, const char* paramName, AnyValue value,
                       const char* paramName2 = nullptr, AnyValue value2 = {}, const char* paramName3 = nullptr,
                       AnyValue value3 = {});
  // Skips the default-parameter hooks and the OnLogEvent handlers.
  static void LogEventUA(const std::string& eventName);

  // Adds to what the payload already holds. It has to follow the clearing and precede the send,
  // since LogEvent with a name alone would clear it again.
  static void AddTransactionToPayload(const CurrencyTransaction& t);
  static void AddTransactionsToPayload(const std::vector<CurrencyTransaction>* ts);
  static void AddCurrencyToPayload(const Currency& c);
  static void AddCurrenciesToPayload(const std::vector<Currency>* cs);

  // The one payload map every catalogue call clears, fills and sends.
  static EventParamsPtr CustomEventPayload();
  static void ClearPayload();
  static void Reset();  // no handlers, an empty payload (tests)

  // Handlers receive these texts, and several differ from the constant's name: level_restart is
  // "level_restarted" and all_levels_complete is "completed_all_levels".
  struct Key {
    static constexpr const char* play_session = "play_session";
    static constexpr const char* game_started = "game_started";
    static constexpr const char* level_attempt = "level_attempt";
    static constexpr const char* level_started = "level_started";
    static constexpr const char* level_restart = "level_restarted";
    static constexpr const char* level_skip = "level_skipped";
    static constexpr const char* level_fail = "level_failed";
    static constexpr const char* level_complete = "level_complete";
    static constexpr const char* all_levels_complete = "completed_all_levels";
    static constexpr const char* round_started = "round_started";
    static constexpr const char* round_complete = "round_complete";
    static constexpr const char* tutorial_attempt = "tutorial_attempt";
    static constexpr const char* tutorial_complete = "tutorial_complete";
    static constexpr const char* high_score = "high_score";
    static constexpr const char* item_upgrade = "item_upgrade";
    static constexpr const char* character_upgrade = "character_upgrade";
    static constexpr const char* upgrade_purchase = "upgrade_purchase";
    static constexpr const char* building_upgrade = "building_upgrade";
    static constexpr const char* hint_usage = "hint_usage";
    static constexpr const char* spent_credits = "spent_credits";
    static constexpr const char* content_unlocked = "content_unlocked";
    struct Param {
      static constexpr const char* session_count = "session_count";
      static constexpr const char* level = "level";
      static constexpr const char* rank = "rank";
      static constexpr const char* upgrade_level = "upgrade_level";
      static constexpr const char* tutorial = "tutorial";
      static constexpr const char* item = "item";
      static constexpr const char* upgrade = "upgrade";
      static constexpr const char* character = "character";
      static constexpr const char* building = "building";
      static constexpr const char* score = "score";
      static constexpr const char* success = "success";
      static constexpr const char* virtual_currency_name = "virtual_currency_name";
      static constexpr const char* num_attempts = "num_attempts";
      static constexpr const char* test_group = "test_group";
      static constexpr const char* content = "content";
      static constexpr const char* content_id = "content_id";
      static constexpr const char* result = "result";
      static constexpr const char* placement = "placement";
      static constexpr const char* cost = "cost";
      // Joined to a currency name with an underscore, so "gems" and total_spent give
      // "gems_total_spent".
      struct PostFix {
        static constexpr const char* transaction_amount = "transaction_amount";
        static constexpr const char* remaining = "remaining";
        static constexpr const char* total_earned = "total_earned";
        static constexpr const char* total_spent = "total_spent";
      };
    };
  };

  // The catalogue of standard game events. Each fixed-parameter method clears the shared
  // payload, fills it and logs; each map variant logs the same name with the given map.
  struct Events {
    static void GameStarted();
    static void GameStarted(EventParamsPtr map);
    // The score is sent under "rank" for started, restarted and skipped levels, and under "score"
    // for failed and completed ones. A null score is left out.
    static void LevelStarted(AnyValue level, AnyValue score);
    static void LevelStarted(EventParamsPtr map);
    static void LevelRestart(AnyValue level, AnyValue score);
    static void LevelRestart(EventParamsPtr map);
    static void LevelSkipped(AnyValue level, AnyValue score);
    static void LevelSkipped(EventParamsPtr map);
    static void LevelFailed(AnyValue level, AnyValue score);
    static void LevelFailed(EventParamsPtr map);
    // Both forms also report one particular level to the user-acquisition handlers.
    static void LevelComplete(AnyValue level, AnyValue score);
    static void LevelComplete(EventParamsPtr map);
    static void AllLevelsComplete();
    static void AllLevelsComplete(EventParamsPtr map);
    static void UpgradePurchase(const std::string& upgrade, int upgradeLevel, int cost);
    // Sends no `cost`; each transaction adds its amount and remaining balance instead. A null list
    // adds nothing.
    static void UpgradePurchase(const std::string& upgrade, int upgradeLevel,
                                const std::vector<CurrencyTransaction>* transactions);
    static void UpgradePurchase(EventParamsPtr map);
    // The default of -1 means no number; 0 is sent.
    static void ContentUnlocked(const std::string& contentName, int contentNumber = -1);
    static void ContentUnlocked(EventParamsPtr map);
    static void TutorialComplete(AnyValue step);
    static void TutorialComplete(EventParamsPtr map);
    static void HighScoreUnlocked(AnyValue level, AnyValue score);
    static void HighScoreUnlocked(EventParamsPtr map);
    // Negative counts are left out, and win_percent needs both counts and a sum above zero.
    static void RoundStarted(AnyValue round, int wins = -1, int loses = -1);
    static void RoundStarted(EventParamsPtr map);
    static void RoundComplete(AnyValue round, int wins = -1, int loses = -1);
    static void RoundComplete(EventParamsPtr map);
    // Attempts are sent only from 1 up, unlike content numbers, where 0 counts.
    static void HintUsage(AnyValue level, AnyValue score, int numLevelAttempts = -1);
    static void HintUsage(EventParamsPtr map);
    static void TrackSessions(int sessionCount, int level, const std::string& testGroup);
    static void TrackSessions(int sessionCount, EventParamsPtr map);

    static void RewardVideoShowRequest(const std::string& placement, AnyValue level);
    // The map forms of the advertisement reports clear the shared payload first, so they need a
    // map other than that one.
    static void RewardVideoShowRequest(EventParamsPtr map);
    static void RewardVideoFailedToDisplay(const std::string& placement, AnyValue level);
    static void RewardVideoFailedToDisplay(EventParamsPtr map);
    static void RewardVideoStart(const std::string& placement, AnyValue level);
    static void RewardVideoStart(EventParamsPtr map);
    static void RewardVideoEnd(const std::string& placement, AnyValue level);
    static void RewardVideoEnd(EventParamsPtr map);
    static void RewardVideoRewardReceived(const std::string& placement, AnyValue level);
    static void RewardVideoRewardReceived(EventParamsPtr map);
    static void RewardVideoClicked(const std::string& placement, AnyValue level);
    static void RewardVideoClicked(EventParamsPtr map);
    static void InterstitialShowRequest(const std::string& placement, AnyValue level);
    static void InterstitialShowRequest(EventParamsPtr map);
    static void InterstitialFailedToDisplay(const std::string& placement, AnyValue level);
    static void InterstitialFailedToDisplay(EventParamsPtr map);
    static void InterstitialStart(const std::string& placement, AnyValue level);
    static void InterstitialStart(EventParamsPtr map);
    static void InterstitialEnd(const std::string& placement, AnyValue level);
    static void InterstitialEnd(EventParamsPtr map);
    static void InterstitalVideoClicked(const std::string& placement, AnyValue level);
    static void InterstitalVideoClicked(EventParamsPtr map);
  };
};

}  // namespace patroller::QuillStudios

/*
 * Turns game milestones into named events with a parameter map and hands them to the registered
 * handlers. A fixed-parameter catalogue call clears the hub's single payload map, fills it and
 * passes it to LogEvent, which lets the default-parameter hooks write into it and then runs the
 * log handlers in order of registration. Advertisement reports go to RewardedAd or Interstitial
 * instead. Because one map is reused, its contents hold only until the next clearing call, so a
 * handler that needs them later has to copy them. The payload has no lock, so logging calls belong
 * on one thread.
 */
#include "ads/kit/analytics.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>

#include "ads/kit/interstitial.h"
#include "ads/kit/retention.h"
#include "ads/kit/rewarded_ad.h"

namespace patroller::QuillStudios {

bool IsNull(const AnyValue& v) { return std::holds_alternative<std::monostate>(v); }

// A bool gives "True" or "False" and null gives an empty text. The one-byte integers are character
// types, so they are widened to int first: the value 65 becomes "65", not "A".
std::string ToText(const AnyValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using V = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<V, std::monostate>) return "";
        else if constexpr (std::is_same_v<V, bool>) return x ? "True" : "False";
        else if constexpr (std::is_same_v<V, std::string>) return x;
        else if constexpr (std::is_same_v<V, int8_t> || std::is_same_v<V, uint8_t>) return std::to_string(int{x});
        else return fmt::format("{}", x);
      },
      v);
}

// Integers are compared twice, because turning a large one into a double can round it:
// 9007199254740993 becomes 9007199254740992.0 and equals that n, but n cast back is
// 9007199254740992 and differs. A fraction such as n = 5.5 already fails the first comparison. For
// unsigned values a negative n is refused before the cast, which would be undefined.
bool IsNumberEqual(const AnyValue& v, double n) {
  return std::visit(
      [n](const auto& x) -> bool {
        using V = std::decay_t<decltype(x)>;
        // Null, bool and text never equal a number, so true is not 1 and "5" is not 5.
        if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, bool> || std::is_same_v<V, std::string>)
          return false;
        else if constexpr (std::is_floating_point_v<V>) return std::fabs(static_cast<double>(x) - n) < 1e-7;
        else if constexpr (std::is_signed_v<V>) return static_cast<double>(x) == n && static_cast<int64_t>(n) == x;
        else return n >= 0 && static_cast<double>(x) == n && static_cast<uint64_t>(n) == x;
      },
      v);
}

// A float is widened to double without rounding back to its short decimal form, so 0.1f arrives as
// about 0.1000000015.
engine::services::Scalar ToScalar(const AnyValue& v) {
  return std::visit(
      [](const auto& x) -> engine::services::Scalar {
        using V = std::decay_t<decltype(x)>;
        // bool has to be caught here: as an unsigned type it would fall through to the last branch
        // and arrive as 0 or 1.
        if constexpr (std::is_same_v<V, std::monostate>) return {};
        else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) return x;
        else if constexpr (std::is_floating_point_v<V>) return static_cast<double>(x);
        else if constexpr (std::is_signed_v<V>) return static_cast<int64_t>(x);
        else return static_cast<uint64_t>(x);
      },
      v);
}

engine::services::Params ToParams(const EventParams* p) {
  engine::services::Params out;
  if (p)
    for (auto& [k, v] : *p) out[k] = ToScalar(v);
  return out;
}

namespace {
// A handler list that is replaced as a whole, never edited in place.
template <class F>
class HandlerList {
 public:
  using List = std::vector<std::pair<Analytics::Token, F>>;
  Analytics::Token Add(F fn) {
    // Tokens start at 1 and Clear() does not restart the count, so an old token does not match a
    // newer handler.
    Analytics::Token t = ++next_;
    // `fn` is copied, not moved, since Update may run the edit more than once.
    Update([&](List& l) { l.emplace_back(t, fn); });
    return t;
  }
  void Remove(Analytics::Token t) {
    Update([&](List& l) { std::erase_if(l, [t](const auto& e) { return e.first == t; }); });
  }
  // The list is null after this and before the first Add, so users of Get() test it.
  void Clear() { list_.store(nullptr); }
  std::shared_ptr<const List> Get() const { return list_.load(); }

 private:
  template <class Edit>
  void Update(Edit edit) {
    // Copies the current list, edits the copy and publishes it only if no other thread replaced
    // the list meanwhile. A reader holding the old list keeps it alive and unchanged through its
    // shared_ptr.
    std::shared_ptr<const List> old = list_.load();
    for (;;) {
      auto copy = std::make_shared<List>(old ? *old : List{});
      edit(*copy);
      // On failure `old` is reloaded with the current list, so the next round starts from the
      // other thread's edit and loses nothing. The weak form may also fail without a real change,
      // which only costs a round.
      if (list_.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(copy)))) return;
    }
  }
  std::atomic<std::shared_ptr<const List>> list_;
  std::atomic<Analytics::Token> next_{0};
};

struct Hub {
  HandlerList<std::function<void(EventParams&)>> defaults;
  HandlerList<QuillEventDelegate> onLog, onLogUA;
  // The pointer stays the same for the life of the process; only the map's contents change, so
  // every holder sees each clear and fill.
  EventParamsPtr payload = std::make_shared<EventParams>();
};
Hub& H() {
  static Hub& h = *new Hub();  // never destroyed: handlers may be removed during exit
  return h;
}
EventParams& P() { return *H().payload; }
// Clears the shared map and returns it. Earlier holders of the pointer see their entries vanish,
// so values wanted from the old contents must be read first.
EventParamsPtr Fresh() {
  P().clear();
  return H().payload;
}
}  // namespace

Analytics::Token Analytics::AddOnAttachDefaultEventParams(std::function<void(EventParams&)> fn) {
  return H().defaults.Add(std::move(fn));
}
void Analytics::RemoveOnAttachDefaultEventParams(Token t) { H().defaults.Remove(t); }
Analytics::Token Analytics::AddOnLogEvent(QuillEventDelegate fn) { return H().onLog.Add(std::move(fn)); }
void Analytics::RemoveOnLogEvent(Token t) { H().onLog.Remove(t); }
Analytics::Token Analytics::AddOnLogEventUA(QuillEventDelegate fn) { return H().onLogUA.Add(std::move(fn)); }
void Analytics::RemoveOnLogEventUA(Token t) { H().onLogUA.Remove(t); }

// Hooks run once the caller's values are in place, so they can overwrite them, and they write into
// the caller's own map, which keeps the additions. Handlers then see the finished map. A handler
// must not start another event on the shared payload while this one uses it, because that would
// clear what later handlers read.
void Analytics::LogEvent(QuillGameEvent e) {
  if (!e.eventParams) e.eventParams = Fresh();
  // The loop walks a snapshot, so a hook may add or remove hooks meanwhile; such changes show from
  // the next Get().
  if (auto d = H().defaults.Get())
    for (auto& [t, fn] : *d) fn(*e.eventParams);
  if (auto l = H().onLog.Get())
    for (auto& [t, fn] : *l) fn(e);
}
void Analytics::LogEvent(const std::string& name) { LogEvent(QuillGameEvent(name, nullptr)); }
void Analytics::LogEvent(const std::string& name, EventParamsPtr params) {
  LogEvent(QuillGameEvent(name, std::move(params)));
}
void Analytics::LogEvent(const std::string& name, const char* n1, AnyValue v1, const char* n2, AnyValue v2,
                         const char* n3, AnyValue v3) {
  EventParamsPtr p = Fresh();
  if (n1) (*p)[n1] = std::move(v1);
  if (n2) (*p)[n2] = std::move(v2);
  if (n3) (*p)[n3] = std::move(v3);
  LogEvent(name, p);
}
void Analytics::LogEventUA(const std::string& name) {
  // Null instead of Fresh(), so a payload being filled survives. LevelComplete relies on this, as
  // it calls LogEventUA with its map already filled.
  QuillGameEvent e(name, nullptr);
  if (auto l = H().onLogUA.Get())
    for (auto& [t, fn] : *l) fn(e);
}

void Analytics::AddTransactionToPayload(const CurrencyTransaction& t) {
  // A transaction in "gems" writes "gems_transaction_amount" and "gems_remaining"; a second one in
  // the same currency replaces both.
  P()[t.currency + "_" + Key::Param::PostFix::transaction_amount] = t.amount;
  P()[t.currency + "_" + Key::Param::PostFix::remaining] = t.remaining;
}
void Analytics::AddTransactionsToPayload(const std::vector<CurrencyTransaction>* ts) {
  if (ts)
    for (auto& t : *ts) AddTransactionToPayload(t);
}
void Analytics::AddCurrencyToPayload(const Currency& c) {
  P()[c.name + "_" + Key::Param::PostFix::total_earned] = c.totalEarned;
  P()[c.name + "_" + Key::Param::PostFix::total_spent] = c.totalSpent;
}
void Analytics::AddCurrenciesToPayload(const std::vector<Currency>* cs) {
  if (cs)
    for (auto& c : *cs) AddCurrencyToPayload(c);
}

EventParamsPtr Analytics::CustomEventPayload() { return H().payload; }
void Analytics::ClearPayload() { P().clear(); }
void Analytics::Reset() {
  H().defaults.Clear();
  H().onLog.Clear();
  H().onLogUA.Clear();
  P().clear();
}

// ---- The catalogue ----------------------------------------------------------------------

namespace {
using K = Analytics::Key;
using Param = Analytics::Key::Param;

// A null level is still written, as a null value; only the score is optional. The caller names the
// score's key, "rank" or "score".
void LevelWith(const char* event, const char* scoreKey, AnyValue level, AnyValue score) {
  EventParamsPtr p = Fresh();
  (*p)[Param::level] = std::move(level);
  if (!IsNull(score)) (*p)[scoreKey] = std::move(score);
  Analytics::LogEvent(event, p);
}

// Leaves its result in the shared payload for the caller to send. With 3 wins and 1 loss
// win_percent is 3 / 4 = 0.75, a fraction and not 75. With 0 and 0 the counts are sent without it,
// which avoids dividing by zero.
void FillRound(AnyValue round, int wins, int loses) {
  EventParamsPtr p = Fresh();
  (*p)["round"] = std::move(round);
  if (wins >= 0) (*p)["wins"] = wins;
  if (loses >= 0) (*p)["loses"] = loses;
  if (wins >= 0 && loses >= 0 && wins + loses > 0)
    (*p)["win_percent"] = static_cast<float>(wins) / static_cast<float>(wins + loses);
}

EventParamsPtr PlacementLevel(const std::string& placement, AnyValue level) {
  EventParamsPtr p = Fresh();
  (*p)[Param::placement] = placement;
  (*p)[Param::level] = std::move(level);
  return p;
}

// Map variants of the advertisement reports start from a cleared payload too.
EventParamsPtr Given(EventParamsPtr map) {
  // The given map must not be the shared payload itself, or it would be emptied before it is sent.
  P().clear();
  return map;
}
}  // namespace

void Analytics::Events::GameStarted() {
  // Comes before Fresh(), so anything it might leave in the payload is cleared and does not travel
  // with game_started.
  Retention::TryLogRetention();
  Analytics::LogEvent(K::game_started, Fresh());
}
void Analytics::Events::GameStarted(EventParamsPtr map) {
  Retention::TryLogRetention();
  Analytics::LogEvent(K::game_started, std::move(map));
}
void Analytics::Events::LevelStarted(AnyValue l, AnyValue s) { LevelWith(K::level_started, Param::rank, l, s); }
void Analytics::Events::LevelStarted(EventParamsPtr m) { Analytics::LogEvent(K::level_started, std::move(m)); }
void Analytics::Events::LevelRestart(AnyValue l, AnyValue s) { LevelWith(K::level_restart, Param::rank, l, s); }
void Analytics::Events::LevelRestart(EventParamsPtr m) { Analytics::LogEvent(K::level_restart, std::move(m)); }
void Analytics::Events::LevelSkipped(AnyValue l, AnyValue s) { LevelWith(K::level_skip, Param::rank, l, s); }
void Analytics::Events::LevelSkipped(EventParamsPtr m) { Analytics::LogEvent(K::level_skip, std::move(m)); }
void Analytics::Events::LevelFailed(AnyValue l, AnyValue s) { LevelWith(K::level_fail, Param::score, l, s); }
void Analytics::Events::LevelFailed(EventParamsPtr m) { Analytics::LogEvent(K::level_fail, std::move(m)); }

void Analytics::Events::LevelComplete(AnyValue level, AnyValue score) {
  EventParamsPtr p = Fresh();
  (*p)[Param::level] = std::move(level);
  if (!IsNull(score)) (*p)[Param::score] = std::move(score);
  // Goes through the map form so that the check for level 5 applies here too.
  LevelComplete(p);
}
void Analytics::Events::LevelComplete(EventParamsPtr map) {
  if (map) {
    // Looked up before LogEvent runs the hooks, so a level that only a hook adds is not seen.
    auto it = map->find(Param::level);
    // An int 5 sends "level_complete_5" to the UA handlers ahead of the ordinary event; level 6 or
    // the text "5" sends only the ordinary one.
    if (it != map->end() && IsNumberEqual(it->second, 5))
      Analytics::LogEventUA(std::string("level_complete_") + ToText(it->second));
  }
  Analytics::LogEvent(K::level_complete, std::move(map));
}

void Analytics::Events::AllLevelsComplete() { Analytics::LogEvent(K::all_levels_complete, Fresh()); }
void Analytics::Events::AllLevelsComplete(EventParamsPtr m) {
  Analytics::LogEvent(K::all_levels_complete, std::move(m));
}

void Analytics::Events::UpgradePurchase(const std::string& upgrade, int upgradeLevel, int cost) {
  EventParamsPtr p = Fresh();
  (*p)[Param::upgrade] = upgrade;
  (*p)[Param::upgrade_level] = upgradeLevel;
  (*p)[Param::cost] = cost;
  Analytics::LogEvent(K::upgrade_purchase, p);
}
void Analytics::Events::UpgradePurchase(const std::string& upgrade, int upgradeLevel,
                                        const std::vector<CurrencyTransaction>* transactions) {
  EventParamsPtr p = Fresh();
  (*p)[Param::upgrade] = upgrade;
  (*p)[Param::upgrade_level] = upgradeLevel;
  // Writes through P(), which is the same map as `p`, so it must stay between Fresh() and the
  // send.
  Analytics::AddTransactionsToPayload(transactions);
  Analytics::LogEvent(K::upgrade_purchase, p);
}
void Analytics::Events::UpgradePurchase(EventParamsPtr m) { Analytics::LogEvent(K::upgrade_purchase, std::move(m)); }

void Analytics::Events::ContentUnlocked(const std::string& contentName, int contentNumber) {
  EventParamsPtr p = Fresh();
  (*p)[Param::content] = contentName;
  if (contentNumber >= 0) (*p)[Param::content_id] = contentNumber;
  Analytics::LogEvent(K::content_unlocked, p);
}
void Analytics::Events::ContentUnlocked(EventParamsPtr m) { Analytics::LogEvent(K::content_unlocked, std::move(m)); }

void Analytics::Events::TutorialComplete(AnyValue step) {
  EventParamsPtr p = Fresh();
  if (!IsNull(step)) (*p)["step"] = std::move(step);
  Analytics::LogEvent(K::tutorial_complete, p);
}
void Analytics::Events::TutorialComplete(EventParamsPtr m) { Analytics::LogEvent(K::tutorial_complete, std::move(m)); }

// Unlike LevelWith, this writes both values even when they are null.
void Analytics::Events::HighScoreUnlocked(AnyValue level, AnyValue score) {
  EventParamsPtr p = Fresh();
  (*p)[Param::level] = std::move(level);
  (*p)[Param::score] = std::move(score);
  Analytics::LogEvent(K::high_score, p);
}
void Analytics::Events::HighScoreUnlocked(EventParamsPtr m) { Analytics::LogEvent(K::high_score, std::move(m)); }

void Analytics::Events::RoundStarted(AnyValue round, int wins, int loses) {
  FillRound(std::move(round), wins, loses);
  // FillRound filled this same map; calling Fresh() here would empty it.
  Analytics::LogEvent(K::round_started, H().payload);
}
void Analytics::Events::RoundStarted(EventParamsPtr m) { Analytics::LogEvent(K::round_started, std::move(m)); }
void Analytics::Events::RoundComplete(AnyValue round, int wins, int loses) {
  FillRound(std::move(round), wins, loses);
  Analytics::LogEvent(K::round_complete, H().payload);
}
void Analytics::Events::RoundComplete(EventParamsPtr m) { Analytics::LogEvent(K::round_complete, std::move(m)); }

void Analytics::Events::HintUsage(AnyValue level, AnyValue score, int numLevelAttempts) {
  EventParamsPtr p = Fresh();
  (*p)[Param::level] = std::move(level);
  if (!IsNull(score)) (*p)[Param::score] = std::move(score);
  if (numLevelAttempts > 0) (*p)[Param::num_attempts] = numLevelAttempts;
  Analytics::LogEvent(K::hint_usage, p);
}
void Analytics::Events::HintUsage(EventParamsPtr m) { Analytics::LogEvent(K::hint_usage, std::move(m)); }

// A sessionCount of 3 logs "play_session_3", so each count is an event name of its own.
void Analytics::Events::TrackSessions(int sessionCount, int level, const std::string& testGroup) {
  EventParamsPtr p = Fresh();
  (*p)[Param::level] = level;
  if (!testGroup.empty()) (*p)[Param::test_group] = testGroup;
  Analytics::LogEvent(std::string(K::play_session) + "_" + std::to_string(sessionCount), p);
}
void Analytics::Events::TrackSessions(int sessionCount, EventParamsPtr m) {
  Analytics::LogEvent(std::string(K::play_session) + "_" + std::to_string(sessionCount), std::move(m));
}

// The parameters are built here, but the report is handed to RewardedAd, which receives the filled
// payload.
void Analytics::Events::RewardVideoShowRequest(const std::string& pl, AnyValue l) {
  RewardedAd::SendShowRequest(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoShowRequest(EventParamsPtr m) { RewardedAd::SendShowRequest(Given(std::move(m))); }
void Analytics::Events::RewardVideoFailedToDisplay(const std::string& pl, AnyValue l) {
  RewardedAd::SendFailedToDisplay(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoFailedToDisplay(EventParamsPtr m) {
  RewardedAd::SendFailedToDisplay(Given(std::move(m)));
}
void Analytics::Events::RewardVideoStart(const std::string& pl, AnyValue l) {
  RewardedAd::SendStart(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoStart(EventParamsPtr m) { RewardedAd::SendStart(Given(std::move(m))); }
void Analytics::Events::RewardVideoEnd(const std::string& pl, AnyValue l) {
  RewardedAd::SendEnd(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoEnd(EventParamsPtr m) { RewardedAd::SendEnd(Given(std::move(m))); }
void Analytics::Events::RewardVideoRewardReceived(const std::string& pl, AnyValue l) {
  RewardedAd::SendRewardReceived(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoRewardReceived(EventParamsPtr m) {
  RewardedAd::SendRewardReceived(Given(std::move(m)));
}
void Analytics::Events::RewardVideoClicked(const std::string& pl, AnyValue l) {
  RewardedAd::SendClicked(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::RewardVideoClicked(EventParamsPtr m) { RewardedAd::SendClicked(Given(std::move(m))); }
// From here on the same pairs of calls go to Interstitial.
void Analytics::Events::InterstitialShowRequest(const std::string& pl, AnyValue l) {
  Interstitial::SendShowRequest(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::InterstitialShowRequest(EventParamsPtr m) {
  Interstitial::SendShowRequest(Given(std::move(m)));
}
void Analytics::Events::InterstitialFailedToDisplay(const std::string& pl, AnyValue l) {
  Interstitial::SendFailedToDisplay(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::InterstitialFailedToDisplay(EventParamsPtr m) {
  Interstitial::SendFailedToDisplay(Given(std::move(m)));
}
void Analytics::Events::InterstitialStart(const std::string& pl, AnyValue l) {
  Interstitial::SendStart(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::InterstitialStart(EventParamsPtr m) { Interstitial::SendStart(Given(std::move(m))); }
void Analytics::Events::InterstitialEnd(const std::string& pl, AnyValue l) {
  Interstitial::SendEnd(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::InterstitialEnd(EventParamsPtr m) { Interstitial::SendEnd(Given(std::move(m))); }
void Analytics::Events::InterstitalVideoClicked(const std::string& pl, AnyValue l) {
  Interstitial::SendClicked(PlacementLevel(pl, std::move(l)));
}
void Analytics::Events::InterstitalVideoClicked(EventParamsPtr m) { Interstitial::SendClicked(Given(std::move(m))); }

}  // namespace patroller::QuillStudios

/*
 * Turns an earned reward into one group of store changes, keyed by impression id. The store holds
 * the pending notes and the outbox as lines of text, plus a paid mark for each id; a process-wide
 * State holds the grant flag, the tokens raised during a grant and the replay functions. Pay
 * carries one reward through, and Recover sends leftovers of an earlier run through the same Pay,
 * so replays have to be registered before Recover is called.
 */
#include "ads/kit/reward_ledger.h"

#include <algorithm>
#include <sstream>

#include "ads/kit/analytics.h"
#include "ads/kit/rewarded_ad.h"
#include "engine/core/log.h"
#include "engine/store/store.h"

namespace patroller::QuillStudios {
namespace {
constexpr const char* kPendingKey = "reward_pending";
constexpr const char* kOutboxKey = "reward_outbox";
const std::string kPaidPrefix = "reward_paid:";

struct State {
  bool inGrant = false;
  std::vector<std::string> queued;
  std::map<std::string, std::function<void()>> replays;
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}

// Blank lines are dropped, so empty text yields no entries. An entry must not contain a line
// break, or it would read back as two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

void FlushOutbox(engine::Store& st) {
  std::vector<std::string> out = Lines(st.GetString(kOutboxKey));
  if (out.empty()) return;
  // Sent first, then emptied: a kill in between repeats a token rather than losing it.
  for (const std::string& l : out) {
    // An outbox line is the impression id, a tab and the token: "x1\tabc" sends "abc". A line
    // without a tab is sent whole.
    size_t tab = l.find('\t');
    Analytics::LogEventUA(tab == std::string::npos ? l : l.substr(tab + 1));
  }
  st.DeleteKey(kOutboxKey);
}
}  // namespace

bool RewardLedger::IsPaid(const std::string& adId) {
  engine::Store* st = engine::Store::Current();
  return st && st->GetInt(kPaidPrefix + adId, 0) > 0;
}
bool RewardLedger::InGrant() { return S().inGrant; }

void RewardLedger::SendToken(const std::string& token) {
  // Queued tokens reach the outbox in the same batch as the grant, so a grant that fails sends
  // none.
  if (S().inGrant) S().queued.push_back(token);
  else Analytics::LogEventUA(token);
}

bool RewardLedger::Pay(const std::string& adId, const std::string& placement, const std::function<void()>& grant) {
  engine::Store* st = engine::Store::Current();
  if (!st) {  // no profile at all: nothing can be made durable, pay as asked
    if (grant) grant();
    return true;
  }
  // An empty id cannot be marked as paid, so it is refused like a repeat.
  if (adId.empty() || IsPaid(adId)) return false;
  const std::string note = adId + "\t" + placement;
  std::vector<std::string> pending = Lines(st->GetString(kPendingKey));
  // Recover calls in with the note already stored, so it is added only when absent. This write
  // stays outside the batch so that a failed grant cannot undo it.
  if (std::find(pending.begin(), pending.end(), note) == pending.end()) {
    pending.push_back(note);
    st->SetString(kPendingKey, Join(pending));
  }
  State& s = S();
  s.inGrant = true;
  s.queued.clear();
  bool ok = false;
  try {
    ok = st->Batch([&] {
      // The grant has to run before the outbox is built, since it is what fills the queue.
      if (grant) grant();
      // Starts from the stored outbox so that tokens an earlier run left unsent are kept.
      std::vector<std::string> out = Lines(st->GetString(kOutboxKey));
      for (const std::string& t : s.queued) out.push_back(adId + "\t" + t);
      if (!out.empty()) st->SetString(kOutboxKey, Join(out));
      st->SetInt(kPaidPrefix + adId, 1);
      // Read afresh, because the grant has run since the list was first loaded.
      std::vector<std::string> left = Lines(st->GetString(kPendingKey));
      std::erase(left, note);
      st->SetString(kPendingKey, Join(left));
    });
  } catch (const std::exception& e) {
    engine::log::Error("Quill Kit: the reward for {} failed ({}); it stays pending", placement, e.what());
    ok = false;
  }
  s.inGrant = false;
  // After a failure the queued tokens are dropped too; a later attempt runs the grant again and
  // raises them anew.
  s.queued.clear();
  if (ok) FlushOutbox(*st);
  return ok;
}

void RewardLedger::SetReplay(const std::string& placement, std::function<void()> grant) {
  S().replays[placement] = std::move(grant);
}

std::vector<std::string> RewardLedger::Pending() {
  engine::Store* st = engine::Store::Current();
  return st ? Lines(st->GetString(kPendingKey)) : std::vector<std::string>{};
}

void RewardLedger::Recover() {
  engine::Store* st = engine::Store::Current();
  if (!st) return;
  FlushOutbox(*st);
  // Pending returns a copy, so the loop can rewrite the stored list as it goes.
  for (const std::string& note : Pending()) {
    size_t tab = note.find('\t');
    std::string adId = note.substr(0, tab), placement = tab == std::string::npos ? "" : note.substr(tab + 1);
    auto it = S().replays.find(placement);
    if (it == S().replays.end())
      engine::log::Warn("Quill Kit: a reward for {} was cut short; its moment is gone, it is only counted", placement);
    std::function<void()> replay = it == S().replays.end() ? nullptr : it->second;
    // Pay would return false for this id without removing the note, which would then come back at
    // every start.
    if (IsPaid(adId)) {  // paid, but the note outlived it: just drop the note
      std::vector<std::string> left = Pending();
      std::erase(left, note);
      st->SetString(kPendingKey, Join(left));
      continue;
    }
    // The count runs inside the grant, so a kill here leaves the note pending instead of counting
    // the reward twice.
    Pay(adId, placement, [&] {
      if (replay) replay();
      RewardedAd::CountReward();
    });
  }
}

// Clears the grant flag and queue as well as the replays; the store is untouched.
void RewardLedger::Reset() { S() = State(); }

}  // namespace patroller::QuillStudios

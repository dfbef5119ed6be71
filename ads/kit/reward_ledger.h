#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace patroller::QuillStudios {

// Pays each rewarded advertisement once, by its impression id, across crashes:
//   1. the earned reward is noted as pending (its own commit);
//   2. the grant, the reward count, the attribution tokens it causes (into an outbox) and
//      the paid mark are one store transaction;
//   3. the outbox is sent and emptied.
// A kill before 2 commits leaves the pending note: the next start pays it through the
// placement's replay, if the game registered one. A kill after 2 leaves only unsent
// tokens, which the next start sends.
class RewardLedger {
 public:
  // False when this advertisement was paid already (or the store refused the grant).
  static bool Pay(const std::string& adId, const std::string& placement, const std::function<void()>& grant);
  static bool IsPaid(const std::string& adId);
  static bool InGrant();
  // During a grant: sent after the commit. Otherwise sent at once.
  static void SendToken(const std::string& token);

  // How a pending reward of a placement is paid after a restart (the moment it was earned
  // for is gone, so only placements with a lasting reward register one).
  static void SetReplay(const std::string& placement, std::function<void()> grant);
  // At start-up: sends the outbox, then pays the pending rewards that have a replay and
  // counts those that have none.
  static void Recover();
  static std::vector<std::string> Pending();  // "adId\tplacement"
  static void Reset();  // forget the replays (a new process)
};

}  // namespace patroller::QuillStudios

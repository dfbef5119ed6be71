#pragma once
// One JSON line on stdout for each stage a headless run plays, as the player leaves it.
//
// A stage is a battle scene or the reward scene, named by the level flow as it stood when
// the scene loaded: "1-3" (area 1, stage 3), or "Endless 2" in endless play (the endless
// game's number as the result page shows it; a reward stage drawn there shares the number of
// the game after it, as the analytics' ids do). A battle scene the flow does not name (a
// developer's --scene) is a stage named "".
//
// When a stage ends: a battle when the game declares the win, or at the failure the player
// does not revive from (a revived battle is one stage, whose result is how it finally
// ended); a reward stage when its first card is taken. The kill counts, "hp" (what the
// stage ended with) and "sim_seconds" (game seconds from the scene's load to that end) are
// taken then.
//
// When its line is written: when the player leaves it (its scene unloads) or the run stops
// with its result pages still open. "coins", "pieces", "weapons" (owned, level 1 or more, in
// catalogue order) and "buffs" are the profile's values at that moment, after everything
// the result pages pay or spend: the coins, their tripling, the store's purchases, the
// pieces. A stage left before it ended (quit from the pause page, or still running when the
// run stops) writes no line.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/core/runtime.h"

namespace patroller {
class GameManager;
}

namespace patroller::app {

// What the level flow says the scene `scene` plays now; none when it is no stage (the boot
// and start scenes). `battle`: the scene has a battle controller.
struct StageIdentity {
  std::string stage;  // "1-3", "Endless 2", or "" for a battle the flow does not name
  std::string type;  // "normal", "boss" or "reward"; endless battles are "normal", as the result pages treat them
};
std::optional<StageIdentity> IdentifyStage(const std::string& scene, bool battle);

class StageReport final : public engine::System {
 public:
  using Writer = std::function<void(const std::string& line)>;
  // Lines go to `write`, or to stdout (flushed, so that a run cut short keeps them).
  explicit StageReport(Writer write = {}) : write_(std::move(write)) {}
  void OnEndOfFrame() override;
  void OnSceneLoaded(engine::Scene& scene) override;
  void OnSceneUnloading(engine::Scene& scene) override;
  // The run stops: writes the line of a stage that has ended but not been left.
  void Finish();

  int StagesPlayed() const { return played_; }
  int StagesWon() const { return won_; }
  int AreasCompleted() const { return areas_; }  // boss stages won
  // An endless stage was played, or the flow has passed the last area.
  bool EndlessReached() const;
  bool SawStage() const { return played_ > 0 || current_.has_value(); }
  // Of the last stage: "won", "lost", "taken", or "running" while it has not ended.
  std::string Result() const;

 private:
  struct Current {
    StageIdentity id;
    std::string scene;
    double startedAt = 0;
    engine::Ref<GameManager> battle;
    int failuresSeen = 0;
    std::string result;  // empty while it runs
    int enemyKills = 0, enemyTotal = 0, vehicleKills = 0, vehicleTotal = 0, hp = 0;
    double endedAt = 0;
  };
  void Poll();
  void End(const std::string& result);
  void Write();
  Writer write_;
  std::optional<Current> current_;
  std::string lastResult_ = "running";
  int played_ = 0, won_ = 0, areas_ = 0;
  bool endless_ = false;
};

}  // namespace patroller::app

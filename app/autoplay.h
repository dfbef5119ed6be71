#pragma once
#include <memory>
#include <algorithm>
#include <string>

#include "app/autoplay_menus.h"
#include "app/bot_skill.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

namespace engine {
class ScriptedInput;
}

namespace patroller {
class GameManager;
}

namespace patroller::app {

// Plays a stage through the real input path: it points the scripted pointer at a living
// target projected to the screen, holds fire, re-presses after a reload, picks the slot
// that suits the target and shoots incoming missiles first.
class AutoplayBot final : public engine::System {
 public:
  // Plays `stages` stages (won or lost) before it counts as finished.
  AutoplayBot(engine::ScriptedInput* input, int stages)
      : input_(input), stagesWanted_(std::max(1, stages)), menus_(input, engine::Random::Seed()) {}
  void OnEndOfFrame() override;

  // Of the current stage: "won", "lost" or "running".
  std::string Result() const;
  int StagesPlayed() const { return stagesDone_; }
  int StagesWon() const { return stagesWon_; }
  bool Finished() const;
  int shots = 0;  // presses of the fire control
  // The expert unless told otherwise; `seed` is the run's, so that a replay aims alike.
  void SetSkill(const BotSkill& skill, uint64_t seed) { hand_ = BotHand(skill, seed); }

 private:
  void Aim();
  // Presses the buttons a player presses between battles (result pages, menus).
  void DriveMenus();
  engine::ScriptedInput* input_;
  bool pressed_ = false;
  int releaseFrames_ = 0;
  int lastSlot_ = -1;
  std::string result_ = "running";
  double finishedAt_ = -1;
  int stagesWanted_ = 1, stagesDone_ = 0, stagesWon_ = 0;
  engine::Ref<GameManager> stage_;
  BotHand hand_;
  MenuPlayer menus_;
  int failsSeen_ = 0;
  void CountResult(bool won);
};

}  // namespace patroller::app

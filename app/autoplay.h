#pragma once
#include <memory>
#include <string>

#include "engine/core/runtime.h"

namespace engine {
class ScriptedInput;
}

namespace patroller::app {

// Plays a stage through the real input path: it points the scripted pointer at a living
// target projected to the screen, holds fire, re-presses after a reload, picks the slot
// that suits the target and shoots incoming missiles first.
class AutoplayBot final : public engine::System {
 public:
  explicit AutoplayBot(engine::ScriptedInput* input) : input_(input) {}
  void OnEndOfFrame() override;

  // "won", "lost" or "running".
  std::string Result() const;
  bool Finished() const;
  int shots = 0;  // presses of the fire control

 private:
  void Aim();
  engine::ScriptedInput* input_;
  bool pressed_ = false;
  int releaseFrames_ = 0;
  int lastSlot_ = -1;
  std::string result_ = "running";
  double finishedAt_ = -1;
};

}  // namespace patroller::app

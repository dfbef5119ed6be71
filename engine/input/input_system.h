#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"

namespace engine {

class ScriptedInput;
class SdlInputSource;

// Turns the sources' raw events into the frame's Input state at the start of each frame.
class InputSystem : public System {
 public:
  InputSystem();
  ~InputSystem() override;

  // The input system of the current runtime, or null.
  static InputSystem* Get();

  InputSource* AddSource(std::unique_ptr<InputSource> s);
  ScriptedInput* scripted() const { return scripted_; }
  SdlInputSource* sdl() const { return sdl_; }

  void OnInput() override;
  // Applies one event to this frame's state (sources go through this too).
  void Apply(const InputEvent& e);

  const InputState& state() const { return state_; }

  // Sees each frame's events as drained from the sources, before they apply (recording).
  std::function<void(const std::vector<InputEvent>&)> tap;

 private:
  friend void InstallInput(Runtime&, bool);
  struct Contact {
    Touch touch;
    int64_t sourceId;
    bool fromMouse;
    bool endPending;  // went up in the frame it went down: reported Ended one frame later
    TouchPhase pendingPhase;
  };
  struct PressRecord {
    double time = -1e9;
    Vec2 position{0};
    int count = 0;
  };
  void BeginFrame();
  void ContactDown(int64_t sourceId, bool fromMouse, Vec2 pos);
  void ContactMove(int64_t sourceId, bool fromMouse, Vec2 pos);
  void ContactUp(int64_t sourceId, bool fromMouse, Vec2 pos, TouchPhase phase);
  Contact* FindContact(int64_t sourceId, bool fromMouse);
  void SetButton(int button, Vec2 pos);  // re-derives the button from its holders
  int CountPress(PressRecord& r, Vec2 pos);
  void Publish();

  std::vector<std::unique_ptr<InputSource>> sources_;
  std::vector<InputEvent> events_;
  std::vector<Contact> contacts_;
  InputState state_;
  PressRecord buttonPress_[InputState::kButtons];
  PressRecord tapPress_;
  int64_t primaryFinger_ = 0;
  bool hasPrimaryFinger_ = false;
  bool mouseHeld_[InputState::kButtons] = {};  // by the mouse itself
  bool fingerHeld_ = false;  // button 0 held by the first finger
  ScriptedInput* scripted_ = nullptr;
  SdlInputSource* sdl_ = nullptr;
};

// Adds the input system with a scripted source (tests, the autoplay bot) and, when `sdl`,
// the SDL source, fed by the display's event pump. Install the display first so that a
// frame's events are seen in that same frame.
void InstallInput(Runtime& rt, bool sdl);

}  // namespace engine

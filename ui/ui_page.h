#pragma once
// A page of the interface, opened with In and closed with Out. Its visible animation is
// the tweens wired to onIn and onOut; the page adds the delays (game time), the sounds,
// activation and a delayed deactivation. The last call wins: In and Out stop whatever the
// page was still waiting for.
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace patroller {

class AudioData;

class UIPage : public engine::Component {
 public:
  bool triggerInOnStart = false;  // raise onIn once at start (state and sounds unchanged)
  bool activeWhenIn = false;
  bool disactiveWhenOut = false;
  float delayDisactive = 1;  // seconds between the close and the deactivation
  float delayIn = 0;  // seconds before the page counts as open
  float delayOut = 0;  // seconds before the page counts as closed
  AudioData* audioIn = nullptr;
  AudioData* audioOut = nullptr;
  engine::Event onIn;
  engine::Event onOut;

  // Open. False until the first opening has completed.
  bool State() const { return state_; }
  // Stores the value, then opens or closes.
  void SetState(bool value);
  void In();
  void Out();

  void Start() override;

 private:
  engine::Routine Opening();
  engine::Routine Closing();
  engine::Routine Deactivating();
  bool state_ = false;
};

// Marks the menu; it has no behaviour of its own.
class UIMenu : public engine::Component {};

}  // namespace patroller

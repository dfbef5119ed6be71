#pragma once
#include <deque>
#include <vector>

#include "engine/input/input_event.h"

namespace engine {

// Input that tests and the autoplay bot write ahead of time, frame by frame. Calls add
// events to the frame under the cursor: the next frame to run, or later after Wait(n).
// Each frame drains one frame's events, so
//   in.Click({100, 200}); w.Step();   // pressed in this frame
//   w.Step();                         // released in this one
// Positions are screen pixels, origin bottom left.
class ScriptedInput : public InputSource {
 public:
  void SetPointer(Vec2 pos);
  void Press(int button = 0);
  void Release(int button = 0);
  // Press now at `pos`, release one frame later.
  void Click(Vec2 pos, int button = 0);
  void Scroll(Vec2 notches);

  void PressKey(Key k);
  void ReleaseKey(Key k);
  // Down now, up one frame later.
  void TapKey(Key k);

  // A finger of the device's own id; the input system gives it a small fingerId.
  void TouchDown(int64_t finger, Vec2 pos);
  void TouchMove(int64_t finger, Vec2 pos);
  void TouchUp(int64_t finger, Vec2 pos);
  // Everything held lets go, as when the window loses focus.
  void CancelAll();

  // Moves the cursor `frames` frames later; later calls land there.
  void Wait(int frames = 1);
  void Push(const InputEvent& e) { At(0).push_back(e); }

  Vec2 pointer() const { return pointer_; }
  // Frames that still hold events.
  size_t pendingFrames() const { return frames_.size(); }

  void Drain(std::vector<InputEvent>& out) override;

 private:
  std::vector<InputEvent>& At(int extra);
  std::deque<std::vector<InputEvent>> frames_;
  size_t cursor_ = 0;
  Vec2 pointer_{0};
};

}  // namespace engine

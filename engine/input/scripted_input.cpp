/*
 * Queues events in a deque of frames, where cursor_ is the frame that new events join and the
 * front is the next to drain. Either frames_ reaches past cursor_ or it is empty and cursor_ is 0.
 */
#include "engine/input/scripted_input.h"

namespace engine {

using T = InputEvent::Type;

std::vector<InputEvent>& ScriptedInput::At(int extra) {
  size_t i = cursor_ + static_cast<size_t>(extra);
  while (frames_.size() <= i) frames_.emplace_back();
  return frames_[i];
}

void ScriptedInput::SetPointer(Vec2 pos) {
  pointer_ = pos;
  Push({T::PointerMove, pos});
}
void ScriptedInput::Press(int button) { Push({T::PointerDown, pointer_, button}); }
void ScriptedInput::Release(int button) { Push({T::PointerUp, pointer_, button}); }
// The cursor stays on the press frame, so calls made after a click join the press, not the
// release.
void ScriptedInput::Click(Vec2 pos, int button) {
  SetPointer(pos);
  Press(button);
  At(1).push_back({T::PointerUp, pos, button});
}
void ScriptedInput::Scroll(Vec2 notches) { Push({T::Scroll, notches}); }

void ScriptedInput::PressKey(Key k) { Push({.type = T::KeyDown, .key = k}); }
void ScriptedInput::ReleaseKey(Key k) { Push({.type = T::KeyUp, .key = k}); }
void ScriptedInput::TapKey(Key k) {
  PressKey(k);
  At(1).push_back({.type = T::KeyUp, .key = k});
}

void ScriptedInput::TouchDown(int64_t f, Vec2 pos) { Push({.type = T::FingerDown, .position = pos, .finger = f}); }
void ScriptedInput::TouchMove(int64_t f, Vec2 pos) { Push({.type = T::FingerMove, .position = pos, .finger = f}); }
void ScriptedInput::TouchUp(int64_t f, Vec2 pos) { Push({.type = T::FingerUp, .position = pos, .finger = f}); }
void ScriptedInput::CancelAll() { Push({.type = T::CancelAll}); }

void ScriptedInput::Wait(int frames) {
  if (frames <= 0) return;
  cursor_ += static_cast<size_t>(frames);
  // Creates the skipped frames now, so they drain as empty ones: Wait(2) on a fresh script leaves
  // three frames.
  At(0);
}

void ScriptedInput::Drain(std::vector<InputEvent>& out) {
  if (frames_.empty()) return;
  for (const InputEvent& e : frames_.front()) out.push_back(e);
  frames_.pop_front();
  // Every index has just dropped by one, so the cursor follows its frame.
  if (cursor_ > 0) --cursor_;
}

}  // namespace engine

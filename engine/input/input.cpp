/*
 * Answers the static input queries from the state of the current runtime's input system, which one
 * helper looks up afresh for every call. When there is no runtime or no input system, that helper
 * hands out a constant idle state, so callers need no check of their own. Button, key and touch
 * indices are range checked before they reach an array or bitset.
 */
#include "engine/input/input.h"

#include "engine/input/input_system.h"

namespace engine {
namespace {
const InputState& S() {
  static const InputState idle;
  InputSystem* sys = InputSystem::Get();
  return sys ? sys->state() : idle;
}
bool ValidButton(int b) { return b >= 0 && b < InputState::kButtons; }
bool ValidKey(Key k) { return k != Key::None && static_cast<int>(k) < kKeyCount; }
}  // namespace

Vec2 Input::mousePosition() { return S().mousePosition; }
Vec2 Input::mouseScrollDelta() { return S().mouseScrollDelta; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().button[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().buttonUp[b]; }
int Input::GetMouseClickCount(int b) { return ValidButton(b) ? S().clickCount[b] : 0; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  const auto& t = S().touches;
  return i >= 0 && i < static_cast<int>(t.size()) ? t[static_cast<size_t>(i)] : Touch{};
}
// The reference points into live state that is refilled every frame, so copy what must outlast the
// frame.
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetKey(Key k) { return ValidKey(k) && S().key[static_cast<size_t>(k)]; }
bool Input::GetKeyDown(Key k) { return ValidKey(k) && S().keyDown[static_cast<size_t>(k)]; }
bool Input::GetKeyUp(Key k) { return ValidKey(k) && S().keyUp[static_cast<size_t>(k)]; }
bool Input::IsAnyKeyHeld() { return S().key.any() || S().button[0] || S().button[1] || S().button[2]; }
bool Input::IsAnyKeyDown() {
  const InputState& s = S();
  return s.keyDown.any() || s.buttonDown[0] || s.buttonDown[1] || s.buttonDown[2];
}

const std::vector<PointerEvent>& Input::pointerEvents() { return S().pointerEvents; }

}  // namespace engine

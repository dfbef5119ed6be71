#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"

namespace engine {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;  // small and reused: the lowest id not held by another finger
  Vec2 position{0};  // screen pixels, origin bottom left
  Vec2 deltaPosition{0};  // since the previous frame
  int tapCount = 1;  // quick taps at about the same place count up
  TouchPhase phase = TouchPhase::Began;
};

// One pointer event of this frame, in the order it happened, for the interface's event
// system: polling alone loses a press and release that fall in the same frame.
// Mouse buttons have pointerId -1 - button; fingers their fingerId. The mouse press that
// the first finger simulates is not repeated here.
struct PointerEvent {
  enum class Type : uint8_t { Down, Up, Move, Cancel };
  Type type = Type::Move;
  int pointerId = -1;
  Vec2 position{0};
  int clickCount = 0;  // on Down and Up: 1 for a single click, 2 for a double click...
};

// Everything Input reports, kept by the input system and rebuilt at the start of a frame.
struct InputState {
  static constexpr int kButtons = 3;
  Vec2 mousePosition{0};
  Vec2 mouseScrollDelta{0};
  bool button[kButtons] = {}, buttonDown[kButtons] = {}, buttonUp[kButtons] = {};
  int clickCount[kButtons] = {};
  std::bitset<kKeyCount> key, keyDown, keyUp;
  std::vector<Touch> touches;
  std::vector<PointerEvent> pointerEvents;
};

// The frame's input, as a common engine reports it: "down" and "up" are true only in the
// frame the change happened; held stays true in between. The mouse acts as the first
// finger (a touch while the left button is held) and the first finger moves the mouse
// and holds its left button. With no input system installed everything reads as idle.
class Input {
 public:
  static Vec2 mousePosition();
  static Vec2 mouseScrollDelta();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Click count of the button's latest press (2 on the second press of a double click).
  static int GetMouseClickCount(int button);

  static int touchCount();
  static Touch GetTouch(int index);  // index in [0, touchCount()); a default Touch otherwise
  static const std::vector<Touch>& touches();

  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  static bool IsAnyKeyHeld();
  static bool IsAnyKeyDown();

  static const std::vector<PointerEvent>& pointerEvents();

  // Presses closer together than this (real seconds, pixels) count as one multi-click.
  static inline float multiClickTime = 0.3f;
  static inline float multiClickDistance = 40.f;

 private:
  friend class InputSystem;
  static inline const InputState* state_ = nullptr;
};

}  // namespace engine

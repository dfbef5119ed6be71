#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"

namespace engine {

// One raw event from a device, in screen pixels with the origin at the bottom left.
struct InputEvent {
  enum class Type : uint8_t {
    PointerMove,  // the mouse moved to `position`
    PointerDown,  // mouse `button` pressed at `position`
    PointerUp,  // mouse `button` released at `position`
    Scroll,  // wheel by `position` (x right, y up), in notches
    FingerDown,  // finger `finger` touched at `position`
    FingerMove,
    FingerUp,
    KeyDown,
    KeyUp,
    CancelAll,  // focus lost: every held key, button and finger lets go
  };
  Type type = Type::PointerMove;
  Vec2 position{0};
  int button = 0;  // 0 left, 1 right, 2 middle
  int64_t finger = 0;  // the device's own finger id, only compared for equality
  Key key = Key::None;
};

// Where events come from. The input system drains every source at the start of a frame,
// in the order the sources were added.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Drain(std::vector<InputEvent>& out) = 0;
};

}  // namespace engine

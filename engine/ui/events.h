#pragma once
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

// One pointer's event as the interface sends it. A pointer is a mouse button
// (-1 - button) or a finger (its fingerId), as Input numbers them.
struct PointerEventData {
  int pointerId = -1;
  Vec2 position{0};  // screen pixels, origin bottom-left (as Input and cameras use)
  Vec2 screenPosition{0};  // screen pixels, origin top-left (as rectangles use)
  Vec2 delta{0};  // since the previous event of this pointer, origin bottom-left axes
  Vec2 pressPosition{0};  // where the press began, origin bottom-left
  int clickCount = 0;  // 1 for a click, 2 for a double click...
  bool canceled = false;  // the pointer was taken away (focus lost), not released
  GameObject* pressTarget = nullptr;  // the object that took the press
  Vec2 scrollDelta{0};  // wheel notches (scroll events)
};

// A component receives what it implements; the event goes to the nearest object, from
// the one under the pointer up through its parents, that has a handler for it.
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEventData&) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData&) = 0;
};
// The object that handles the press captures the pointer: up, move and drag go to it until
// the pointer is released or canceled.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData&) = 0;
};
// Sent on release over the object that handled the press.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData&) = 0;
};
// Hover movement (no press held) over the object.
class IPointerMoveHandler {
 public:
  virtual ~IPointerMoveHandler() = default;
  virtual void OnPointerMove(const PointerEventData&) = 0;
};
// Movement of a held pointer, to the object that captured it.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData&) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(const PointerEventData&) = 0;
};

}  // namespace engine::ui

#pragma once
// The battle's fire control: a full-screen transparent target at the bottom of the game page.
// A press on it (and only on it: buttons above take their own presses) starts firing, its
// release stops it, and the aim follows the pointer that pressed it, so another finger
// tapping a button moves nothing.
#include "engine/core/component.h"
#include "engine/ui/events.h"

namespace patroller {

class UIFireArea final : public engine::Component,
                         public engine::ui::IPointerDownHandler,
                         public engine::ui::IPointerUpHandler,
                         public engine::ui::IDragHandler {
 public:
  // The pointer holding the fire (none when not firing).
  bool IsHeld() const { return held_; }
  int HeldPointer() const { return pointer_; }

  void OnPointerDown(const engine::ui::PointerEventData& e) override;
  void OnPointerUp(const engine::ui::PointerEventData& e) override;
  void OnDrag(const engine::ui::PointerEventData& e) override;
  void OnDisable() override;

 private:
  bool held_ = false;
  int pointer_ = 0;
};

}  // namespace patroller

#pragma once
// Buttons and switches of the interface. UIButton turns its object's pointer events into
// editor-bound events, with haptics and a click sound on press, double clicks and an
// optional key; UIButtonSwitch adds an on/off state that flips on every press; UISwitch
// is a two-sprite switch that publishes the changes a tap makes.
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/input/key.h"
#include "engine/rx/subject.h"
#include "engine/ui/events.h"

namespace engine::ui {
class Sprite;
}

namespace patroller {

class AudioData;

class UIButton : public engine::Component,
                 public engine::ui::IPointerEnterHandler,
                 public engine::ui::IPointerExitHandler,
                 public engine::ui::IPointerDownHandler,
                 public engine::ui::IPointerUpHandler,
                 public engine::ui::IPointerClickHandler,
                 public engine::ui::IPointerMoveHandler {
 public:
  engine::Event PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, PointerClickDouble, PointerMove;
  AudioData* audioClick = nullptr;
  int hapticType = 9;  // none
  engine::Key altKey = engine::Key::None;

  // Null event data: the press came from altKey.
  void OnPointerEnter(const engine::ui::PointerEventData& e) override;
  void OnPointerExit(const engine::ui::PointerEventData& e) override;
  void OnPointerDown(const engine::ui::PointerEventData& e) override { Down(&e); }
  void OnPointerUp(const engine::ui::PointerEventData& e) override { Up(&e); }
  void OnPointerClick(const engine::ui::PointerEventData& e) override;
  void OnPointerMove(const engine::ui::PointerEventData& e) override;

  void Update() override;

 protected:
  virtual void Down(const engine::ui::PointerEventData* e);
  virtual void Up(const engine::ui::PointerEventData* e);
};

class UIButtonSwitch : public UIButton {
 public:
  using StartValueDelegate = engine::BoolFunction;
  StartValueDelegate StartValue;  // may be empty
  engine::Event On, Off;

  bool State() const { return state_; }
  // Stores the value; raises On when true, then Off when the state is false by then.
  void SetState(bool b);

  void OnEnable() override;
  void Start() override;

 protected:
  void Down(const engine::ui::PointerEventData* e) override;

 private:
  void ApplyStartValue();
  bool state_ = false;
};

class UISwitch : public engine::Component {
 public:
  engine::ui::Sprite* onSprite = nullptr;
  engine::ui::Sprite* offSprite = nullptr;
  bool _current = true;
  // Every change a tap makes; writes from code publish nothing.
  engine::Subject<bool> currentSubject;

  UISwitch() = default;
  UISwitch(const UISwitch& o)
      : engine::Component(o), onSprite(o.onSprite), offSprite(o.offSprite), _current(o._current) {}

  bool current() const { return _current; }
  // Stores the value and shows its sprite in the switch's own image.
  void SetCurrent(bool b);

  void Start() override;
};

}  // namespace patroller

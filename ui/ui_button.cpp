/*
 * Raises each pointer callback of the engine as its own event. Press and release, whether from a
 * touch or from the optional key polled in Update, meet in the virtual Down and Up. UIButtonSwitch
 * overrides Down, so both sources flip it. UISwitch stands apart: it listens to an engine button
 * on its own object and publishes through currentSubject.
 */
#include "ui/ui_button.h"

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "battle/haptic_center.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"

namespace patroller {

using engine::ui::PointerEventData;

void UIButton::OnPointerEnter(const PointerEventData&) { PointerEnter.Invoke(); }
void UIButton::OnPointerExit(const PointerEventData&) { PointerExit.Invoke(); }
void UIButton::OnPointerMove(const PointerEventData&) { PointerMove.Invoke(); }

void UIButton::OnPointerClick(const PointerEventData& e) {
  PointerClick.Invoke();
  // A third quick click, with a count of 3, raises only PointerClick.
  if (e.clickCount == 2) PointerClickDouble.Invoke();
}

void UIButton::Down(const PointerEventData*) {
  if (HapticCenter* h = HapticCenter::Instance()) h->Trigger(hapticType);
  if (audioClick)
    if (AudioCenter* a = AudioCenter::Instance()) a->Play(audioClick);
  PointerDown.Invoke();
}

void UIButton::Up(const PointerEventData*) { PointerUp.Invoke(); }

void UIButton::Update() {
  if (altKey == engine::Key::None) return;
  // A key gives the press and release of a touch, never a click.
  if (engine::Input::GetKeyDown(altKey)) Down(nullptr);
  if (engine::Input::GetKeyUp(altKey)) Up(nullptr);
}

// ---- UIButtonSwitch ----------------------------------------------------------------------

void UIButtonSwitch::SetState(bool b) {
  // Stored before any event, so handlers of On and Off that read State() see the new value.
  state_ = b;
  if (b) On.Invoke();
  // A handler of On may have switched it off again.
  if (!state_) Off.Invoke();
}

void UIButtonSwitch::ApplyStartValue() {
  if (StartValue) SetState(StartValue());
}

// With a StartValue, the first activation applies it here and again in Start; later activations
// apply it only here.
void UIButtonSwitch::OnEnable() { ApplyStartValue(); }
void UIButtonSwitch::Start() { ApplyStartValue(); }

void UIButtonSwitch::Down(const PointerEventData* e) {
  // The base goes first, so PointerDown handlers still see the state before the flip.
  UIButton::Down(e);
  SetState(!state_);
}

// ---- UISwitch ------------------------------------------------------------------------------

void UISwitch::SetCurrent(bool b) {
  _current = b;
  if (auto* image = GetComponent<engine::ui::Image>()) image->SetSprite(b ? onSprite : offSprite);
}

void UISwitch::Start() {
  auto* button = GetComponent<engine::ui::Button>();
  if (!button) button = gameObject().AddComponent<engine::ui::Button>();
  // The listener lives as long as the button, which lives on this object.
  engine::Ref<UISwitch> self(this);
  button->OnClick().AddListener([self] {
    if (!self) return;
    self->SetCurrent(!self->_current);
    self->currentSubject.OnNext(self->_current);
  });
}

}  // namespace patroller

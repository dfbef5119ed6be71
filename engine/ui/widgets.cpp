#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

// ---- Selectable --------------------------------------------------------------------------

bool Selectable::IsEffectivelyInteractable() const {
  return interactable_ && EffectiveGroup(gameObject()).interactable;
}

Graphic* Selectable::TargetGraphic() const {
  if (Graphic* g = targetGraphic_.Get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  hovered_ = pressed_ = false;
  ApplyTint();
}

void Selectable::ApplyTint() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  if (!IsEffectivelyInteractable()) g->SetTint(disabledColor_);
  else if (pressed_ && hovered_) g->SetTint(pressedColor_);
  else if (hovered_) g->SetTint(highlightedColor_);
  else g->SetTint(normalColor_);
}

// ---- Button --------------------------------------------------------------------------------

void Button::OnPointerClick(const PointerEventData& e) {
  if (!IsEffectivelyInteractable()) return;
  lastClickCount_ = e.clickCount;
  onClick_.Invoke();
}

// ---- Toggle --------------------------------------------------------------------------------

void Toggle::SetIsOn(bool v) {
  if (v == isOn_) return;
  isOn_ = v;
  Show();
  onValueChanged_.Invoke();
}

void Toggle::Show() {
  if (Graphic* g = graphic_.Get()) g->SetColor({g->GetColor().r, g->GetColor().g, g->GetColor().b, isOn_ ? 1.f : 0.f});
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsEffectivelyInteractable()) SetIsOn(!isOn_);
}

// ---- Slider --------------------------------------------------------------------------------

float Slider::Clamped(float v) const {
  if (!std::isfinite(v)) return value_;
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clamped(v);
  if (v == value_) return;
  value_ = v;
  Show();
  onValueChanged_.Invoke();
}

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) return;
  minValue_ = v;
  SetValue(value_);
  Show();
}
void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) return;
  maxValue_ = v;
  SetValue(value_);
  Show();
}
void Slider::SetWholeNumbers(bool v) {
  wholeNumbers_ = v;
  SetValue(value_);
}

float Slider::NormalizedValue() const {
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.f, 1.f);
}
void Slider::SetNormalizedValue(float n) {
  if (!std::isfinite(n)) return;
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(n, 0.f, 1.f));
}

void Slider::Show() {
  RectTransform* fill = fillRect_.Get();
  if (!fill) return;
  float n = NormalizedValue();
  Vec2 lo(0), hi(1);
  switch (direction_) {
    case Direction::LeftToRight: hi.x = n; break;
    case Direction::RightToLeft: lo.x = 1 - n; break;
    case Direction::BottomToTop: hi.y = n; break;
    case Direction::TopToBottom: lo.y = 1 - n; break;
  }
  fill->SetAnchorMin(lo);
  fill->SetAnchorMax(hi);
}

void Slider::SetFromPointer(const PointerEventData& e) {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || !IsEffectivelyInteractable()) return;
  Vec2 c[4];
  rt->ScreenCorners(c);  // lower-left, lower-right, upper-right, upper-left (screen, y down)
  bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
  Vec2 from = c[0], to = horizontal ? c[1] : c[3];
  Vec2 axis = to - from;
  float len2 = glm::dot(axis, axis);
  if (len2 <= 0) return;
  float n = glm::dot(e.screenPosition - from, axis) / len2;
  if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e);
}
void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

}  // namespace engine::ui

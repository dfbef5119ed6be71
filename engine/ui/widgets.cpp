/*
 * Carries out what the interface's controls do when pointer events reach them. Handlers first ask
 * whether the control is interactable, then go through the same setters that code calls, which
 * drop unchanged values, update the visuals and only then run the listeners. Listeners therefore
 * see a control whose value and looks already agree. The dropdown goes further and builds a
 * temporary canvas of ordinary buttons for its list, which calls back into it through a Ref.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// ---- Selectable --------------------------------------------------------------------------

bool Selectable::IsEffectivelyInteractable() const {
  return interactable_ && EffectiveGroup(gameObject()).interactable;
}

// Prefers the assigned graphic, then the one the object's RectTransform has on record, and
// searches the components only when there is no RectTransform. May return null.
Graphic* Selectable::TargetGraphic() const {
  if (Graphic* g = targetGraphic_.Get()) return g;
  auto* rt = RectTransform::Of(gameObject());
  return rt ? rt->Parts().graphic : GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  // Both flags are cleared so that a control disabled under the pointer does not keep a
  // highlighted or pressed tint.
  hovered_ = pressed_ = false;
  ApplyTint();
}

// The order of the tests sets the priority: disabled beats everything, and the pressed colour
// needs the pointer still over the control, so a press dragged off it shows the normal colour.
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
  // Stored before the listeners run, so that they can read the count of the click they are
  // handling.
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
  // An off mark is hidden by alpha alone; its red, green and blue stay, and its object stays
  // active.
  if (Graphic* g = graphic_.Get()) g->SetColor({g->GetColor().r, g->GetColor().g, g->GetColor().b, isOn_ ? 1.f : 0.f});
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsEffectivelyInteractable()) SetIsOn(!isOn_);
}

// ---- Slider --------------------------------------------------------------------------------

float Slider::Clamped(float v) const {
  // NaN or infinity leaves the current value in place. The bounds are sorted next because
  // std::clamp requires low not above high, while a slider may have its minimum above its maximum.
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
  // SetValue returns early when the value still fits, yet its share of the range has changed: 5 in
  // 0 to 10 is 0.5, but with a minimum of 2.5 it is 0.33. The fill is therefore redrawn here
  // regardless.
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
  // An empty range would divide by zero. A reversed one works: 2 between minimum 10 and maximum 0
  // gives -8 / -10 = 0.8.
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.f, 1.f);
}
void Slider::SetNormalizedValue(float n) {
  if (!std::isfinite(n)) return;
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(n, 0.f, 1.f));
}

// Moves the fill's anchors rather than its size, so it follows the parent's rectangle. At 0.25,
// RightToLeft spans x from 0.75 to 1.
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
  // Projects the pointer onto the slider's own edge, which also works when it is rotated. With an
  // edge from x 100 to 300, a pointer at 150 gives 50 * 200 / 40000 = 0.25; points beyond the ends
  // are clamped by SetNormalizedValue.
  float n = glm::dot(e.screenPosition - from, axis) / len2;
  if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e);
}
void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

// ---- Dropdown ------------------------------------------------------------------------------

void Dropdown::SetOptions(std::vector<std::string> o) {
  options_ = std::move(o);
  // Pulls the selection back to the last option without telling listeners: value 4 with three
  // options left becomes 2, and with none it becomes 0.
  if (value_ >= static_cast<int>(options_.size())) value_ = std::max(0, static_cast<int>(options_.size()) - 1);
  ShowCaption();
  // An open list holds items made from the old options, so it is closed and built again.
  if (IsExpanded()) {
    Hide();
    Show();
  }
}

void Dropdown::SetValue(int v) {
  v = std::clamp(v, 0, std::max(0, static_cast<int>(options_.size()) - 1));
  if (v == value_) return;
  value_ = v;
  ShowCaption();
  onValueChanged_.Invoke();
}

void Dropdown::ShowCaption() {
  Text* t = captionText_.Get();
  if (!t) return;
  // A negative value turns into a huge index here, so the one comparison below covers both ends
  // and shows an empty caption.
  const size_t i = static_cast<size_t>(value_);
  t->SetText(i < options_.size() ? options_[i] : std::string());
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!IsEffectivelyInteractable()) return;
  if (IsExpanded()) Hide();
  else Show();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  // The list is a root object of its own, not a child, so it would stay on screen if it were not
  // removed here.
  Hide();
}

void Dropdown::Hide() {
  if (GameObject* g = list_.Get()) Destroy(g);
  list_ = nullptr;
}

namespace {
RectTransform* AddRect(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                       Vec2 size) {
  GameObject* g = GameObject::Create(name, parent ? &parent->transform() : nullptr);
  auto* rt = g->AddComponent<RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return rt;
}
}  // namespace

void Dropdown::Show() {
  if (IsExpanded() || options_.empty()) return;
  auto* own = GetComponent<RectTransform>();
  Canvas* home = own ? own->RootCanvas() : nullptr;
  if (!home) return;
  // Rectangles come in pixels while the list is laid out in canvas units, so lengths are divided
  // by this; a scale of zero or less counts as 1.
  const float scale = home->ScaleFactor() > 0 ? home->ScaleFactor() : 1;
  const Rect r = own->ScreenRect();  // screen pixels, top-left origin
  const float screenH = static_cast<float>(UiSystem::ScreenSize().y);
  const float width = r.Size().x / scale;
  const float pad = 8;
  const float height = static_cast<float>(options_.size()) * itemHeight_ + 2 * pad;

  // Its own canvas, over every other, scaled like the one the dropdown is on.
  GameObject* listRoot = GameObject::Create("Dropdown List");
  listRoot->AddComponent<RectTransform>();
  auto* canvas = listRoot->AddComponent<Canvas>();
  canvas->SetSortOrder(kListSortOrder);
  canvas->SetReferenceResolution(home->ReferenceResolution());
  canvas->SetMatchWidthOrHeight(home->MatchWidthOrHeight());
  list_ = listRoot;

  // A press anywhere outside the options closes the list.
  RectTransform* blocker = AddRect(listRoot, "Blocker", Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
  // Invisible, but the image gives the pointer something to hit. The blocker is created before the
  // panel so that the panel's options lie above it.
  blocker->gameObject().AddComponent<Image>()->SetColor(Color::Clear());
  Ref<Dropdown> self = this;
  blocker->gameObject().AddComponent<Button>()->OnClick().AddListener([self] {
    if (Dropdown* d = self.Get()) d->Hide();
  });

  // Below the dropdown, or above it when the screen ends first.
  const float below = (screenH - r.max.y) / scale;
  // Opens upwards only if the list does not fit below and does fit above. With scale 1, a screen
  // 1000 high, a dropdown from y 800 to 850 and a list of 216, below is 150, and 200 + 216 fits,
  // so the panel's lower edge sits at 200. If neither side has room it opens downwards.
  const bool up = below < height && (screenH - r.min.y) / scale + height <= screenH / scale;
  Vec2 at{r.min.x / scale, up ? (screenH - r.min.y) / scale : below};
  RectTransform* panel =
      AddRect(listRoot, "Panel", Vec2(0), Vec2(0), up ? Vec2(0, 0) : Vec2(0, 1), at, {width, height});
  auto* bg = panel->gameObject().AddComponent<Image>();
  bg->SetColor(listColor_);
  if (listSprite_) {
    bg->SetSprite(listSprite_);
    bg->SetType(Image::Type::Sliced);
  }
  auto* column = panel->gameObject().AddComponent<VerticalLayoutGroup>();
  column->SetPadding({pad, pad, pad, pad});
  column->SetChildControlWidth(true);
  column->SetChildControlHeight(true);
  column->SetChildForceExpandWidth(true);

  Text* caption = captionText_.Get();
  for (size_t i = 0; i < options_.size(); ++i) {
    RectTransform* item = AddRect(&panel->gameObject(), "Item", Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(0));
    item->gameObject().name = "Item " + std::to_string(i);
    item->gameObject().AddComponent<LayoutElement>()->SetPreferredHeight(itemHeight_);
    auto* img = item->gameObject().AddComponent<Image>();
    img->SetColor(static_cast<int>(i) == value_ ? Color(1, 1, 1, 0.25f) : itemColor_);
    if (itemSprite_) {
      img->SetSprite(itemSprite_);
      img->SetType(Image::Type::Sliced);
    }
    const int index = static_cast<int>(i);
    item->gameObject().AddComponent<Button>()->OnClick().AddListener([self, index] {
      if (Dropdown* d = self.Get()) {
        // The list closes before the value changes, so listeners run with it already gone. Picking
        // the current option just closes it.
        d->Hide();
        d->SetValue(index);
      }
    });
    // Stretched over the item but 32 narrower and moved 4 right, which leaves 20 free on the left
    // and 12 on the right.
    RectTransform* lr = AddRect(&item->gameObject(), "Label", Vec2(0), Vec2(1), Vec2(0.5f), {4, 0}, {-32, 0});
    auto* label = lr->gameObject().AddComponent<Text>();
    // Lets a press on the words reach the item's image and button beneath.
    label->SetRaycastTarget(false);
    label->SetText(options_[i]);
    label->SetAlignment(TextAlign::MiddleLeft);
    label->SetOverflow(TextOverflow::Shrink);
    if (caption) {
      label->SetFontFamily(caption->FontFamily());
      label->SetFontSize(caption->FontSize());
      label->SetBold(caption->IsBold());
      label->SetColor(caption->GetColor());
    } else {
      label->SetFontSize(itemHeight_ * 0.45f);
    }
  }
}

}  // namespace engine::ui

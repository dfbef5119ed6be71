#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// A control the pointer works: it tints its target graphic for hover, press and the
// disabled look. It is disabled when it or a canvas group above it is not interactable.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
 public:
  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  // Interactable itself and below interactable groups.
  bool IsEffectivelyInteractable() const;
  Graphic* TargetGraphic() const;
  void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
  const Color& NormalColor() const { return normalColor_; }
  void SetNormalColor(const Color& c) { normalColor_ = c; }
  const Color& HighlightedColor() const { return highlightedColor_; }
  void SetHighlightedColor(const Color& c) { highlightedColor_ = c; }
  const Color& PressedColor() const { return pressedColor_; }
  void SetPressedColor(const Color& c) { pressedColor_ = c; }
  const Color& DisabledColor() const { return disabledColor_; }
  void SetDisabledColor(const Color& c) { disabledColor_ = c; }
  bool IsHovered() const { return hovered_; }
  bool IsPressed() const { return pressed_; }

  void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
  void OnPointerExit(const PointerEventData&) override { hovered_ = false; }
  void OnPointerDown(const PointerEventData&) override { pressed_ = IsEffectivelyInteractable(); }
  void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
  void OnDisable() override;
  // Sets the target's tint for the current state (the interface does it every frame).
  void ApplyTint();

  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  Color normalColor_ = Color::White();
  Color highlightedColor_{0.92f, 0.92f, 0.92f, 1};
  Color pressedColor_{0.75f, 0.75f, 0.75f, 1};
  Color disabledColor_{0.6f, 0.6f, 0.6f, 0.6f};

 protected:
  bool hovered_ = false, pressed_ = false;
};

// Clicks run onClick (content bindings, then listeners).
class Button final : public Selectable, public IPointerClickHandler {
 public:
  Event& OnClick() { return onClick_; }
  void OnPointerClick(const PointerEventData& e) override;
  // The click count of the latest click (2 for a double click).
  int LastClickCount() const { return lastClickCount_; }

  Event onClick_;

 private:
  int lastClickCount_ = 0;
};

// An on/off switch: a click flips it; the check graphic is shown while on.
class Toggle final : public Selectable, public IPointerClickHandler {
 public:
  bool IsOn() const { return isOn_; }
  void SetIsOn(bool v);
  Graphic* CheckGraphic() const { return graphic_.Get(); }
  void SetCheckGraphic(Graphic* g) {
    graphic_ = g;
    Show();
  }
  Event& OnValueChanged() { return onValueChanged_; }
  void OnPointerClick(const PointerEventData& e) override;
  void Start() override { Show(); }

  bool isOn_ = false;
  Ref<Graphic> graphic_;
  Event onValueChanged_;

 private:
  void Show();
};

// A value between min and max, shown by a fill rectangle that spans from the left (or the
// bottom) to the value; pressing or dragging over it sets the value.
class Slider final : public Selectable, public IDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  float Value() const { return value_; }
  void SetValue(float v);
  float MinValue() const { return minValue_; }
  void SetMinValue(float v);
  float MaxValue() const { return maxValue_; }
  void SetMaxValue(float v);
  bool IsWholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool v);
  float NormalizedValue() const;
  void SetNormalizedValue(float v);
  RectTransform* FillRect() const { return fillRect_.Get(); }
  void SetFillRect(RectTransform* r) {
    fillRect_ = r;
    Show();
  }
  Direction GetDirection() const { return direction_; }
  void SetDirection(Direction d) {
    direction_ = d;
    Show();
  }
  Event& OnValueChanged() { return onValueChanged_; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void Start() override { Show(); }

  float value_ = 0, minValue_ = 0, maxValue_ = 1;
  bool wholeNumbers_ = false;
  Ref<RectTransform> fillRect_;
  Direction direction_ = Direction::LeftToRight;
  Event onValueChanged_;

 private:
  float Clamped(float v) const;
  void SetFromPointer(const PointerEventData& e);
  void Show();
};

// A choice among options: a click opens a list of them over everything (its own canvas on
// top of every other), a click on an option picks it, a click anywhere else closes the list.
// The caption text shows the chosen option.
class Dropdown final : public Selectable, public IPointerClickHandler {
 public:
  static constexpr int kListSortOrder = 30000;

  const std::vector<std::string>& Options() const { return options_; }
  void SetOptions(std::vector<std::string> o);
  int Value() const { return value_; }
  // Clamped to the options; runs onValueChanged when it changes.
  void SetValue(int v);
  Text* CaptionText() const { return captionText_.Get(); }
  void SetCaptionText(Text* t) {
    captionText_ = t;
    ShowCaption();
  }
  Sprite* ListSprite() const { return listSprite_; }
  void SetListSprite(Sprite* s) { listSprite_ = s; }
  Sprite* ItemSprite() const { return itemSprite_; }
  void SetItemSprite(Sprite* s) { itemSprite_ = s; }
  float ItemHeight() const { return itemHeight_; }
  void SetItemHeight(float h) {
    if (h > 0) itemHeight_ = h;
  }
  const Color& ListColor() const { return listColor_; }
  void SetListColor(const Color& c) { listColor_ = c; }
  const Color& ItemColor() const { return itemColor_; }
  void SetItemColor(const Color& c) { itemColor_ = c; }
  Event& OnValueChanged() { return onValueChanged_; }

  bool IsExpanded() const { return list_.Get() != nullptr; }
  void Show();
  void Hide();
  // The open list's root object (null when closed).
  GameObject* List() const { return list_.Get(); }

  void OnPointerClick(const PointerEventData& e) override;
  void Start() override { ShowCaption(); }
  void OnDisable() override;
  void OnDestroy() override { Hide(); }

  std::vector<std::string> options_;
  int value_ = 0;
  Ref<Text> captionText_;
  Sprite* listSprite_ = nullptr;
  Sprite* itemSprite_ = nullptr;
  float itemHeight_ = 90;
  Color listColor_{0.12f, 0.14f, 0.2f, 0.96f};
  Color itemColor_{1, 1, 1, 0.08f};
  Event onValueChanged_;

 private:
  void ShowCaption();
  Ref<GameObject> list_;
};

// A component that runs its Event bindings on pointer events: content wires presses to
// any method without code (the battle's fire area: down and up).
class PointerEvents final : public Component,
                            public IPointerDownHandler,
                            public IPointerUpHandler,
                            public IPointerClickHandler,
                            public IPointerEnterHandler,
                            public IPointerExitHandler,
                            public IDragHandler {
 public:
  Event onDown, onUp, onClick, onEnter, onExit, onDrag;
  // The latest event received, for the bound methods to read.
  const PointerEventData& Last() const { return last_; }
  void OnPointerDown(const PointerEventData& e) override { Send(onDown, e); }
  void OnPointerUp(const PointerEventData& e) override { Send(onUp, e); }
  void OnPointerClick(const PointerEventData& e) override { Send(onClick, e); }
  void OnPointerEnter(const PointerEventData& e) override { Send(onEnter, e); }
  void OnPointerExit(const PointerEventData& e) override { Send(onExit, e); }
  void OnDrag(const PointerEventData& e) override { Send(onDrag, e); }

 private:
  void Send(const Event& ev, const PointerEventData& e) {
    last_ = e;
    ev.Invoke();
  }
  PointerEventData last_;
};

}  // namespace engine::ui

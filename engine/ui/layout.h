#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {
class Canvas;
}

namespace engine::ui {

// Where content sits inside a box: the same nine places as text.
using Alignment = TextAlign;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Padding&) const = default;
};

// Sizes an object asks of the layout group it sits in (a negative value: not set).
class LayoutElement final : public Component {
 public:
  float MinWidth() const { return minSize_.x; }
  void SetMinWidth(float v);
  float MinHeight() const { return minSize_.y; }
  void SetMinHeight(float v);
  float PreferredWidth() const { return preferredSize_.x; }
  void SetPreferredWidth(float v);
  float PreferredHeight() const { return preferredSize_.y; }
  void SetPreferredHeight(float v);
  float FlexibleWidth() const { return flexibleSize_.x; }
  void SetFlexibleWidth(float v);
  float FlexibleHeight() const { return flexibleSize_.y; }
  void SetFlexibleHeight(float v);
  bool IsIgnoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool v);

  Vec2 minSize_{-1}, preferredSize_{-1}, flexibleSize_{-1};
  bool ignoreLayout_ = false;

 private:
  void Changed();
};

// Something whose own content has a natural size (text).
class ILayoutSource {
 public:
  virtual ~ILayoutSource() = default;
  virtual Vec2 PreferredSize() const = 0;
};

// Places the active children (not those ignoring layout) inside the object's rectangle.
// A group drives its children's anchors (to its upper-left corner), positions and, on the
// axes it controls, sizes.
class LayoutGroup : public Component {
 public:
  Padding GetPadding() const { return padding_; }
  void SetPadding(Padding p);
  Alignment ChildAlignment() const { return childAlignment_; }
  void SetChildAlignment(Alignment a);

  // Natural size of the group for its children: padding included.
  virtual Vec2 MinSize(const GameObject& self) const = 0;
  virtual Vec2 PreferredSize(const GameObject& self) const = 0;
  // Whether the group sets its children's size on the axis (0 x, 1 y).
  virtual bool ControlsChildSize(int axis) const = 0;
  virtual void Arrange(RectTransform& self) const = 0;

  Padding padding_;
  Alignment childAlignment_ = Alignment::UpperLeft;

 protected:
  void Changed();
};

// A row (horizontal) or a column (vertical).
class LinearLayoutGroup : public LayoutGroup {
 public:
  float Spacing() const { return spacing_; }
  void SetSpacing(float v);
  bool IsChildControlWidth() const { return childControlWidth_; }
  void SetChildControlWidth(bool v);
  bool IsChildControlHeight() const { return childControlHeight_; }
  void SetChildControlHeight(bool v);
  bool IsChildForceExpandWidth() const { return childForceExpandWidth_; }
  void SetChildForceExpandWidth(bool v);
  bool IsChildForceExpandHeight() const { return childForceExpandHeight_; }
  void SetChildForceExpandHeight(bool v);

  Vec2 MinSize(const GameObject& self) const override;
  Vec2 PreferredSize(const GameObject& self) const override;
  bool ControlsChildSize(int axis) const override { return axis == 0 ? childControlWidth_ : childControlHeight_; }
  bool ForceExpands(int axis) const { return axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_; }
  void Arrange(RectTransform& self) const override;

  float spacing_ = 0;
  bool childControlWidth_ = false, childControlHeight_ = false;
  bool childForceExpandWidth_ = false, childForceExpandHeight_ = false;

 protected:
  explicit LinearLayoutGroup(int axis) : axis_(axis) {}
  int axis_;  // 0 a row, 1 a column
};

class HorizontalLayoutGroup final : public LinearLayoutGroup {
 public:
  HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
};
class VerticalLayoutGroup final : public LinearLayoutGroup {
 public:
  VerticalLayoutGroup() : LinearLayoutGroup(1) {}
};

// Cells of one size, left to right then top to bottom.
class GridLayoutGroup final : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 CellSize() const { return cellSize_; }
  void SetCellSize(Vec2 v);
  Vec2 Spacing() const { return spacing_; }
  void SetSpacing(Vec2 v);
  Constraint GetConstraint() const { return constraint_; }
  void SetConstraint(Constraint c);
  int ConstraintCount() const { return constraintCount_; }
  void SetConstraintCount(int n);

  Vec2 MinSize(const GameObject& self) const override;
  Vec2 PreferredSize(const GameObject& self) const override;
  bool ControlsChildSize(int) const override { return true; }
  void Arrange(RectTransform& self) const override;

  Vec2 cellSize_{100}, spacing_{0};
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;

 private:
  // Columns and rows for `n` cells in a rectangle `width` wide (canvas units).
  glm::ivec2 Grid(int n, float width, float height) const;
};

// Sizes the object to its content (a layout group or a text on the same object).
class ContentSizeFitter final : public Component {
 public:
  enum class Fit { Unconstrained, MinSize, PreferredSize };
  Fit HorizontalFit() const { return horizontalFit_; }
  void SetHorizontalFit(Fit f);
  Fit VerticalFit() const { return verticalFit_; }
  void SetVerticalFit(Fit f);
  Fit FitOn(int axis) const { return axis == 0 ? horizontalFit_ : verticalFit_; }

  Fit horizontalFit_ = Fit::Unconstrained, verticalFit_ = Fit::Unconstrained;
};

// Clips what lies below the object to its rectangle, in drawing and for the pointer.
class RectMask final : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

// Moves its content rectangle inside the viewport by dragging or the wheel, kept within
// the content's bounds. The viewport is the object itself unless set; give it a RectMask.
class ScrollRect final : public Component, public IPointerDownHandler, public IDragHandler, public IScrollHandler {
 public:
  RectTransform* Content() const { return content_.Get(); }
  void SetContent(RectTransform* c) { content_ = c; }
  RectTransform* Viewport() const;
  void SetViewport(RectTransform* v) { viewport_ = v; }
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool v) { horizontal_ = v; }
  bool IsVertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }
  float ScrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float v) { scrollSensitivity_ = v; }
  // 0 at the top (or left), 1 at the bottom (or right).
  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 v);

  void OnPointerDown(const PointerEventData&) override {}
  void OnDrag(const PointerEventData& e) override;
  void OnScroll(const PointerEventData& e) override;

  Ref<RectTransform> content_, viewport_;
  bool horizontal_ = false, vertical_ = true;
  float scrollSensitivity_ = 60;  // canvas units per wheel notch

 private:
  void MoveBy(Vec2 canvasDelta);
  Vec2 Range() const;  // how far the content can move on each axis (canvas units)
  void Remember();  // the content's rest place: scrolled to the top-left
  Vec2 scrollOrigin_{0};
  bool originKnown_ = false;
};

// The layout pass of one canvas: fitters, groups and rectangles, top down, redoing only
// what changed since the previous pass (or everything when the screen changed).
class UiLayout {
 public:
  static void Run(Canvas& canvas, Vec2 screen);
  // Whether the canvas's latest pass was for this screen.
  static bool IsCurrent(const Canvas& canvas, Vec2 screen);
};

// Natural sizes of an object inside a layout (canvas units).
Vec2 LayoutMinSize(const GameObject& g);
Vec2 LayoutPreferredSize(const GameObject& g);
Vec2 LayoutFlexibleSize(const GameObject& g);
bool IsLayoutChild(const GameObject& g);

}  // namespace engine::ui

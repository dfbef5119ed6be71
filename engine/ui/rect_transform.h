#pragma once
#include <cstdint>

#include <glm/mat3x3.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine::ui {

class Canvas;
class CanvasGroup;
class ContentSizeFitter;
class Graphic;
class ILayoutSource;
class LayoutElement;
class LayoutGroup;
class RectMask;
class Selectable;

// The interface components of one object, found once and kept until its components change
// (each use still checks that the component is enabled).
struct UiParts {
  Graphic* graphic = nullptr;
  LayoutGroup* group = nullptr;
  ContentSizeFitter* fitter = nullptr;
  LayoutElement* element = nullptr;
  ILayoutSource* source = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  RectMask* mask = nullptr;
  Selectable* selectable = nullptr;
  Canvas* canvas = nullptr;
};

// An axis-aligned rectangle; `min` is the lower-left corner in y-up canvas units, or the
// upper-left in screen pixels, as the caller says.
struct Rect {
  Vec2 min{0}, max{0};
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

// The interface object's place inside its parent's rectangle. Canvas units, y up: an anchor
// of (0, 0) is the parent's lower-left corner, (1, 1) its upper-right. The object's own
// scale and rotation (about the z axis) apply about the pivot, on top of the rectangle.
// Rectangles are recomputed only when a value here, the object's scale or rotation, the
// hierarchy or the screen changed.
class RectTransform final : public Component {
 public:
  Vec2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vec2 v);
  Vec2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vec2 v);
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 v);
  // Offset of the pivot from the point the anchors give it (canvas units).
  Vec2 AnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vec2 v);
  // The size beyond the anchors' span: the whole size when both anchors are one point.
  Vec2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vec2 v);
  // Sets the size on one axis (0 x, 1 y) whatever the anchors span.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle relative to the pivot (canvas units, before scale and rotation).
  Rect LocalRect() const;
  // From this object's rectangle space (pivot at the origin) to its canvas's space.
  const glm::mat3& CanvasMatrix() const {
    Settle();
    return canvasMatrix_;
  }
  // The rectangle's corners in screen pixels (origin top-left): lower-left, lower-right,
  // upper-right, upper-left of the rectangle in its own space.
  void ScreenCorners(Vec2 (&out)[4]) const;
  // The screen-pixel bounds of the corners (origin top-left).
  Rect ScreenRect() const;
  // True when the screen point (pixels, origin top-left) falls inside the rectangle.
  bool ContainsScreenPoint(Vec2 screenTopLeft) const;
  Canvas* RootCanvas() const;
  // The object's interface components.
  const UiParts& Parts() const;
  // The rectangle of an object, or null (faster than GetComponent: the layout asks often).
  static RectTransform* Of(const GameObject& g);

  // Something that decides the rectangle changed: the next layout pass redoes this object
  // and what lies below it.
  void MarkDirty();
  bool IsDirty() const { return dirty_; }

  void OnHierarchyChanged() override { MarkDirty(); }
  void OnEnable() override { MarkDirty(); }
  void OnDisable() override;

  // What the latest pass saw of the object's transform.
  Vec3 seenScale() const { return seenScale_; }
  Quat seenRotation() const { return seenRotation_; }
  // Sets the size on one axis against a known parent size.
  void SetSizeWithCurrentAnchorsFrom(int axis, float size, Vec2 parentSize);

  // Fields as content writes them.
  Vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f}, anchoredPosition_{0}, sizeDelta_{100};

 private:
  friend class UiLayout;

 public:
  // While a layout pass runs, its own changes do not mark the parents again.
  static inline bool inLayoutPass_ = false;
  // A render passed without layout (nothing draws headless): a read of a rectangle whose
  // object or a parent changed since lays the interface out first.
  static inline bool layoutOwed_ = false;
  // Changes with the canvases' drawing order and the groups' blocking of the pointer.
  static inline uint64_t orderEpoch_ = 0;
  // Whether the latest pass placed this object as its values, its parents' and the screen
  // now stand.
  bool IsLaidOut() const;
  void Recompute(const Rect& parentRect, const glm::mat3& parentMatrix, float canvasScale, float screenHeight);

 private:
  void Settle() const {
    if (layoutOwed_ && !inLayoutPass_) SettleNow();
  }
  void SettleNow() const;
  Rect rect_{};  // local, relative to the pivot
  glm::mat3 canvasMatrix_{1.f};  // rect space -> canvas space
  float canvasScale_ = 1, screenHeight_ = 0;
  Vec3 seenScale_{1};
  Quat seenRotation_{1, 0, 0, 0};
  bool dirty_ = true;
  mutable UiParts parts_;
  mutable size_t partsCount_ = static_cast<size_t>(-1);
  mutable const Component* partsLast_ = nullptr;
};

// Rejects values no rectangle can have (not finite; a negative size between joined anchors).
bool IsValidRectValue(Vec2 v);

}  // namespace engine::ui

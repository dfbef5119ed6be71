#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/roster.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// The root of an interface tree, drawn over the 3D frame. Its own RectTransform is driven:
// it covers the whole screen, in canvas units of the reference resolution. The scale
// follows the screen's width (match 0), height (match 1) or a blend (in log space), so a
// layout made for a portrait phone keeps its proportions in any window. Canvases draw in
// increasing sort order, then in the order they came to be; a canvas below another canvas
// is part of that one.
class Canvas final : public Component {
 public:
  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int v) {
    if (v != sortOrder_) ++RectTransform::orderEpoch_;
    sortOrder_ = v;
  }
  Vec2 ReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vec2 v);
  float MatchWidthOrHeight() const { return matchWidthOrHeight_; }
  void SetMatchWidthOrHeight(float v);

  // Screen pixels per canvas unit for a screen of this size.
  float ScaleFor(Vec2 screen) const;
  // The scale of the latest layout pass.
  float ScaleFactor() const { return scale_; }
  bool IsRoot() const;

  void OnEnable() override;
  void OnDisable() override;

  static const std::vector<Canvas*>& All();

  int sortOrder_ = 0;
  Vec2 referenceResolution_{1080, 1920};
  float matchWidthOrHeight_ = 0.5f;

 private:
  friend class UiLayout;
  template <class>
  friend class engine::Roster;
  RosterSlot rosterSlot_;
  float scale_ = 1;
  Vec2 seenScreen_{0};
};

// Fades and gates a subtree: alpha multiplies down the tree, an uninteractable group makes
// every control below it ignore the pointer, and a group that does not block the pointer
// lets presses through to whatever lies beneath (its objects stop being targets).
class CanvasGroup final : public Component {
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float v) { alpha_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  bool IsBlocksPointer() const { return blocksPointer_; }
  void SetBlocksPointer(bool v) {
    if (v != blocksPointer_) ++RectTransform::orderEpoch_;
    blocksPointer_ = v;
  }

  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksPointer_ = true;
};

// What the groups above an object (and on it) add up to.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksPointer = true;
};
GroupState EffectiveGroup(const GameObject& g);

}  // namespace engine::ui

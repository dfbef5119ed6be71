/*
 * Turns anchors, pivot, offset and size into a rectangle around the pivot plus a matrix into
 * canvas space, and answers screen queries from both. The setters drop non-finite or unchanged
 * values and otherwise mark the object dirty. Recompute later derives the results from the
 * parent's rectangle and matrix and clears the mark, so a parent has to be computed before its
 * children. Readers such as ScreenCorners call Settle first, which can force a layout when one is
 * owed and IsLaidOut finds something stale on the way up.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

// Tests finiteness alone: a negative size passes here, and CheckRect looks at the sign separately
// for loaded content.
bool IsValidRectValue(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

namespace {
// A value that is not finite would poison every rectangle below; keep the old one.
bool Accept(Vec2 v) { return IsValidRectValue(v); }
}  // namespace

void RectTransform::SetAnchorMin(Vec2 v) {
  if (!Accept(v) || v == anchorMin_) return;
  anchorMin_ = v;
  MarkDirty();
}
void RectTransform::SetAnchorMax(Vec2 v) {
  if (!Accept(v) || v == anchorMax_) return;
  anchorMax_ = v;
  MarkDirty();
}
void RectTransform::SetPivot(Vec2 v) {
  if (!Accept(v) || v == pivot_) return;
  pivot_ = v;
  MarkDirty();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  if (!Accept(v) || v == anchoredPosition_) return;
  anchoredPosition_ = v;
  MarkDirty();
}
void RectTransform::SetSizeDelta(Vec2 v) {
  if (!Accept(v) || v == sizeDelta_) return;
  sizeDelta_ = v;
  MarkDirty();
}

// Solves Recompute's size formula for sizeDelta by subtracting the part of the parent that the
// anchors span. With a parent 200 wide, anchors 0.25 and 0.75 and a size of 150, the span is 100
// and the delta 50. Without a parent rectangle the delta is the size itself.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (!std::isfinite(size) || axis < 0 || axis > 1) return;
  Vec2 parentSize(0);
  if (GameObject* p = gameObject().parent())
    if (auto* prt = Of(*p)) parentSize = prt->LocalRect().Size();
  Vec2 d = sizeDelta_;
  d[axis] = size - parentSize[axis] * (anchorMax_[axis] - anchorMin_[axis]);
  SetSizeDelta(d);
}

Rect RectTransform::LocalRect() const {
  Settle();
  if (!dirty_) return rect_;
  // Not laid out yet: what the anchors alone give against the last known parent.
  Vec2 parentSize(0);
  // Reads the parent's stored rect_ rather than its LocalRect, so this estimate does not climb any
  // further.
  if (GameObject* p = gameObject().parent())
    if (auto* prt = Of(*p)) parentSize = prt->rect_.Size();
  Vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_ * size, (Vec2(1) - pivot_) * size};
}

// Takes the parent's size from the caller, so unlike SetSizeWithCurrentAnchors it never calls
// LocalRect, which may start a layout.
void RectTransform::SetSizeWithCurrentAnchorsFrom(int axis, float size, Vec2 parentSize) {
  if (!std::isfinite(size) || axis < 0 || axis > 1) return;
  Vec2 d = sizeDelta_;
  d[axis] = size - parentSize[axis] * (anchorMax_[axis] - anchorMin_[axis]);
  SetSizeDelta(d);
}

void RectTransform::OnDisable() {
  // The layout that placed this object places the others without it.
  if (GameObject* p = gameObject().parent())
    if (auto* prt = Of(*p)) prt->MarkDirty();
}

void RectTransform::MarkDirty() {
  dirty_ = true;
  if (inLayoutPass_) return;
  // A parent that sizes itself or its children from this one must redo its layout.
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    auto* prt = Of(*p);
    // The climb ends at the first parent that has no rectangle or is already marked; nothing above
    // it is touched.
    if (!prt || prt->dirty_) break;
    if (!prt->Parts().group && !prt->Parts().fitter) break;
    prt->dirty_ = true;
  }
}

void RectTransform::Recompute(const Rect& parentRect, const glm::mat3& parentMatrix, float canvasScale,
                              float screenHeight) {
  Vec2 parentSize = parentRect.Size();
  Vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
  Vec2 anchorLo = parentRect.min + parentSize * anchorMin_;
  Vec2 anchorHi = parentRect.min + parentSize * anchorMax_;
  // The pivot fraction is applied between the two anchor points: anchors at x 0 and 200, pivot 0.5
  // and offset 10 put the pivot at 110.
  Vec2 pivotPos = anchorLo + (anchorHi - anchorLo) * pivot_ + anchoredPosition_;
  rect_ = {-pivot_ * size, (Vec2(1) - pivot_) * size};

  const Transform& t = transform();
  // Kept for IsLaidOut, which compares them with the transform's current values.
  seenScale_ = t.localScale();
  seenRotation_ = t.localRotation();
  // Most interface objects are not turned: skip the angle's trigonometry for them.
  float c = 1, s = 0;
  if (seenRotation_ != Quat(1, 0, 0, 0)) {
    const float a = glm::radians(t.localEulerAngles().z);
    c = std::cos(a);
    s = std::sin(a);
  }
  // Columns: x axis, y axis, translation.
  glm::mat3 local(c * seenScale_.x, s * seenScale_.x, 0, -s * seenScale_.y, c * seenScale_.y, 0, pivotPos.x, pivotPos.y,
                  1);
  canvasMatrix_ = parentMatrix * local;
  canvasScale_ = canvasScale;
  screenHeight_ = screenHeight;
  dirty_ = false;
}

bool RectTransform::IsLaidOut() const {
  // What the pass would redo: a changed object or parent, or a new screen for the canvas.
  const RectTransform* top = this;
  for (const GameObject* g = &gameObject(); g; g = g->parent()) {
    const RectTransform* rt = Of(*g);
    if (!rt) break;
    const Transform& t = g->transform();
    if (rt->dirty_ || t.localScale() != rt->seenScale_ || t.localRotation() != rt->seenRotation_) return false;
    top = rt;
  }
  // The highest rectangle of the unbroken chain holds the canvas to ask; without one there is no
  // screen to compare and the object counts as laid out.
  const Canvas* root = top->Parts().canvas;
  return !root || UiLayout::IsCurrent(*root, UiSystem::ScreenSize());
}

void RectTransform::SettleNow() const {
  if (IsLaidOut()) return;
  if (UiSystem* ui = UiSystem::Get()) ui->ForceRebuildLayout();
}

void RectTransform::ScreenCorners(Vec2 (&out)[4]) const {
  Settle();
  const Rect r = rect_;
  const Vec2 local[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  for (int i = 0; i < 4; ++i) {
    glm::vec3 c = canvasMatrix_ * glm::vec3(local[i], 1);
    // Canvas y grows upward and screen y downward: with scale 2 and height 1080, canvas y 100
    // lands at 880.
    out[i] = {c.x * canvasScale_, screenHeight_ - c.y * canvasScale_};
  }
}

Rect RectTransform::ScreenRect() const {
  Vec2 c[4];
  ScreenCorners(c);
  // Starts from a real corner and widens, because the y flip and any rotation leave no fixed
  // corner as the minimum.
  Rect r{c[0], c[0]};
  for (const Vec2& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

bool RectTransform::ContainsScreenPoint(Vec2 p) const {
  Settle();
  // Guards the divisions below. The point then goes back through the steps of ScreenCorners in
  // reverse, so a rotated rectangle is tested in its own space.
  if (canvasScale_ <= 0) return false;
  Vec2 canvasPoint(p.x / canvasScale_, (screenHeight_ - p.y) / canvasScale_);
  glm::mat3 inv = glm::inverse(canvasMatrix_);
  glm::vec3 l = inv * glm::vec3(canvasPoint, 1);
  return rect_.Contains({l.x, l.y});
}

RectTransform* RectTransform::Of(const GameObject& g) {
  // Layout and the node list ask for every object each pass: the object keeps the answer
  // (none included) until its components change.
  if (g.IsLookupCached()) return static_cast<RectTransform*>(g.CachedLookup());
  // RectTransform is final: its exact type is the whole test.
  RectTransform* found = nullptr;
  for (auto& c : g.components())
    if (TypeOf(*c) == typeid(RectTransform)) {
      found = static_cast<RectTransform*>(c.get());
      break;
    }
  g.CacheLookup(found);
  return found;
}

const UiParts& RectTransform::Parts() const {
  const auto& comps = gameObject().components();
  const Component* last = comps.empty() ? nullptr : comps.back().get();
  // The component count and last pointer stand for the whole list; partsCount_ starts at the
  // largest size_t, so the first call scans.
  if (comps.size() == partsCount_ && last == partsLast_) return parts_;
  parts_ = {};
  for (auto& c : comps) {
    Component* x = c.get();
    if (!parts_.graphic) parts_.graphic = FastCast<Graphic>(x);
    if (!parts_.group) parts_.group = FastCast<LayoutGroup>(x);
    if (!parts_.fitter) parts_.fitter = FastCast<ContentSizeFitter>(x);
    if (!parts_.element) parts_.element = FastCast<LayoutElement>(x);
    if (!parts_.source) parts_.source = FastCast<ILayoutSource>(x);
    if (!parts_.canvasGroup) parts_.canvasGroup = FastCast<CanvasGroup>(x);
    if (!parts_.mask) parts_.mask = FastCast<RectMask>(x);
    if (!parts_.selectable) parts_.selectable = FastCast<Selectable>(x);
    if (!parts_.canvas) parts_.canvas = FastCast<Canvas>(x);
  }
  partsCount_ = comps.size();
  partsLast_ = last;
  return parts_;
}

// Climbs on past a canvas it finds, so the outermost one wins; null when there is none.
Canvas* RectTransform::RootCanvas() const {
  Canvas* found = nullptr;
  for (const GameObject* g = &gameObject(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) found = c;
  return found;
}

}  // namespace engine::ui

/*
 * Measures interface objects and places them inside a canvas, and moves scrolled content.
 * UiLayout::Run sets the canvas rectangle from the screen and scale, then a depth-first pass goes
 * down the tree: a fitter sizes an object, its rectangle is recomputed, its group arranges the
 * children, and only then are those children visited. Sizes flow the other way, since a group's
 * MinSize and PreferredSize recurse through the LayoutMinSize family into nested groups. Setters
 * mostly just store a value and mark the object's RectTransform dirty, which makes the next pass
 * redo that object and everything active below it.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {
void MarkOwn(Component& c) {
  if (auto* rt = c.GetComponent<RectTransform>()) rt->MarkDirty();
}
// An equal value returns early, so setting the same thing every frame costs no new layout.
template <class T>
void SetAndMark(Component& c, T& field, const T& v) {
  if (field == v) return;
  field = v;
  MarkOwn(c);
}
bool Finite(float v) { return std::isfinite(v); }

// The active children a layout group places, in sibling order.
std::vector<RectTransform*> LayoutChildren(const GameObject& g) {
  std::vector<RectTransform*> out;
  for (auto& c : g.children())
    if (c->IsActiveInHierarchy() && IsLayoutChild(*c))
      if (auto* rt = RectTransform::Of(*c)) out.push_back(rt);
  return out;
}

// 0 for left/top, 0.5 centre, 1 right/bottom of the alignment on an axis (0 x, 1 y-down).
float AlignFraction(Alignment a, int axis) {
  int i = static_cast<int>(a);
  int k = axis == 0 ? i % 3 : i / 3;
  return k * 0.5f;
}

// Places a child at (x, yDown) from the group's upper-left corner, sized w x h.
void Place(RectTransform& child, float x, float yDown, float w, float h, bool setW, bool setH) {
  child.SetAnchorMin({0, 1});
  child.SetAnchorMax({0, 1});
  Vec2 size = child.SizeDelta();
  if (setW) size.x = w;
  if (setH) size.y = h;
  child.SetSizeDelta(size);
  // Placed by the size the group gave it, which a child sizing itself reaches this pass.
  Vec2 pv = child.Pivot();
  child.SetAnchoredPosition({x + pv.x * w, -(yDown + (1 - pv.y) * h)});
}
}  // namespace

namespace {
// Stands in for objects without a RectTransform, so callers can test the parts for null without
// testing the rectangle first. It has static lifetime because PartsOf returns a reference.
const UiParts kNoParts;
const UiParts& PartsOf(const GameObject& g) {
  auto* rt = RectTransform::Of(g);
  return rt ? rt->Parts() : kNoParts;
}
}  // namespace

// Only an enabled element can opt out; disabling the LayoutElement puts the object back in its
// group.
bool IsLayoutChild(const GameObject& g) {
  auto* le = PartsOf(g).element;
  return !(le && le->IsEnabled() && le->IsIgnoreLayout());
}

// The element is applied last and axis by axis, so a set minimum replaces the group's even when it
// is smaller. Without a group or an element the minimum is 0; a text source adds nothing here.
Vec2 LayoutMinSize(const GameObject& g) {
  Vec2 s(0);
  const UiParts& parts = PartsOf(g);
  if (auto* lg = parts.group; lg && lg->IsEnabled()) s = lg->MinSize(g);
  if (auto* le = parts.element; le && le->IsEnabled())
    for (int a = 0; a < 2; ++a)
      if (le->minSize_[a] >= 0) s[a] = le->minSize_[a];
  return s;
}

Vec2 LayoutPreferredSize(const GameObject& g) {
  // -1 marks an axis nobody has answered for, which then falls back to the object's current
  // SizeDelta. An enabled group takes precedence over a source on the same object.
  Vec2 s(-1);
  const UiParts& parts = PartsOf(g);
  if (auto* lg = parts.group; lg && lg->IsEnabled()) s = lg->PreferredSize(g);
  else if (auto* src = parts.source) s = src->PreferredSize();
  auto* rt = RectTransform::Of(g);
  for (int a = 0; a < 2; ++a)
    if (s[a] < 0) s[a] = rt ? rt->SizeDelta()[a] : 0;
  if (auto* le = parts.element; le && le->IsEnabled())
    for (int a = 0; a < 2; ++a)
      if (le->preferredSize_[a] >= 0) s[a] = le->preferredSize_[a];
  // The minimum wins over any preference: a preferred width of 80 with a minimum of 100 gives 100.
  return glm::max(s, LayoutMinSize(g));
}

// Flexible weight comes from the object's own element only; a nested group does not pass up the
// weights of its children.
Vec2 LayoutFlexibleSize(const GameObject& g) {
  Vec2 s(0);
  if (auto* le = PartsOf(g).element; le && le->IsEnabled())
    for (int a = 0; a < 2; ++a)
      if (le->flexibleSize_[a] >= 0) s[a] = le->flexibleSize_[a];
  return s;
}

// ---- LayoutElement -----------------------------------------------------------------------

void LayoutElement::Changed() { MarkOwn(*this); }
// NaN and infinity are dropped and the old value stays, while a negative number is accepted and
// unsets the size. The other size setters below follow the same rule.
void LayoutElement::SetMinWidth(float v) {
  if (Finite(v)) {
    minSize_.x = v;
    Changed();
  }
}
void LayoutElement::SetMinHeight(float v) {
  if (Finite(v)) {
    minSize_.y = v;
    Changed();
  }
}
void LayoutElement::SetPreferredWidth(float v) {
  if (Finite(v)) {
    preferredSize_.x = v;
    Changed();
  }
}
void LayoutElement::SetPreferredHeight(float v) {
  if (Finite(v)) {
    preferredSize_.y = v;
    Changed();
  }
}
void LayoutElement::SetFlexibleWidth(float v) {
  if (Finite(v)) {
    flexibleSize_.x = v;
    Changed();
  }
}
void LayoutElement::SetFlexibleHeight(float v) {
  if (Finite(v)) {
    flexibleSize_.y = v;
    Changed();
  }
}
void LayoutElement::SetIgnoreLayout(bool v) {
  ignoreLayout_ = v;
  // The siblings move when this child joins or leaves the flow, and only the parent's Arrange
  // places them, so the parent has to be marked as well.
  if (GameObject* p = gameObject().parent())
    if (auto* rt = p->GetComponent<RectTransform>()) rt->MarkDirty();
  Changed();
}

// ---- Groups --------------------------------------------------------------------------------

void LayoutGroup::Changed() { MarkOwn(*this); }
void LayoutGroup::SetPadding(Padding p) { SetAndMark(*this, padding_, p); }
void LayoutGroup::SetChildAlignment(Alignment a) { SetAndMark(*this, childAlignment_, a); }

void LinearLayoutGroup::SetSpacing(float v) {
  if (Finite(v)) SetAndMark(*this, spacing_, v);
}
void LinearLayoutGroup::SetChildControlWidth(bool v) { SetAndMark(*this, childControlWidth_, v); }
void LinearLayoutGroup::SetChildControlHeight(bool v) { SetAndMark(*this, childControlHeight_, v); }
void LinearLayoutGroup::SetChildForceExpandWidth(bool v) { SetAndMark(*this, childForceExpandWidth_, v); }
void LinearLayoutGroup::SetChildForceExpandHeight(bool v) { SetAndMark(*this, childForceExpandHeight_, v); }

namespace {
// Sizes of the children on an axis: min and preferred (what the group uses when it
// controls that axis) or their own size (when it does not).
struct ChildSizes {
  Vec2 min, pref, flex;
};
// On an axis the group does not control, min and pref become the same number, so the group has
// nothing to squeeze there. That number includes the child's scale: a SizeDelta of 30 at scale 2
// takes up 60.
ChildSizes SizesOf(const RectTransform& c, const LayoutGroup& group) {
  const GameObject& g = c.gameObject();
  ChildSizes s{LayoutMinSize(g), LayoutPreferredSize(g), LayoutFlexibleSize(g)};
  auto* fit = c.Parts().fitter;
  for (int a = 0; a < 2; ++a) {
    if (group.ControlsChildSize(a)) continue;
    // A child sizing itself to its content is as big as the content, already this pass.
    float own = c.SizeDelta()[a];
    // The pass runs top down, so the child's fitter has not run yet and SizeDelta may still hold
    // the old size. Asking for what the fitter will set gives the right place without a second
    // pass.
    if (fit && fit->IsEnabled() && fit->FitOn(a) != ContentSizeFitter::Fit::Unconstrained)
      own = fit->FitOn(a) == ContentSizeFitter::Fit::MinSize ? s.min[a] : s.pref[a];
    s.min[a] = s.pref[a] = own * c.transform().localScale()[a];
  }
  return s;
}
}  // namespace

// Lengths add up along the main axis, while the widest child decides the cross axis.
Vec2 LinearLayoutGroup::MinSize(const GameObject& self) const {
  auto kids = LayoutChildren(self);
  Vec2 s(0);
  for (auto* k : kids) {
    Vec2 m = SizesOf(*k, *this).min;
    s[axis_] += m[axis_];
    s[1 - axis_] = std::max(s[1 - axis_], m[1 - axis_]);
  }
  // The empty check matters: size() is unsigned, so size() - 1 would wrap to a huge count of gaps.
  if (!kids.empty()) s[axis_] += spacing_ * static_cast<float>(kids.size() - 1);
  return s + Vec2(padding_.left + padding_.right, padding_.top + padding_.bottom);
}

// A row of children preferring 50, 60 and 70 with spacing 5 and side padding 10 and 20 gives 180 +
// 10 + 30 = 220 wide.
Vec2 LinearLayoutGroup::PreferredSize(const GameObject& self) const {
  auto kids = LayoutChildren(self);
  Vec2 s(0);
  for (auto* k : kids) {
    Vec2 m = SizesOf(*k, *this).pref;
    s[axis_] += m[axis_];
    s[1 - axis_] = std::max(s[1 - axis_], m[1 - axis_]);
  }
  if (!kids.empty()) s[axis_] += spacing_ * static_cast<float>(kids.size() - 1);
  return s + Vec2(padding_.left + padding_.right, padding_.top + padding_.bottom);
}

void LinearLayoutGroup::Arrange(RectTransform& self) const {
  auto kids = LayoutChildren(self.gameObject());
  if (kids.empty()) return;
  const Vec2 size = self.LocalRect().Size();
  // Padding larger than the box leaves zero room, not a negative size.
  const Vec2 inner = glm::max(Vec2(0), size - Vec2(padding_.left + padding_.right, padding_.top + padding_.bottom));
  const int main = axis_, cross = 1 - axis_;
  std::vector<ChildSizes> sz;
  float sumMin = 0, sumPref = 0, sumFlex = 0;
  for (auto* k : kids) {
    sz.push_back(SizesOf(*k, *this));
    // Force-expand acts as a flexible weight of at least 1, so children without a weight share the
    // extra room evenly and larger weights still count for more.
    if (ForceExpands(main)) sz.back().flex[main] = std::max(sz.back().flex[main], 1.f);
    sumMin += sz.back().min[main];
    sumPref += sz.back().pref[main];
    sumFlex += sz.back().flex[main];
  }
  const float spacingTotal = spacing_ * static_cast<float>(kids.size() - 1);
  const float avail = inner[main] - spacingTotal;
  // Between min and preferred when short of room; extra room goes to the flexible ones.
  std::vector<float> len(kids.size());
  for (size_t i = 0; i < kids.size(); ++i) {
    float l = sz[i].pref[main];
    if (ControlsChildSize(main)) {
      // Short of room, every child gives up the same fraction of its slack. With minimums
      // totalling 60, preferences 180 and 120 available, t is 0.5, so a child with 20 and 60 gets
      // 40. Below the total minimum t stays 0 and the children overflow. The sumPref > sumMin test
      // avoids dividing by zero.
      if (avail < sumPref) {
        float t = sumPref > sumMin ? std::clamp((avail - sumMin) / (sumPref - sumMin), 0.f, 1.f) : 0.f;
        l = sz[i].min[main] + (sz[i].pref[main] - sz[i].min[main]) * t;
      } else if (sumFlex > 0) {
        // Extra room is split by weight: 40 to spare between weights 1 and 3 adds 10 and 30.
        l += (avail - sumPref) * sz[i].flex[main] / sumFlex;
      }
    }
    len[i] = l;
  }
  float total = spacingTotal;
  for (float l : len) total += l;
  // Leftover room goes before the first child according to the alignment. When the children
  // overflow it is negative, so a centred block sticks out equally at both ends.
  float pos = (main == 0 ? padding_.left : padding_.top) + (inner[main] - total) * AlignFraction(childAlignment_, main);
  for (size_t i = 0; i < kids.size(); ++i) {
    float c = sz[i].pref[cross];
    if (ControlsChildSize(cross)) {
      // A stretched child fills the inner size but never drops below its minimum. Otherwise it
      // keeps its preferred size while that fits: with min 10 and pref 25, an inner size of 40
      // gives 25, 15 gives 15 and 5 gives 10. The inner max keeps the bounds in the order
      // std::clamp requires.
      if (ForceExpands(cross) || sz[i].flex[cross] > 0) c = std::max(inner[cross], sz[i].min[cross]);
      else c = std::clamp(inner[cross], sz[i].min[cross], std::max(sz[i].min[cross], c));
    }
    float crossPos =
        (cross == 0 ? padding_.left : padding_.top) + (inner[cross] - c) * AlignFraction(childAlignment_, cross);
    float w = main == 0 ? len[i] : c, h = main == 0 ? c : len[i];
    float x = main == 0 ? pos : crossPos, y = main == 0 ? crossPos : pos;
    // On an uncontrolled axis the length only helps position the child; its SizeDelta is left
    // alone.
    Place(*kids[i], x, y, w, h, ControlsChildSize(0), ControlsChildSize(1));
    pos += len[i] + spacing_;
  }
}

void GridLayoutGroup::SetCellSize(Vec2 v) {
  if (IsValidRectValue(v) && v.x >= 0 && v.y >= 0) SetAndMark(*this, cellSize_, v);
}
// Negative spacing is allowed, unlike a negative cell size, so Grid must cope with a cell plus
// spacing of zero or less.
void GridLayoutGroup::SetSpacing(Vec2 v) {
  if (IsValidRectValue(v)) SetAndMark(*this, spacing_, v);
}
void GridLayoutGroup::SetConstraint(Constraint c) { SetAndMark(*this, constraint_, c); }
void GridLayoutGroup::SetConstraintCount(int n) { SetAndMark(*this, constraintCount_, std::max(1, n)); }

// Returns {columns, rows}, and {0, 0} only when there are no cells. Both divisions round up, so 7
// cells under a row count of 3 give 3 columns and 3 rows.
glm::ivec2 GridLayoutGroup::Grid(int n, float width, float height) const {
  if (n <= 0) return {0, 0};
  int cols = 1;
  switch (constraint_) {
    case Constraint::FixedColumnCount: cols = std::max(1, constraintCount_); break;
    case Constraint::FixedRowCount: {
      int rows = std::max(1, constraintCount_);
      cols = (n + rows - 1) / rows;
      break;
    }
    case Constraint::Flexible: {
      // n columns need only n - 1 gaps, so one spacing is added to the width before dividing. A
      // width of 500 with padding 5 + 5, spacing 10 and cells of 100 gives 500 / 110, so 4
      // columns. The small epsilon keeps an exact fit from losing a column to rounding.
      float w = width - padding_.left - padding_.right + spacing_.x;
      cols = cellSize_.x + spacing_.x > 0 ? static_cast<int>(std::floor(w / (cellSize_.x + spacing_.x) + 1e-4f)) : n;
      // A negative width means none is known: 7 cells then give ceil(2.65) = 3 columns.
      if (width < 0) cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
      cols = std::clamp(cols, 1, n);
      break;
    }
  }
  (void)height;
  // Two cells under a column count of 3 make a block two columns wide, so alignment works on the
  // columns actually filled.
  cols = std::min(cols, n);
  return {cols, (n + cols - 1) / cols};
}

Vec2 GridLayoutGroup::PreferredSize(const GameObject& self) const {
  int n = static_cast<int>(LayoutChildren(self).size());
  // Preferred width without a width to fit: a square-ish block.
  auto* rt = self.GetComponent<RectTransform>();
  // Only the flexible constraint reads the width, so -1 has no effect on the two fixed ones.
  glm::ivec2 g = Grid(n, constraint_ == Constraint::Flexible && rt ? rt->LocalRect().Size().x : -1, 0);
  Vec2 s(padding_.left + padding_.right, padding_.top + padding_.bottom);
  if (g.x > 0) s.x += g.x * cellSize_.x + (g.x - 1) * spacing_.x;
  if (g.y > 0) s.y += g.y * cellSize_.y + (g.y - 1) * spacing_.y;
  return s;
}

Vec2 GridLayoutGroup::MinSize(const GameObject& self) const {
  Vec2 p = PreferredSize(self);
  // A flexible grid can wrap down to a single column, so one cell is its least width. The height
  // stays that of the preferred arrangement.
  if (constraint_ == Constraint::Flexible) p.x = padding_.left + padding_.right + cellSize_.x;
  return p;
}

void GridLayoutGroup::Arrange(RectTransform& self) const {
  auto kids = LayoutChildren(self.gameObject());
  const Vec2 size = self.LocalRect().Size();
  glm::ivec2 g = Grid(static_cast<int>(kids.size()), size.x, size.y);
  // No children means no columns; returning here also keeps the modulo and division below from
  // using zero.
  if (g.x == 0) return;
  Vec2 block(g.x * cellSize_.x + (g.x - 1) * spacing_.x, g.y * cellSize_.y + (g.y - 1) * spacing_.y);
  Vec2 inner = size - Vec2(padding_.left + padding_.right, padding_.top + padding_.bottom);
  float x0 = padding_.left + (inner.x - block.x) * AlignFraction(childAlignment_, 0);
  float y0 = padding_.top + (inner.y - block.y) * AlignFraction(childAlignment_, 1);
  for (size_t i = 0; i < kids.size(); ++i) {
    int col = static_cast<int>(i) % g.x, row = static_cast<int>(i) / g.x;
    Place(*kids[i], x0 + col * (cellSize_.x + spacing_.x), y0 + row * (cellSize_.y + spacing_.y), cellSize_.x,
          cellSize_.y, true, true);
  }
}

// ---- Fitter, mask, scroll ---------------------------------------------------------------------

void ContentSizeFitter::SetHorizontalFit(Fit f) { SetAndMark(*this, horizontalFit_, f); }
void ContentSizeFitter::SetVerticalFit(Fit f) { SetAndMark(*this, verticalFit_, f); }

void RectMask::OnEnable() { MarkOwn(*this); }
void RectMask::OnDisable() { MarkOwn(*this); }

RectTransform* ScrollRect::Viewport() const {
  if (RectTransform* v = viewport_.Get()) return v;
  return GetComponent<RectTransform>();
}

// Content smaller than the viewport gives 0 on that axis, which pins it to its rest place in
// MoveBy.
Vec2 ScrollRect::Range() const {
  RectTransform* c = content_.Get();
  RectTransform* v = Viewport();
  if (!c || !v) return Vec2(0);
  return glm::max(Vec2(0), c->LocalRect().Size() - v->LocalRect().Size());
}

void ScrollRect::MoveBy(Vec2 d) {
  RectTransform* c = content_.Get();
  RectTransform* v = Viewport();
  if (!c || !v) return;
  // A switched-off axis loses its movement but is still clamped below.
  if (!horizontal_) d.x = 0;
  if (!vertical_) d.y = 0;
  // Content at its rest place shows its top-left corner; it moves left and up from there.
  Vec2 p = c->AnchoredPosition() + d;
  Vec2 rest = scrollOrigin_;
  Vec2 range = Range();
  // Canvas y points up, so scrolling down raises the content. With content 2000 high in a view of
  // 400 and rest at 0, y may run from 0 to 1600.
  p.x = std::clamp(p.x, rest.x - range.x, rest.x);
  p.y = std::clamp(p.y, rest.y, rest.y + range.y);
  c->SetAnchoredPosition(p);
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  RectTransform* v = Viewport();
  Canvas* canvas = v ? v->RootCanvas() : nullptr;
  float scale = canvas ? canvas->ScaleFactor() : 1;
  if (!originKnown_) Remember();
  // The pointer moves in screen pixels and the content in canvas units: 10 pixels at scale 0.5 are
  // 20 units. A scale of zero or less counts as 1.
  MoveBy(e.delta / (scale > 0 ? scale : 1));
}

void ScrollRect::OnScroll(const PointerEventData& e) {
  if (!originKnown_) Remember();
  // Wheel up shows what is above: the content moves down.
  MoveBy({-e.scrollDelta.x * scrollSensitivity_, -e.scrollDelta.y * scrollSensitivity_});
}

// Must run before the first movement, which is why callers check originKnown_. A second call after
// scrolling would take the scrolled place as rest and shift the clamping bounds.
void ScrollRect::Remember() {
  if (RectTransform* c = content_.Get()) scrollOrigin_ = c->AnchoredPosition();
  originKnown_ = true;
}

Vec2 ScrollRect::NormalizedPosition() const {
  RectTransform* c = content_.Get();
  Vec2 range = Range();
  if (!c) return Vec2(0);
  // Until a rest place is recorded the current position serves as one, so the result is 0 on both
  // axes.
  Vec2 rest = originKnown_ ? scrollOrigin_ : c->AnchoredPosition();
  Vec2 off = c->AnchoredPosition() - rest;
  return {range.x > 0 ? -off.x / range.x : 0, range.y > 0 ? off.y / range.y : 0};
}

// Out-of-range input is clamped, so 7 means the end. Unlike MoveBy this ignores the horizontal and
// vertical switches.
void ScrollRect::SetNormalizedPosition(Vec2 n) {
  RectTransform* c = content_.Get();
  if (!c || !IsValidRectValue(n)) return;
  if (!originKnown_) Remember();
  n = glm::clamp(n, Vec2(0), Vec2(1));
  Vec2 range = Range();
  c->SetAnchoredPosition(scrollOrigin_ + Vec2(-n.x * range.x, n.y * range.y));
}

// ---- The pass ------------------------------------------------------------------------------

namespace {
struct Pass {
  float scale;
  float screenHeight;
  bool all;
  void Visit(GameObject& g, const Rect& parentRect, const glm::mat3& parentMatrix, bool force) {
    auto* rt = RectTransform::Of(g);
    if (!rt) return;  // not an interface object: nothing below it is laid out
    const Transform& t = g.transform();
    // Scale and rotation belong to the Transform and are compared with the values last seen, since
    // changing them does not by itself set the rectangle's dirty flag.
    bool changed =
        force || all || rt->IsDirty() || t.localScale() != rt->seenScale() || t.localRotation() != rt->seenRotation();
    const UiParts& parts = rt->Parts();
    if (changed) {
      // The order matters: the fitter sets the size that Recompute turns into a rectangle, and
      // Arrange then reads that rectangle.
      if (auto* fit = parts.fitter; fit && fit->IsEnabled()) {
        for (int a = 0; a < 2; ++a) {
          if (fit->FitOn(a) == ContentSizeFitter::Fit::Unconstrained) continue;
          Vec2 v = fit->FitOn(a) == ContentSizeFitter::Fit::MinSize ? LayoutMinSize(g) : LayoutPreferredSize(g);
          rt->SetSizeWithCurrentAnchorsFrom(a, v[a], parentRect.Size());
        }
      }
      rt->Recompute(parentRect, parentMatrix, scale, screenHeight);
      if (auto* lg = parts.group; lg && lg->IsEnabled()) lg->Arrange(*rt);
    }
    // Read after Recompute. For an unchanged object these are the stored results, so a dirty
    // descendant still gets the right parent rectangle.
    const Rect own = rt->LocalRect();
    const glm::mat3 m = rt->CanvasMatrix();
    // Unchanged branches are still walked to find dirty objects deeper down; passing changed as
    // force redoes the whole active subtree under a changed one.
    for (auto& c : g.children())
      if (c->IsActiveInHierarchy()) Visit(*c, own, m, changed);
  }
};
}  // namespace

// Compares the screen and scale only; rectangles marked dirty since that pass do not show up here.
bool UiLayout::IsCurrent(const Canvas& canvas, Vec2 screen) {
  return screen == canvas.seenScreen_ && canvas.ScaleFor(screen) == canvas.scale_;
}

void UiLayout::Run(Canvas& canvas, Vec2 screen) {
  GameObject& g = canvas.gameObject();
  auto* rt = RectTransform::Of(g);
  if (!rt) return;
  float scale = canvas.ScaleFor(screen);
  // Must be worked out before the two stored values are overwritten below.
  bool all = screen != canvas.seenScreen_ || scale != canvas.scale_;
  canvas.seenScreen_ = screen;
  canvas.scale_ = scale;
  // The canvas covers the screen, in canvas units, from the lower-left corner.
  Vec2 size = screen / scale;
  // With pivot and anchors at zero and an empty parent rectangle, sizeDelta_ alone sets the canvas
  // size. A 540 x 960 screen at scale 0.5 becomes 1080 x 1920 units.
  rt->anchorMin_ = rt->anchorMax_ = Vec2(0);
  rt->pivot_ = Vec2(0);
  rt->anchoredPosition_ = Vec2(0);
  if (rt->sizeDelta_ != size) {
    rt->sizeDelta_ = size;
    all = true;
  }
  Pass pass{scale, screen.y, all};
  // The flag is static and shared by every RectTransform, so a return added before it is cleared
  // would leave it set for all of them.
  RectTransform::inLayoutPass_ = true;
  pass.Visit(g, Rect{Vec2(0), Vec2(0)}, glm::mat3(1.f), false);
  RectTransform::inLayoutPass_ = false;
}

}  // namespace engine::ui

/*
 * Keeps the roster of enabled canvases, works out the screen scale and combines the group settings
 * above an object. Setters that affect the scale mark the canvas's RectTransform dirty, so that
 * layout takes up the change. Enabling and disabling also advance RectTransform's shared order
 * epoch, as SetSortOrder does.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
Roster<Canvas>& Canvases() {
  static Roster<Canvas> r;
  return r;
}
void MarkRect(Component& c) {
  if (auto* rt = c.GetComponent<RectTransform>()) rt->MarkDirty();
}
}  // namespace

void Canvas::SetReferenceResolution(Vec2 v) {
  // Written as a negation so that NaN fails too; ScaleFor divides by both values.
  if (!(v.x > 0 && v.y > 0) || !std::isfinite(v.x) || !std::isfinite(v.y)) return;
  referenceResolution_ = v;
  MarkRect(*this);
}

void Canvas::SetMatchWidthOrHeight(float v) {
  if (!std::isfinite(v)) return;
  matchWidthOrHeight_ = std::clamp(v, 0.f, 1.f);
  MarkRect(*this);
}

float Canvas::ScaleFor(Vec2 screen) const {
  if (screen.x <= 0 || screen.y <= 0) return 1;
  // Blending in log space: halfway between twice and half as big is the same size.
  float lw = std::log2(screen.x / referenceResolution_.x);
  // With reference 1080 x 1920 and match 0.5, a 540 x 1920 screen gives lw -1, lh 0 and a scale of
  // about 0.71.
  float lh = std::log2(screen.y / referenceResolution_.y);
  return std::exp2(lw + (lh - lw) * std::clamp(matchWidthOrHeight_, 0.f, 1.f));
}

bool Canvas::IsRoot() const {
  for (const GameObject* g = gameObject().parent(); g; g = g->parent())
    if (g->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() {
  ++RectTransform::orderEpoch_;
  Canvases().Add(this);
  MarkRect(*this);
}
void Canvas::OnDisable() {
  ++RectTransform::orderEpoch_;
  Canvases().Remove(this);
}

const std::vector<Canvas*>& Canvas::All() { return Canvases().items(); }

GroupState EffectiveGroup(const GameObject& g) {
  GroupState s;
  for (const GameObject* o = &g; o; o = o->parent()) {
    auto* rt = RectTransform::Of(*o);
    CanvasGroup* cg = rt ? rt->Parts().canvasGroup : nullptr;
    // A disabled group is skipped, but the walk goes on to its parents.
    if (!cg || !cg->IsEnabled()) continue;
    s.alpha *= cg->Alpha();
    s.interactable = s.interactable && cg->IsInteractable();
    s.blocksPointer = s.blocksPointer && cg->IsBlocksPointer();
  }
  return s;
}

}  // namespace engine::ui

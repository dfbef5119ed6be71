#include "world/building.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_filter.h"

namespace patroller {

void Building::Start() { Prepare(); }

namespace {
// A box collider's world box, from its eight corners.
void WorldBox(const engine::BoxCollider& box, engine::Vec3& lo, engine::Vec3& hi) {
  const engine::Mat4& m = box.transform().localToWorldMatrix();
  lo = engine::Vec3(1e30f);
  hi = engine::Vec3(-1e30f);
  for (int i = 0; i < 8; ++i) {
    engine::Vec3 c((i & 1 ? 0.5f : -0.5f) * box.size.x, (i & 2 ? 0.5f : -0.5f) * box.size.y,
                   (i & 4 ? 0.5f : -0.5f) * box.size.z);
    engine::Vec3 w(m * engine::Vec4(box.center + c, 1));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
}
}  // namespace

void Building::CachePieces() {
  pieces_.clear();
  otherChildren_ = 0;
  for (const auto& child : gameObject().children()) {
    auto* box = child->GetComponent<engine::BoxCollider>();
    auto* rb = child->GetComponent<engine::Rigidbody>();
    if (!box || !rb) {
      ++otherChildren_;
      continue;
    }
    Piece p{child.get(), box, rb, {}, {}};
    WorldBox(*box, p.lo, p.hi);
    pieces_.push_back(p);
  }
  byFloor_.resize(pieces_.size());
  for (size_t i = 0; i < byFloor_.size(); ++i) byFloor_[i] = static_cast<uint32_t>(i);
  std::stable_sort(byFloor_.begin(), byFloor_.end(),
                   [&](uint32_t a, uint32_t b) { return pieces_[a].lo.y < pieces_[b].lo.y; });
}

bool Building::IsHeld(const Piece& p) const {
  engine::Rigidbody* rb = p.body.Get();
  return rb && p.collider.Get() && p.object->parent() == &gameObject() && rb->IsKinematic() &&
         p.object->IsActiveInHierarchy();
}

void Building::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  localToWorld_ = transform().localToWorldMatrix();
  groundY_ = 0;
  CachePieces();
  bool any = false;
  for (const Piece& p : pieces_) {
    if (!IsHeld(p)) continue;
    groundY_ = any ? std::min(groundY_, p.lo.y) : p.lo.y;
    any = true;
  }
  meshFilter_ = GetComponent<engine::MeshFilter>();
  engine::MeshFilter* mf = meshFilter_.Get();
  mesh_ = mf ? mf->mesh() : nullptr;  // our own copy: vertex colours are per building
  if (!mesh_) return;
  colors_.assign(mesh_->vertexCount(), engine::Color32{255, 255, 255, 255});
  mesh_->SetColors32(colors_);
  vertices_.clear();
  vertices_.reserve(mesh_->vertexCount());
  for (const engine::Vec3& v : mesh_->vertices()) vertices_.emplace_back(localToWorld_ * engine::Vec4(v, 1));
}

void Building::Hide(const engine::Vec3& worldPos, float radius) {
  ++hideCount;
  lastHidePos = worldPos;
  lastHideRadius = radius;
  Prepare();  // a hit before the first frame still finds the mesh
  engine::MeshFilter* mf = meshFilter_.Get();
  if (!mesh_ || !mf || mf->mesh() != mesh_ || colors_.size() != vertices_.size()) return;
  const float r = hideRadiusMultiplier * radius + hideRadiusAdder;
  const float r2 = r * r;
  bool changed = false;
  for (size_t i = 0; i < vertices_.size(); ++i) {
    if (colors_[i].a == 0) continue;
    const engine::Vec3 d = vertices_[i] - worldPos;
    if (glm::dot(d, d) < r2) {  // strictly: a vertex exactly at r stays
      colors_[i].a = 0;
      changed = true;
    }
  }
  if (changed) mesh_->SetColors32(colors_);
}

int Building::LoosenUnsupported(engine::Transform* debrisArea, int debrisLayer) {
  Prepare();
  // Only pieces leave a building once it stands; a child that came since means the cache is stale.
  // A piece that is gone is no longer a child, so the live ones and the rest add up to the children.
  size_t children = otherChildren_;
  for (const Piece& p : pieces_)
    if (p.collider.Get() && p.body.Get() && p.object->parent() == &gameObject()) ++children;
  if (children != gameObject().children().size()) CachePieces();

  // Support spreads up from the ground: a piece stands when its underside meets the top of
  // a standing piece it overlaps from above (a little gap allowed for the mortar lines).
  constexpr float kGap = 0.15f, kOverlap = 0.05f;
  state_.assign(pieces_.size(), kLoose);
  todo_.clear();
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (!IsHeld(pieces_[i])) state_[i] = kGone;
    else if (pieces_[i].lo.y <= groundY_ + kGap) state_[i] = kStands, todo_.push_back(static_cast<uint32_t>(i));
  }
  auto floorBelow = [&](float y) {
    return std::lower_bound(byFloor_.begin(), byFloor_.end(), y,
                            [&](uint32_t i, float v) { return pieces_[i].lo.y < v; });
  };
  while (!todo_.empty()) {
    const Piece& below = pieces_[todo_.back()];
    todo_.pop_back();
    // Only undersides near this top can rest on it; the window is a little wider than the gap
    // so that rounding never drops a piece the exact test below would keep.
    const float top = below.hi.y, reach = kGap + 0.01f;
    for (auto it = floorBelow(top - reach); it != byFloor_.end() && pieces_[*it].lo.y <= top + reach; ++it) {
      if (state_[*it] != kLoose) continue;
      const Piece& b = pieces_[*it];
      if (std::abs(b.lo.y - top) > kGap) continue;
      if (b.lo.x > below.hi.x - kOverlap || b.hi.x < below.lo.x + kOverlap) continue;
      if (b.lo.z > below.hi.z - kOverlap || b.hi.z < below.lo.z + kOverlap) continue;
      state_[*it] = kStands;
      todo_.push_back(*it);
    }
  }
  int loosened = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (state_[i] != kLoose) continue;
    engine::GameObject& piece = *pieces_[i].object;
    pieces_[i].body->SetIsKinematic(false);
    piece.SetLayer(debrisLayer);
    if (debrisArea) piece.transform().SetParent(debrisArea, true);
    ++loosened;
  }
  return loosened;
}

int Building::HiddenCount() const {
  return static_cast<int>(
      std::count_if(colors_.begin(), colors_.end(), [](const engine::Color32& c) { return c.a == 0; }));
}

}  // namespace patroller

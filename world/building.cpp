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
struct Box {
  engine::BoxCollider* collider;
  engine::Vec3 lo, hi;
};
// The held pieces of a building: kinematic boxes among its children, as world boxes.
std::vector<Box> HeldPieces(engine::GameObject& building) {
  std::vector<Box> out;
  for (const auto& child : building.children()) {
    auto* box = child->GetComponent<engine::BoxCollider>();
    auto* rb = child->GetComponent<engine::Rigidbody>();
    if (!box || !rb || !rb->IsKinematic() || !child->IsActiveInHierarchy()) continue;
    const engine::Mat4& m = child->transform().localToWorldMatrix();
    engine::Vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
      engine::Vec3 c((i & 1 ? 0.5f : -0.5f) * box->size.x, (i & 2 ? 0.5f : -0.5f) * box->size.y,
                     (i & 4 ? 0.5f : -0.5f) * box->size.z);
      engine::Vec3 w(m * engine::Vec4(box->center + c, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    out.push_back({box, lo, hi});
  }
  return out;
}
}  // namespace

void Building::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  localToWorld_ = transform().localToWorldMatrix();
  groundY_ = 0;
  bool any = false;
  for (const Box& b : HeldPieces(gameObject())) {
    groundY_ = any ? std::min(groundY_, b.lo.y) : b.lo.y;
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
  std::vector<Box> held = HeldPieces(gameObject());
  // Support spreads up from the ground: a piece stands when its underside meets the top of
  // a standing piece it overlaps from above (a little gap allowed for the mortar lines).
  constexpr float kGap = 0.15f, kOverlap = 0.05f;
  std::vector<char> stands(held.size(), 0);
  std::vector<size_t> todo;
  for (size_t i = 0; i < held.size(); ++i)
    if (held[i].lo.y <= groundY_ + kGap) stands[i] = 1, todo.push_back(i);
  while (!todo.empty()) {
    const Box& below = held[todo.back()];
    todo.pop_back();
    for (size_t i = 0; i < held.size(); ++i) {
      if (stands[i]) continue;
      const Box& b = held[i];
      if (std::abs(b.lo.y - below.hi.y) > kGap) continue;
      if (b.lo.x > below.hi.x - kOverlap || b.hi.x < below.lo.x + kOverlap) continue;
      if (b.lo.z > below.hi.z - kOverlap || b.hi.z < below.lo.z + kOverlap) continue;
      stands[i] = 1;
      todo.push_back(i);
    }
  }
  int loosened = 0;
  for (size_t i = 0; i < held.size(); ++i) {
    if (stands[i]) continue;
    engine::GameObject& piece = held[i].collider->gameObject();
    if (auto* rb = piece.GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(false);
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

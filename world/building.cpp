#include "world/building.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/mesh_filter.h"

namespace patroller {

void Building::Start() { Prepare(); }

void Building::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  localToWorld_ = transform().localToWorldMatrix();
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

int Building::HiddenCount() const {
  return static_cast<int>(
      std::count_if(colors_.begin(), colors_.end(), [](const engine::Color32& c) { return c.a == 0; }));
}

}  // namespace patroller

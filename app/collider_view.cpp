/*
 * Redraws the physics shapes as polylines in each late update, one pooled line object per shape.
 * The pool grows to the largest number of shapes met and never shrinks; objects beyond the current
 * count are switched off and reused later.
 */
#include "app/collider_view.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"

namespace patroller::app {

using engine::Vec3;

namespace {
// One polyline over all twelve edges of a box (some edges twice).
std::vector<Vec3> BoxPath(const engine::DebugShape& s) {
  // The size spans the whole box, so corners lie half of it from the centre, with signs picking
  // the corner.
  Vec3 h = s.size * 0.5f;
  auto c = [&](float x, float y, float z) { return s.position + s.rotation * Vec3(x * h.x, y * h.y, z * h.z); };
  Vec3 b0 = c(-1, -1, -1), b1 = c(1, -1, -1), b2 = c(1, -1, 1), b3 = c(-1, -1, 1);
  Vec3 t0 = c(-1, 1, -1), t1 = c(1, 1, -1), t2 = c(1, 1, 1), t3 = c(-1, 1, 1);
  // Sixteen points make 15 segments: the 12 edges, with three uprights drawn twice to get back to
  // the top.
  return {b0, b1, b2, b3, b0, t0, t1, b1, t1, t2, b2, t2, t3, b3, t3, t0};
}

// Each ring has 17 points, the last closing it on the first. The rings share one line, so a
// straight chord joins each to the next.
std::vector<Vec3> SpherePath(const engine::DebugShape& s) {
  const float r = s.size.x * 0.5f;
  const int n = 16;
  std::vector<Vec3> path;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i <= n; ++i) {
      float a = 2 * engine::math::kPi * static_cast<float>(i) / n;
      Vec3 p = axis == 0   ? Vec3(std::cos(a), std::sin(a), 0)
               : axis == 1 ? Vec3(0, std::cos(a), std::sin(a))
                           : Vec3(std::cos(a), 0, std::sin(a));
      path.push_back(s.position + s.rotation * (p * r));
    }
  return path;
}
}  // namespace

void ColliderView::LateUpdate() {
  std::vector<engine::DebugShape> shapes = engine::Physics::DebugShapes();
  static engine::Material* unlit = [] {
    engine::Material* m = engine::Material::Create("Collider View");
    m->shading = engine::Material::Shading::Unlit;
    m->fog = false;
    return m;
  }();
  while (pool_.size() < shapes.size()) {
    engine::GameObject* g = engine::GameObject::Create("Collider Line", &transform());
    auto* l = g->AddComponent<engine::LineRenderer>();
    l->sharedMaterial = unlit;
    // Width is read only here, so changing it later affects just the lines created afterwards.
    l->startWidth = l->endWidth = width;
    pool_.emplace_back(g);
  }
  for (size_t i = 0; i < pool_.size(); ++i) {
    engine::GameObject* g = pool_[i].Get();
    if (!g) continue;
    bool used = i < shapes.size();
    g->SetActive(used);
    if (!used) continue;
    auto* l = g->GetComponent<engine::LineRenderer>();
    const engine::DebugShape& s = shapes[i];
    l->positions = s.kind == engine::DebugShape::Kind::Box ? BoxPath(s) : SpherePath(s);
    l->startColor = l->endColor = s.color;
  }
}
}  // namespace patroller::app

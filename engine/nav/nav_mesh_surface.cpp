/*
 * Turns the scene's colliders into the triangles and solid boxes a walkable area is built from.
 * Enabling a surface adds it to the current runtime's NavSystem and disabling takes it out;
 * BuildNavMesh only marks the area dirty, so the work waits for the next query. CollectSources
 * walks the whole scene, not just the objects below the surface.
 */
#include "engine/nav/nav_mesh_surface.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"

namespace engine {

namespace {
// Names without a layer (negative index) are skipped, so a list of unknown names gives 0 and
// matches nothing.
uint32_t MaskOf(const std::vector<std::string>& names) {
  uint32_t m = 0;
  for (const std::string& n : names)
    if (int l = LayerMask::NameToLayer(n); l >= 0) m |= 1u << l;
  return m;
}

// Corner i takes the + side of x, y and z from bits 4, 2 and 1: corner 6 is (+x, +y, -z). The
// bounds enclose the world-space corners, so a turned box gives a larger obstacle: 2 x 2 m turned
// 45 degrees about the vertical covers 2.83 x 2.83 m.
void AddBox(const Transform& t, const Vec3& center, const Vec3& size, std::vector<Vec3>& verts, std::vector<int>& tris,
            NavObstacle* bounds) {
  static constexpr int kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                        {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  const int base = static_cast<int>(verts.size());
  Vec3 h = size * 0.5f;
  Vec3 mn(1e30f), mx(-1e30f);
  for (int i = 0; i < 8; ++i) {
    Vec3 local = center + Vec3((i & 4) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 1) ? h.z : -h.z);
    Vec3 w = t.TransformPoint(local);
    verts.push_back(w);
    mn = glm::min(mn, w);
    mx = glm::max(mx, w);
  }
  for (auto& f : kFaces)
    for (int k = 0; k < 3; ++k) tris.push_back(base + f[k]);
  if (bounds) *bounds = {mn, mx};
}
}  // namespace

void NavMeshSurface::BuildNavMesh() {
  if (NavSystem* s = NavSystem::Current()) s->MarkDirty();
}

void NavMeshSurface::CollectSources(std::vector<Vec3>& verts, std::vector<int>& tris,
                                    std::vector<NavObstacle>& obstacles) const {
  const uint32_t ground = MaskOf(groundLayers), solid = MaskOf(obstacleLayers);
  Scene* scene = gameObject().scene();
  if (!scene) return;
  scene->Walk([&](const GameObject& g) {
    if (!g.IsActiveInHierarchy()) return false;
    const uint32_t bit = 1u << g.layer();
    if (!(bit & (ground | solid))) return true;
    const bool isSolid = (bit & solid) != 0;
    for (Collider* c : g.GetComponents<Collider>()) {
      if (!c->IsEnabled() || c->isTrigger) continue;
      const Transform& t = g.transform();
      NavObstacle box;
      if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        AddBox(t, b->center, b->size, verts, tris, &box);
      } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
        // The mesh's indices count from its own first vertex, but the list is shared: after the 8
        // corners of one box, index 2 becomes 10.
        const int base = static_cast<int>(verts.size());
        Vec3 mn(1e30f), mx(-1e30f);
        for (const Vec3& v : m->vertices) {
          verts.push_back(t.TransformPoint(v));
          mn = glm::min(mn, verts.back());
          mx = glm::max(mx, verts.back());
        }
        for (int i : m->triangles) tris.push_back(base + i);
        box = {mn, mx};
      } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        // Round solids stand in as their boxes.
        AddBox(t, s->center, Vec3(s->radius * 2), verts, tris, &box);
      } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        Vec3 d(cap->radius * 2);
        // The length is never less than the diameter: radius 0.5 with height 0.6 gives 1.
        d[cap->direction] = std::max(cap->height, cap->radius * 2);
        AddBox(t, cap->center, d, verts, tris, &box);
      } else {
        continue;
      }
      if (isSolid) obstacles.push_back(box);
    }
    return true;
  });
}

void NavMeshSurface::OnEnable() {
  if (NavSystem* s = NavSystem::Current()) s->Add(this);
}

void NavMeshSurface::OnDisable() {
  if (NavSystem* s = NavSystem::Current()) s->Remove(this);
}

void NavMeshSurface::OnDestroy() { OnDisable(); }

// OnDisable or OnDestroy may have removed this surface already, so Remove has to accept one that
// is no longer listed.
NavMeshSurface::~NavMeshSurface() {
  if (NavSystem* s = NavSystem::Current()) s->Remove(this);
}

}  // namespace engine

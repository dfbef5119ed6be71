/*
 * Supplies the mesh for an object, either from a described shape or from one set by code.
 * sharedMesh builds lazily by comparing the shape fields with those of the last build, and takes
 * the result from a cache shared by all filters. Once SetSharedMesh or mesh() has run, fromCode_
 * is set and the shape fields no longer matter.
 */
#include "engine/render/mesh_filter.h"

#include <map>
#include <tuple>

namespace engine {

namespace {
// Filters that describe the same shape share one mesh, so the renderer draws them together.
std::shared_ptr<Mesh> SharedPrimitive(PrimitiveType type, const Vec3& size, int segments) {
  using Key = std::tuple<int, float, float, float, int>;
  // Weak pointers let a mesh die with its last user; an expired entry is simply built again.
  static auto* cache = new std::map<Key, std::weak_ptr<Mesh>>();
  Key key{static_cast<int>(type), size.x, size.y, size.z, segments};
  std::weak_ptr<Mesh>& slot = (*cache)[key];
  if (auto m = slot.lock()) return m;
  auto m = CreatePrimitiveMesh(PrimitiveKindName(type), size, segments);
  // The local m still holds the new mesh during the sweep below, so its own entry cannot be
  // dropped.
  slot = m;
  if (cache->size() > 4096)  // forget shapes nobody uses any more
    for (auto it = cache->begin(); it != cache->end();) it = it->second.expired() ? cache->erase(it) : std::next(it);
  return m;
}
}  // namespace

const char* PrimitiveKindName(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Box: return "box";
    case PrimitiveType::Plane: return "plane";
    case PrimitiveType::Sphere: return "sphere";
    case PrimitiveType::Cylinder: return "cylinder";
    case PrimitiveType::Capsule: return "capsule";
    case PrimitiveType::Cone: return "cone";
    case PrimitiveType::None: break;
  }
  return "";
}

// unique_ is left false, so the copy shares the mesh at first and makes its own when mesh() is
// called on it. A mesh of the source's own counts as code-set here, which stops the shape fields
// from replacing it.
MeshFilter::MeshFilter(const MeshFilter& o)
    : Component(o),
      mesh_(o.mesh_),
      size(o.size),
      segments(o.segments),
      mesh_ptr_(o.mesh_ptr_),
      builtType_(o.builtType_),
      builtSize_(o.builtSize_),
      builtSegments_(o.builtSegments_),
      fromCode_(o.fromCode_ || o.unique_) {}

const std::shared_ptr<Mesh>& MeshFilter::sharedMesh() const {
  if (!fromCode_ && (mesh_ != builtType_ || size != builtSize_ || segments != builtSegments_)) {
    builtType_ = mesh_;
    builtSize_ = size;
    builtSegments_ = segments;
    mesh_ptr_ = mesh_ == PrimitiveType::None ? nullptr : SharedPrimitive(mesh_, size, segments);
  }
  return mesh_ptr_;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> m) {
  mesh_ptr_ = std::move(m);
  fromCode_ = true;
  unique_ = false;
}

Mesh* MeshFilter::mesh() {
  const std::shared_ptr<Mesh>& shared = sharedMesh();
  if (!shared) return nullptr;
  if (!unique_) {
    // `shared` refers to mesh_ptr_ itself; the copy is complete before the assignment releases the
    // old mesh.
    mesh_ptr_ = std::make_shared<Mesh>(*shared);
    fromCode_ = true;
    unique_ = true;
  }
  return mesh_ptr_.get();
}

}  // namespace engine

#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {

enum class PrimitiveType { None, Box, Plane, Sphere, Cylinder, Capsule, Cone };
const char* PrimitiveKindName(PrimitiveType t);  // "box", ...; "" for None

// Holds the mesh its object's MeshRenderer draws: a procedural shape described by
// `mesh`, `size` and `segments` (built on first use, rebuilt when they change), or a
// mesh set by code. Copies share the mesh until one asks for its own with mesh().
class MeshFilter : public Component {
 public:
  PrimitiveType mesh_ = PrimitiveType::None;  // content: "mesh": "box"
  Vec3 size{1};
  int segments = 0;  // 0: the shape's default

  MeshFilter() = default;
  MeshFilter(const MeshFilter& o);

  // The shared mesh (possibly used by other filters). Null when there is none.
  const std::shared_ptr<Mesh>& sharedMesh() const;
  void SetSharedMesh(std::shared_ptr<Mesh> m);
  // This filter's own mesh: copied from the shared one on first call, so that changes
  // (vertex colours) stay with this object.
  Mesh* mesh();

 private:
  mutable std::shared_ptr<Mesh> mesh_ptr_;
  mutable PrimitiveType builtType_ = PrimitiveType::None;
  mutable Vec3 builtSize_{0};
  mutable int builtSegments_ = -1;
  bool fromCode_ = false;
  bool unique_ = false;
};

}  // namespace engine

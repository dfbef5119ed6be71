#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/bounds.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct Body;
// Never copied with its component: a copy gets a body of its own when it is enabled.
struct BodyLink {
  Body* body = nullptr;
  int child = -1;  // index in a rigid body's compound shape, -1 when the body is our own
  bool queued = false;
  BodyLink() = default;
  BodyLink(const BodyLink&) {}
  BodyLink& operator=(const BodyLink&) { return *this; }
};
}  // namespace physics_detail

// A shape on an object. Colliders under a Rigidbody (on its object or below it) become
// one compound body; a collider with no Rigidbody above it is static. A trigger reports
// what enters it and pushes nothing. The transform's scale applies.
//
// Under a body, the body's object layer decides what the compound collides with; each
// collider's own layer decides what queries see of it.
//
// Fields are read when the body is built (on enable, at the next fixed step); at run
// time change them through the setters so that the body is rebuilt.
class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0};

  void SetIsTrigger(bool on);
  void SetCenter(const Vec3& c);
  // The Rigidbody on this object or its nearest ancestor.
  Rigidbody* attachedRigidbody() const;
  // World box around the shape as the physics world holds it; an empty box at the
  // object's position while the collider has no body.
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLayerChanged() override;
  void OnHierarchyChanged() override;
  ~Collider() override;

  // Asks for the body to be rebuilt at the next fixed step.
  void Rebuild();

 private:
  friend class PhysicsWorld;
  physics_detail::BodyLink link_;
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1};
  void SetSize(const Vec3& s) {
    size = s;
    Rebuild();
  }
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  void SetRadius(float r) {
    radius = r;
    Rebuild();
  }
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;  // end to end, caps included
  int direction = 1;  // 0 = X, 1 = Y, 2 = Z
  void SetRadius(float r) {
    radius = r;
    Rebuild();
  }
  void SetHeight(float h) {
    height = h;
    Rebuild();
  }
  void SetDirection(int d) {
    direction = d;
    Rebuild();
  }
};

// Triangles for static ground. A mesh never joins a compound: under a Rigidbody it gets a
// body of its own that follows its transform (it never falls).
class MeshCollider final : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three indices per triangle
  void SetMesh(std::vector<Vec3> v, std::vector<int> t) {
    vertices = std::move(v);
    triangles = std::move(t);
    Rebuild();
  }
};

}  // namespace engine

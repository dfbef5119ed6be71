#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {
class BoxCollider;
class MeshFilter;
class Rigidbody;
}  // namespace engine

namespace patroller {

// A breakable building: the parent of its pieces, with a mesh that hits punch holes into.
// Vertex world positions are taken once at start (the building never moves), so a hole
// costs one pass over the vertices and one colour upload. Holes only grow.
class Building : public engine::Component {
 public:
  float hideRadiusMultiplier = 1.5f;  // scale on a projectile's break radius
  float hideRadiusAdder = 2;  // world units added to it

  // Hides every vertex strictly closer than multiplier × radius + adder to `worldPos`.
  virtual void Hide(const engine::Vec3& worldPos, float radius);

  // What was asked last (a building without a mesh still keeps these).
  int hideCount = 0;
  engine::Vec3 lastHidePos{0};
  float lastHideRadius = 0;

  const std::vector<engine::Vec3>& vertices() const { return vertices_; }
  const std::vector<engine::Color32>& colors() const { return colors_; }
  int HiddenCount() const;
  // This building's own mesh (null without a mesh filter).
  engine::Mesh* mesh() const { return mesh_; }

  // Pieces still held by the building with nothing under them (the ground, or a held piece
  // resting on it) come loose the way broken pieces do: under physics, on `debrisLayer`,
  // moved below `debrisArea`. Returns how many came loose.
  int LoosenUnsupported(engine::Transform* debrisArea, int debrisLayer);

  void Start() override;

 private:
  // A child with a box and a body, and its world box when the building was prepared (the
  // building and its held pieces never move).
  struct Piece {
    engine::GameObject* object;  // read only while collider or body is alive
    engine::Ref<engine::BoxCollider> collider;
    engine::Ref<engine::Rigidbody> body;
    engine::Vec3 lo, hi;
  };
  enum : uint8_t { kGone, kLoose, kStands };
  void Prepare();
  void CachePieces();
  bool IsHeld(const Piece& p) const;
  bool prepared_ = false;
  std::vector<Piece> pieces_;  // in child order, which is the order they come loose in
  std::vector<uint32_t> byFloor_;  // pieces_ by the height of their underside
  size_t otherChildren_ = 0;
  std::vector<uint8_t> state_;  // scratch for the support pass
  std::vector<uint32_t> todo_;
  engine::Ref<engine::MeshFilter> meshFilter_;
  engine::Mesh* mesh_ = nullptr;  // owned by the filter
  std::vector<engine::Color32> colors_;
  std::vector<engine::Vec3> vertices_;
  engine::Mat4 localToWorld_{1};
  float groundY_ = 0;  // the underside of the lowest piece at start
};

}  // namespace patroller

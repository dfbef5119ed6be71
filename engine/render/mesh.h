#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// 8-bit RGBA, as vertex colours are stored.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color32&) const = default;
};

// Triangles with per-vertex normals, texture coordinates and colours. Front faces wind
// clockwise as seen from outside (left-handed space). Every change bumps `version`, which
// is how the renderer knows to upload again. Vertex colours default to opaque white; a
// vertex whose alpha is 0 is drawn as absent (holes in buildings).
class Mesh {
 public:
  std::string name;

  Mesh() = default;
  Mesh(const Mesh& o) = default;  // a copy is a new mesh with its own id
  Mesh& operator=(const Mesh& o) = default;
  // Unique for the run: what the renderer keys its uploads on.
  uint64_t id() const { return id_.value; }

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uv() const { return uv_; }
  const std::vector<Color32>& colors32() const { return colors_; }
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  size_t vertexCount() const { return vertices_.size(); }

  void SetVertices(std::vector<Vec3> v);
  void SetNormals(std::vector<Vec3> n);
  void SetUV(std::vector<Vec2> uv);
  // Must hold one colour per vertex (or none: all white).
  void SetColors32(std::vector<Color32> c);
  void SetTriangles(std::vector<uint32_t> t);
  void RecalculateNormals();  // smooth, area-weighted
  void Clear();

  // Local bounds, recomputed on vertex changes.
  Vec3 boundsMin() const { return min_; }
  Vec3 boundsMax() const { return max_; }
  uint64_t version() const { return version_; }

 private:
  void Changed();
  std::vector<Vec3> vertices_, normals_;
  std::vector<Vec2> uv_;
  std::vector<Color32> colors_;
  std::vector<uint32_t> triangles_;
  Vec3 min_{0}, max_{0};
  uint64_t version_ = 1;
  struct Id {
    uint64_t value = Next();
    Id() = default;
    Id(const Id&) : value(Next()) {}
    Id& operator=(const Id&) { return *this; }
    static uint64_t Next() {
      static uint64_t n = 0;
      return ++n;
    }
  } id_;
};

// Procedural shapes centred on the origin, so content needs no model files. `size` is the
// full extent on each axis (a plane ignores y and faces +Y). `segments` subdivides: a box
// face or plane into a grid (buildings need vertices to punch holes between), a round
// shape around its axis. Known kinds: box, plane, sphere, cylinder, capsule, cone.
// Returns null for an unknown kind.
std::shared_ptr<Mesh> CreatePrimitiveMesh(const std::string& kind, const Vec3& size = Vec3(1), int segments = 0);
bool IsPrimitiveMeshKind(const std::string& kind);

}  // namespace engine

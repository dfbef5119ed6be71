/*
 * Holds the mesh data setters and builds the procedural shapes. CreatePrimitiveMesh picks a shape,
 * a Builder collects positions, normals, texture coordinates and indices from grids, rings, strips
 * and caps, and Done moves them into a new Mesh. The Builder's steps append to shared arrays and
 * pass vertex indices around, so vertices must be added before the triangles that name them. Each
 * setter replaces a whole array and bumps the version.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The version only counts up, even in Clear or when the new data equals the old, so an earlier
// number never stands for later contents.
void Mesh::Changed() { ++version_; }

void Mesh::SetVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  min_ = max_ = Vec3(0);
  if (!vertices_.empty()) {
    // Starting from the first vertex rather than zero keeps the origin out of the bounds of a mesh
    // that lies away from it. An empty mesh keeps zero bounds.
    min_ = max_ = vertices_[0];
    for (const Vec3& p : vertices_) {
      min_ = glm::min(min_, p);
      max_ = glm::max(max_, p);
    }
  }
  Changed();
}
void Mesh::SetNormals(std::vector<Vec3> n) {
  normals_ = std::move(n);
  Changed();
}
void Mesh::SetUV(std::vector<Vec2> uv) {
  uv_ = std::move(uv);
  Changed();
}
void Mesh::SetColors32(std::vector<Color32> c) {
  colors_ = std::move(c);
  Changed();
}
void Mesh::SetTriangles(std::vector<uint32_t> t) {
  triangles_ = std::move(t);
  Changed();
}
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  min_ = max_ = Vec3(0);
  Changed();
}

void Mesh::RecalculateNormals() {
  std::vector<Vec3> n(vertices_.size(), Vec3(0));
  // The cross product's length is twice the triangle's area, so summing it unnormalised lets large
  // triangles weigh more. Triangles that name a missing vertex are skipped, as are one or two
  // leftover indices at the end.
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
    // Clockwise front faces: the outward normal is (c - a) x (b - a) in numbers.
    Vec3 f = glm::cross(vertices_[c] - vertices_[a], vertices_[b] - vertices_[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vec3& v : n) v = math::Normalized(v);
  SetNormals(std::move(n));
}

namespace {

// Gathers one shape. p, n and uv run in parallel, one entry per vertex, which is why they grow
// only through Vertex.
struct Builder {
  std::vector<Vec3> p, n;
  std::vector<Vec2> uv;
  std::vector<uint32_t> t;

  uint32_t Vertex(const Vec3& pos, const Vec3& normal, const Vec2& tex) {
    p.push_back(pos);
    n.push_back(normal);
    uv.push_back(tex);
    return static_cast<uint32_t>(p.size() - 1);
  }
  // Winds the triangle so that it faces along its vertices' normals.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    Vec3 f = glm::cross(p[c] - p[a], p[b] - p[a]);
    // A negative dot means the corners wind the other way, and swapping two of them turns the face
    // round. Callers may therefore pass corners in either order, but the vertex normals must
    // already be right.
    if (glm::dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // A grid over the face with corner `o` and edges `u`, `v`.
  void Grid(const Vec3& o, const Vec3& u, const Vec3& v, const Vec3& normal, int segs) {
    // Indices are relative to the vertices already present, so several grids can share one
    // builder. A grid adds (segs + 1) squared vertices of its own, which keeps the edges between
    // box faces sharp.
    uint32_t base = static_cast<uint32_t>(p.size());
    for (int j = 0; j <= segs; ++j)
      for (int i = 0; i <= segs; ++i) {
        float fu = float(i) / segs, fv = float(j) / segs;
        Vertex(o + u * fu + v * fv, normal, {fu, fv});
      }
    auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (segs + 1) + i); };
    for (int j = 0; j < segs; ++j)
      for (int i = 0; i < segs; ++i) {
        Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        Tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
  }
  // A ring of `segs` + 1 vertices (the seam is doubled for texture coordinates).
  uint32_t Ring(float y, float rx, float rz, int segs, float v, const Vec3& normalScale, float normalY) {
    uint32_t base = static_cast<uint32_t>(p.size());
    for (int i = 0; i <= segs; ++i) {
      float a = 2 * math::kPi * float(i) / segs;
      Vec3 dir(std::cos(a), 0, std::sin(a));
      // The normal is given apart from the radii, so a ring of radius zero, such as a cone's tip,
      // still has usable normals.
      Vec3 nn = math::Normalized(Vec3(dir.x * normalScale.x, normalY, dir.z * normalScale.z));
      Vertex({dir.x * rx, y, dir.z * rz}, nn, {float(i) / segs, v});
    }
    return base;
  }
  // Joins two rings with two triangles per segment. Both rings must have been made with this same
  // segs, since vertex i of one is paired with vertex i of the other.
  void Strip(uint32_t r0, uint32_t r1, int segs) {
    for (int i = 0; i < segs; ++i) {
      Tri(r0 + i, r0 + i + 1, r1 + i + 1);
      Tri(r0 + i, r1 + i + 1, r1 + i);
    }
  }
  void Cap(float y, float rx, float rz, int segs, float ny) {
    // The cap repeats the rim's positions with a flat normal instead of reusing the side's ring,
    // so the edge is shaded sharply.
    uint32_t c = Vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    uint32_t base = static_cast<uint32_t>(p.size());
    for (int i = 0; i <= segs; ++i) {
      float a = 2 * math::kPi * float(i) / segs;
      Vertex({std::cos(a) * rx, y, std::sin(a) * rz}, {0, ny, 0}, {0.5f + std::cos(a) * .5f, 0.5f + std::sin(a) * .5f});
    }
    for (int i = 0; i < segs; ++i) Tri(c, base + i, base + i + 1);
  }
  // Moves the arrays out, so the builder is spent afterwards.
  std::shared_ptr<Mesh> Done(const std::string& name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->SetVertices(std::move(p));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

void Box(Builder& b, const Vec3& s, int segs) {
  Vec3 h = s * 0.5f;
  // Each face: corner, two edges, outward normal.
  b.Grid({-h.x, -h.y, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, -1}, segs);  // front (-Z)
  b.Grid({h.x, -h.y, h.z}, {-s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1}, segs);  // back
  b.Grid({-h.x, -h.y, h.z}, {0, 0, -s.z}, {0, s.y, 0}, {-1, 0, 0}, segs);  // left
  b.Grid({h.x, -h.y, -h.z}, {0, 0, s.z}, {0, s.y, 0}, {1, 0, 0}, segs);  // right
  b.Grid({-h.x, h.y, -h.z}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0}, segs);  // top
  b.Grid({-h.x, -h.y, h.z}, {s.x, 0, 0}, {0, 0, -s.z}, {0, -1, 0}, segs);  // bottom
}

// Rows of rings from the bottom pole to the top of an ellipsoid cut in two at `split`
// (a capsule stretches the middle by `middle`).
void Round(Builder& b, const Vec3& r, int segs, float middle) {
  int rows = std::max(2, segs / 2);
  // An even count puts a ring exactly on the equator, where a capsule is split. For example, 6
  // segments give 3 rows, raised to 4, and row 2 has latitude 0.
  if (rows % 2) ++rows;
  uint32_t prev = 0;
  for (int j = 0; j <= rows; ++j) {
    float lat = -math::kPi / 2 + math::kPi * float(j) / rows;
    // Rows above the equator move up by half the middle and rows below move down. A capsule of
    // size (1, 3, 1) has radius 0.5 and middle 2, so its poles land at 1.5 and -1.5.
    float y = std::sin(lat) * r.y + (j > rows / 2 ? middle / 2 : (j < rows / 2 ? -middle / 2 : 0));
    float c = std::cos(lat);
    // Dividing by the radii gives the true normal of an ellipsoid, which differs from the
    // direction to the centre when the radii differ. The small floor avoids dividing by zero on a
    // flat axis.
    Vec3 ns(1 / std::max(r.x, 1e-6f), 0, 1 / std::max(r.z, 1e-6f));
    uint32_t ring = b.Ring(y, c * r.x, c * r.z, segs, float(j) / rows, ns * c, std::sin(lat) / std::max(r.y, 1e-6f));
    if (middle > 0 && j == rows / 2) {
      // The cylinder between the caps: a second ring at the other end of the middle.
      uint32_t upper = b.Ring(y + middle / 2, c * r.x, c * r.z, segs, float(j) / rows, ns * c, 0);
      // The equator ring was built at y = 0. Its twin was placed half the middle above, so this
      // one moves down by as much to form the cylinder's lower end.
      for (uint32_t k = 0; k <= static_cast<uint32_t>(segs); ++k) b.p[ring + k].y -= middle / 2;
      if (j > 0) b.Strip(prev, ring, segs);
      b.Strip(ring, upper, segs);
      prev = upper;
      continue;
    }
    if (j > 0) b.Strip(prev, ring, segs);
    prev = ring;
  }
  // Poles collapse their ring to a point; drop the zero-area triangles there.
  std::vector<uint32_t> kept;
  // Rebuilds the whole index list, so this expects a builder that holds nothing but this shape.
  // The unused pole vertices stay in the arrays.
  for (size_t i = 0; i < b.t.size(); i += 3) {
    Vec3 f = glm::cross(b.p[b.t[i + 2]] - b.p[b.t[i]], b.p[b.t[i + 1]] - b.p[b.t[i]]);
    if (glm::dot(f, f) > 1e-14f) kept.insert(kept.end(), {b.t[i], b.t[i + 1], b.t[i + 2]});
  }
  b.t = std::move(kept);
}

}  // namespace

// These names must match the branches of CreatePrimitiveMesh, or a kind would be accepted here and
// then give no mesh.
bool IsPrimitiveMeshKind(const std::string& k) {
  return k == "box" || k == "plane" || k == "sphere" || k == "cylinder" || k == "capsule" || k == "cone";
}

std::shared_ptr<Mesh> CreatePrimitiveMesh(const std::string& kind, const Vec3& size, int segments) {
  Builder b;
  // Negative extents become 0, so a shape is never turned inside out by its size.
  const Vec3 s = glm::max(size, Vec3(0));
  if (kind == "box") {
    Box(b, s, std::max(1, segments));
  } else if (kind == "plane") {
    b.Grid({-s.x / 2, 0, -s.z / 2}, {s.x, 0, 0}, {0, 0, s.z}, {0, 1, 0}, std::max(1, segments));
  } else if (kind == "sphere") {
    Round(b, s * 0.5f, std::max(6, segments ? segments : 16), 0);
  } else if (kind == "capsule") {
    // The caps are half spheres of the x/z radius; y is the whole height.
    float r = std::max(s.x, s.z) / 2;
    // When the height is less than the x/z diameter there is no middle, and the caps flatten to
    // half the height, giving an ellipsoid. Size (2, 2, 2) gives a plain sphere.
    float middle = std::max(0.f, s.y - 2 * r);
    Round(b, {s.x / 2, std::min(r, s.y / 2), s.z / 2}, std::max(6, segments ? segments : 16), middle);
  } else if (kind == "cylinder" || kind == "cone") {
    int segs = std::max(3, segments ? segments : 16);
    float h = s.y / 2, rx = s.x / 2, rz = s.z / 2;
    bool cone = kind == "cone";
    // A cone's side normals lean up by the slope.
    float slope = cone && h > 0 ? std::max(rx, rz) / s.y : 0;
    uint32_t lo = b.Ring(-h, rx, rz, segs, 0, {1, 0, 1}, slope);
    uint32_t hi = b.Ring(h, cone ? 0 : rx, cone ? 0 : rz, segs, 1, {1, 0, 1}, slope);
    b.Strip(lo, hi, segs);
    if (cone) {
      std::vector<uint32_t> kept;
      // With the top ring shrunk to a point, one triangle of each side segment has no area. They
      // are dropped before the base cap is added, so 12 segments leave 12 side triangles.
      for (size_t i = 0; i < b.t.size(); i += 3) {
        Vec3 f = glm::cross(b.p[b.t[i + 2]] - b.p[b.t[i]], b.p[b.t[i + 1]] - b.p[b.t[i]]);
        if (glm::dot(f, f) > 1e-14f) kept.insert(kept.end(), {b.t[i], b.t[i + 1], b.t[i + 2]});
      }
      b.t = std::move(kept);
    } else {
      b.Cap(h, rx, rz, segs, 1);
    }
    b.Cap(-h, rx, rz, segs, -1);
  } else {
    return nullptr;
  }
  return b.Done(kind);
}

}  // namespace engine

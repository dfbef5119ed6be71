#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace engine {

class NavMeshSurface;

// Voxel and agent sizes the walkable area is built with. Units are metres and degrees.
struct NavMeshBuildSettings {
  float cellSize = 0.3f;  // horizontal voxel size: finer is slower and tighter round obstacles
  float cellHeight = 0.2f;
  float agentHeight = 2.0f;
  float agentRadius = 0.5f;  // walkable area keeps this far from walls
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  // When set (max > min), only this world box is built: a large ground then costs only
  // the part that is walked on.
  Vec3 boundsMin{0}, boundsMax{0};
};

// Solid boxes: their footprint is removed from the walkable area even where the floor
// runs on underneath (Recast sees surfaces, not solids).
struct NavObstacle {
  Vec3 min{0}, max{0};
};

struct NavMeshHit {
  Vec3 position{0};
  float distance = 0;
  bool hit = false;
};

// A straight path of corner points from the start to the end (or to the nearest
// reachable point to it).
struct NavMeshPath {
  std::vector<Vec3> corners;
  bool complete = false;  // the end itself was reached, not just the nearest point to it
};

// One built walkable area over Detour. Build from world-space triangles (three indices
// each) and solid boxes; queries never throw and return false when nothing is found.
class NavMeshData {
 public:
  NavMeshData();
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  bool Build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
             const std::vector<NavObstacle>& obstacles, const NavMeshBuildSettings& settings);
  // The built area as bytes, and back: empty when nothing is built; Load refuses bytes
  // Detour does not take for an area of this build.
  std::vector<unsigned char> Save() const;
  bool Load(const std::vector<unsigned char>& bytes);
  bool IsBuilt() const;
  int PolygonCount() const;

  // The nearest walkable point within `maxDistance` (a sphere) of `source`.
  bool SamplePosition(const Vec3& source, float maxDistance, NavMeshHit& hit) const;
  bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const;
  // A uniformly chosen walkable point; draws through engine::Random.
  bool RandomPoint(Vec3& out) const;
  // A random walkable point within `radius` (horizontally) of `centre`, reachable from the
  // walkable point nearest to it; false when `centre` is not near the area.
  bool RandomPointAround(const Vec3& centre, float radius, Vec3& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What an area is built from: the surfaces' colliders as they stand, and their sizes.
struct NavSources {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<NavObstacle> obstacles;
  NavMeshBuildSettings settings;
  std::string scene;  // of the first surface
  // Changes with any bit of the above (the scene's name aside) and with the build's recipe.
  uint64_t Key() const;
};

// Keeps the walkable area of the current runtime. Surfaces register themselves; the
// area is (re)built on the first query after a surface changed.
//
// A build takes tens of milliseconds, too long for a frame. With a baked folder set, the
// area is read from "<folder>/<scene>.nav" when that file was baked from the very same
// sources (so it is the area the build would give); otherwise it is built as before.
class NavSystem final : public System {
 public:
  static NavSystem* Current();  // of the current runtime, or null
  void Add(NavMeshSurface* s);
  void Remove(NavMeshSurface* s);
  void MarkDirty() { dirty_ = true; }
  // Builds if needed; null when no surface has produced a mesh.
  const NavMeshData* Data();
  void OnSceneUnloading(Scene&) override { dirty_ = true; }

  void SetBakedFolder(std::string folder) { bakedFolder_ = std::move(folder); }
  // Every area built from now on is also written to the baked folder.
  void SetBaking(bool on) { baking_ = on; }
  NavSources CollectSources() const;
  // Whether the current area came from a baked file rather than a build.
  bool IsFromBaked() const { return fromBaked_; }

  static bool WriteBaked(const std::string& file, uint64_t key, const NavMeshData& data);
  // The area in `file` when it was baked for `key`; false for any other, short or damaged file.
  static bool ReadBaked(const std::string& file, uint64_t key, NavMeshData& data);

 private:
  std::vector<NavMeshSurface*> surfaces_;
  std::unique_ptr<NavMeshData> data_;
  std::string bakedFolder_;
  bool dirty_ = true, baking_ = false, fromBaked_ = false;
};

NavSystem& InstallNav(Runtime& rt);

// Queries against the current runtime's walkable area, as game code calls them.
class NavMesh {
 public:
  static bool SamplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance);
  static bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path);
  static bool RandomPointAround(const Vec3& centre, float radius, Vec3& out);
};

}  // namespace engine

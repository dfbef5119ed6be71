#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

// Declares the scene's walkable area: the colliders on `groundLayers` are walked on, the
// colliders on `obstacleLayers` are solids cut out of it. The area is built from the
// colliders as they stand at the first navigation query (and again after BuildNavMesh).
class NavMeshSurface : public Component {
 public:
  std::vector<std::string> groundLayers{"Ground"};
  std::vector<std::string> obstacleLayers;
  NavMeshBuildSettings settings;
  // Size of the box around this object that is built; zero builds everything.
  Vec3 size{0};

  // Rebuild at the next query, e.g. after the ground changed.
  void BuildNavMesh();
  // Appends the world-space triangles and solids of this surface's colliders.
  void CollectSources(std::vector<Vec3>& vertices, std::vector<int>& triangles,
                      std::vector<NavObstacle>& obstacles) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~NavMeshSurface() override;
};

}  // namespace engine

/*
 * Describes the navigation types to the content registry, so that surfaces and agents can be set
 * up by name, with limits on some values and a few callable methods. The build settings are
 * registered as a struct of their own, which the surface then holds as a field.
 */
#include "engine/nav/register.h"

#include "engine/content/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

void RegisterNav(Registry& r) {
  // The world box, boundsMin and boundsMax, is not registered as a field.
  r.Struct<NavMeshBuildSettings>("NavMeshBuildSettings")
      .Field("cellSize", &NavMeshBuildSettings::cellSize, 0.05f, 10.f)
      .Field("cellHeight", &NavMeshBuildSettings::cellHeight, 0.02f, 10.f)
      .Field("agentHeight", &NavMeshBuildSettings::agentHeight)
      .Field("agentRadius", &NavMeshBuildSettings::agentRadius)
      .Field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb)
      .Field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope);
  // The check is written as a negated range so that NaN fails too. At 4000 m and cells of 0.3 m a
  // side has about 13,333 cells.
  r.Component<NavMeshSurface>("NavMeshSurface")
      .Field("groundLayers", &NavMeshSurface::groundLayers)
      .Field("obstacleLayers", &NavMeshSurface::obstacleLayers)
      .Field("settings", &NavMeshSurface::settings)
      .Field("size", &NavMeshSurface::size)
      .Check([](NavMeshSurface& n, const content::Value& d) {
        // The voxel grid grows with the area over the cell size squared.
        for (int i = 0; i < 3; ++i)
          if (!(n.size[i] >= 0 && n.size[i] <= 4000)) d.Get("size").Fail("sizes from 0 to 4000 m");
      })
      .Method("BuildNavMesh", &NavMeshSurface::BuildNavMesh);
  r.Component<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Field("isStopped", &NavMeshAgent::isStopped)
      .Method("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine

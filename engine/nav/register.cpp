#include "engine/nav/register.h"

#include "engine/content/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

void RegisterNav(Registry& r) {
  r.Struct<NavMeshBuildSettings>("NavMeshBuildSettings")
      .Field("cellSize", &NavMeshBuildSettings::cellSize, 0.05f, 10.f)
      .Field("cellHeight", &NavMeshBuildSettings::cellHeight)
      .Field("agentHeight", &NavMeshBuildSettings::agentHeight)
      .Field("agentRadius", &NavMeshBuildSettings::agentRadius)
      .Field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb)
      .Field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope);
  r.Component<NavMeshSurface>("NavMeshSurface")
      .Field("groundLayers", &NavMeshSurface::groundLayers)
      .Field("obstacleLayers", &NavMeshSurface::obstacleLayers)
      .Field("settings", &NavMeshSurface::settings)
      .Field("size", &NavMeshSurface::size)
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

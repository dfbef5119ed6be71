#pragma once

namespace engine {
class Registry;
// NavMeshSurface and NavMeshAgent, for content.
void RegisterNav(Registry& r);
}  // namespace engine

#pragma once

namespace engine {
class Registry;
// Rigidbody, the colliders and their enums, for content.
void RegisterPhysics(Registry& r);
}  // namespace engine

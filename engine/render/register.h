#pragma once

namespace engine {
class Registry;
// Cameras, meshes, materials, lights, particles, lines, outline and post volume, with
// their designer-editable fields.
void RegisterRender(Registry& r);
}  // namespace engine

#pragma once

namespace engine {
class Registry;
// The rig's components and their designer-editable fields.
void RegisterRig(Registry& r);
}  // namespace engine

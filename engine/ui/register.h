#pragma once

namespace engine {
class Registry;
// The interface's component types, enums and records, as content names them.
void RegisterInterface(Registry& r);
}  // namespace engine

#pragma once

namespace engine {
class Registry;
}

namespace patroller {
// The combat world's components and their designer fields.
void RegisterWorld(engine::Registry& r);
}  // namespace patroller

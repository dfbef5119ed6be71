#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// Registers every engine and game type that content can name, once per registry: the
// program calls it on the global registry, each test fixture on its own.
void RegisterGame(engine::Registry& r);

}  // namespace patroller

#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The progression's content types: the bonus crate.
void RegisterProgression(engine::Registry& r);

}  // namespace patroller

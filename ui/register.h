#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The game screen.
void RegisterUi(engine::Registry& r);

}  // namespace patroller

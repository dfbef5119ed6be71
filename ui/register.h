#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The game screen, the interface pages and the menu.
void RegisterUi(engine::Registry& r);

}  // namespace patroller

#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The interface's components: the game screen controller, pages, buttons, HUD widgets.
void RegisterUi(engine::Registry& r);

}  // namespace patroller

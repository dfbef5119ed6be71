#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The game screen and the interface components: pages, menu, buttons, switches, fire
// area, loading bar and scene anchors.
void RegisterUi(engine::Registry& r);

}  // namespace patroller

#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The localization table asset.
void RegisterTween(engine::Registry& r);

}  // namespace patroller

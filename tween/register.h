#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The localization table asset.
void RegisterTweenUtils(engine::Registry& r);

}  // namespace patroller

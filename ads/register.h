#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The publisher kit's settings asset.
void RegisterAds(engine::Registry& r);

}  // namespace patroller

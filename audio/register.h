#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The sound definitions, the category and the sound service with its players (and the
// engine's audio types they use).
void RegisterAudio(engine::Registry& r);

}  // namespace patroller

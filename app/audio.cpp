#include "app/platform.h"
#include "engine/audio/audio_system.h"

namespace patroller::app {

void InstallAudio(engine::Runtime& rt, const PlatformOptions& options) {
  // Screenshots and headless runs stay silent; both still run the mixer's clocks.
  engine::InstallAudio(rt, !options.headless && !options.offscreen);
}

}  // namespace patroller::app

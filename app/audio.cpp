#include "app/platform.h"

namespace patroller::app {
void InstallAudio(engine::Runtime&, const PlatformOptions&) {}
}  // namespace patroller::app

#pragma once
#include <string>

namespace engine {
class Runtime;
}

namespace patroller::app {

struct PlatformOptions {
  bool headless = false;  // no window, no sound device
  bool offscreen = false;  // real renderer into an offscreen surface (screenshots)
  bool fullscreen = false;
  int width = 540, height = 960;  // portrait 9:16 by default
};

// Adds the display (a window, an offscreen surface or the null renderer) and the input
// systems. Returns false with a one-line reason when no display can be opened.
bool InstallDisplay(engine::Runtime& rt, const PlatformOptions& options, std::string& error);
// Writes the last rendered frame as a PNG.
bool SaveScreenshot(engine::Runtime& rt, const std::string& path, std::string& error);
// Adds the audio system: a real device in a window, the silent deterministic mixer headless.
void InstallAudio(engine::Runtime& rt, const PlatformOptions& options);

}  // namespace patroller::app

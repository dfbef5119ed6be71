#include "app/platform.h"
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace patroller::app {

bool InstallDisplay(engine::Runtime& rt, const PlatformOptions& options, std::string& error) {
  engine::DisplayOptions d;
  d.offscreen = options.offscreen;
  d.tinySurface = options.offscreen;  // offscreen runs take no input (below)
  d.fullscreen = options.fullscreen;
  d.width = options.width;
  d.height = options.height;
  // Offscreen runs draw for real; plain headless runs get the null renderer.
  const bool draw = !options.headless || options.offscreen;
  // The display pumps SDL's events first in the frame; the input system reads them after.
  if (!engine::InstallRender(rt, !draw, d, error)) return false;
  engine::RenderSystem* rs = rt.GetSystem<engine::RenderSystem>();
  // A window's events reach the input system through the display's event sink.
  engine::InstallInput(rt, rs->display() && !rs->display()->IsOffscreen());
  // After input, so that a frame's presses reach the widgets in that frame.
  engine::ui::InstallUi(rt);
  return true;
}

bool SaveScreenshot(engine::Runtime& rt, const std::string& path, std::string& error) {
  engine::RenderSystem* rs = rt.GetSystem<engine::RenderSystem>();
  if (!rs) {
    error = "screenshots need the renderer";
    return false;
  }
  bool camera = false;
  for (engine::Camera* c : engine::Camera::allCameras()) camera = camera || c->IsActiveAndEnabled();
  if (!camera) {
    // Without a camera only a black frame is left, unless something else drew into it.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    bool black = rs->ReadPixels(rgba, w, h);
    for (size_t i = 0; black && i < rgba.size(); i += 4) black = !rgba[i] && !rgba[i + 1] && !rgba[i + 2];
    if (black) {
      error =
          "no camera in scene \"" + engine::SceneManager::ActiveSceneName() + "\": no screenshot written to " + path;
      return false;
    }
  }
  return rs->SaveScreenshot(path, error);
}
}  // namespace patroller::app

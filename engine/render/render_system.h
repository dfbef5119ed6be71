#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/display.h"

namespace engine {

class GlRenderer;

struct RenderStats {
  int64_t framesRendered = 0;  // frames actually drawn (0 for the null renderer)
  int drawCalls = 0;  // in the last drawn frame
  int meshesDrawn = 0;  // after frustum culling
  int meshesCulled = 0;
  int particlesDrawn = 0;
  int uiDrawCalls = 0;  // of drawCalls, the interface's
};

// Draws every camera's view in OnRender. Without a display it is the null renderer: the
// components keep all their state (particles still simulate in Update) and nothing is
// drawn. With a display it also pumps the window's events at the start of each frame.
//
// Frames are drawn into an offscreen colour buffer and then shown, so the last frame can
// be read back at any time (screenshots, pixel tests).
class RenderSystem : public System {
 public:
  RenderSystem();  // the null renderer; both reset RenderSettings
  explicit RenderSystem(std::unique_ptr<Display> display);
  ~RenderSystem() override;

  static RenderSystem* Get();  // of the current runtime, or null

  bool HasRenderer() const { return gl_ != nullptr; }
  Display* display() const { return display_.get(); }
  const RenderStats& stats() const { return stats_; }

  void OnInput() override;
  void OnRender() override;
  void OnShutdown() override;
  // A scene's look leaves with it: the next scene starts from the default settings unless
  // it (or a kept object) brings a RenderEnvironment.
  void OnSceneUnloading(Scene& leaving) override;

  // The last drawn frame as RGBA8, rows top-down. False when nothing was drawn yet.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  bool SaveScreenshot(const std::string& path, std::string& error) const;
  // Waits until the drawn frames are finished (benchmarks; a software GL runs behind).
  void Finish() const;
  // Has the driver build its code for every state the frames draw in, in one frame (a window's
  // second: its first shows the loading screen) instead of at each state's first use in play.
  void WarmUp();

 private:
  std::unique_ptr<Display> display_;
  std::unique_ptr<GlRenderer> gl_;
  RenderStats stats_;
};

// Adds the render system: the null renderer when `headless` (Screen keeps the configured
// size), else a window or an offscreen surface. False with a reason when it cannot open.
bool InstallRender(Runtime& rt, bool headless, const DisplayOptions& options, std::string& error);

}  // namespace engine

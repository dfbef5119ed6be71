#pragma once
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Runtime;

struct DisplayOptions {
  bool offscreen = false;  // no window: an EGL surface that nothing shows (screenshots, tests)
  // Offscreen only, when no input reads the surface: frames are read from the renderer's own
  // targets, so the surface is one pixel instead of a frame's worth of memory.
  bool tinySurface = false;
  bool fullscreen = false;
  bool vsync = true;
  int width = 540, height = 960;  // portrait 9:16 by default; landscape works too
  std::string title = "Patroller";
};

// An SDL window (or an offscreen surface) with an OpenGL ES 3 context. Owns SDL's video
// subsystem while it lives. Pumps SDL's events: quit requests, focus and background go to
// the runtime; every event also goes to `eventSink` (the input system registers there).
class Display {
 public:
  // Null, with a one-line reason, when no window or context can be made.
  static std::unique_ptr<Display> Open(const DisplayOptions& options, std::string& error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  void PumpEvents(Runtime& rt);
  void Swap();
  void MakeCurrent();
  bool IsOffscreen() const { return options_.offscreen; }
  bool HasTinySurface() const { return options_.offscreen && options_.tinySurface; }
  // Drawable size in pixels (Screen::width/height follow it).
  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Window* window() const { return window_; }
  const std::string& glVersion() const { return glVersion_; }

  std::function<void(const SDL_Event&)> eventSink;

 private:
  Display() = default;
  void RefreshSize();
  DisplayOptions options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
  std::string glVersion_;
  bool focused_ = true;
};

}  // namespace engine

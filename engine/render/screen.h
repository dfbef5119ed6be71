#pragma once
#include <string>

namespace engine {

// The size of what is drawn into, in pixels: the window's drawable, the offscreen surface,
// or the configured size when headless. Written by the display.
struct Screen {
  static inline int width = 540;
  static inline int height = 960;
  static inline bool fullScreen = false;
  // The window's title; nothing happens without a window.
  static void SetTitle(const std::string& title);
};

}  // namespace engine

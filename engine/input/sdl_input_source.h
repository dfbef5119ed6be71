#pragma once
#include <vector>

#include "engine/input/input_event.h"

union SDL_Event;

namespace engine {

// Translates SDL's mouse, finger, wheel, keyboard and focus events. The display's event
// pump hands every event to Feed (see FeedSdlEvent); the input system drains them at the
// start of the next frame.
//
// Screen positions are pixels with the origin at the bottom left, as the cameras read them:
// a mouse over SDL point (x, y) is at the centre of its pixel, ((x + .5) * sx, h - (y + .5) * sy),
// where sx, sy are the window's pixels per point and h its height in pixels. Fingers come
// normalised and map to (x * w, (1 - y) * h). Key repeats and the mouse events SDL makes up
// from touches are dropped (the input system does its own mouse-from-finger).
class SdlInputSource : public InputSource {
 public:
  void Feed(const SDL_Event& e);
  void Drain(std::vector<InputEvent>& out) override;

  // Used when an event names no window that SDL knows (tests, a lost window): pixels.
  Vec2 fallbackScreenSize{540, 960};

 private:
  struct Screen {
    Vec2 pixels;
    Vec2 pixelsPerPoint;
  };
  Screen ScreenOf(unsigned windowId) const;
  std::vector<InputEvent> queue_;
};

// Hands an SDL event to the current runtime's SDL input source; ignored without one.
void FeedSdlEvent(const SDL_Event& e);

// The key for an SDL key code (SDL_Keycode), or Key::None.
Key KeyFromSdl(int sdlKeycode);

}  // namespace engine

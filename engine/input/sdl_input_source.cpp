/*
 * Turns SDL events into engine events and holds them until the next drain. FeedSdlEvent finds the
 * current input system's source, Feed filters and converts the event, and Drain hands the queue
 * over in arrival order. Positions are converted when an event is fed, with the window's size at
 * that moment.
 */
#include "engine/input/sdl_input_source.h"

#include <SDL.h>

#include "engine/input/input_system.h"

namespace engine {

using T = InputEvent::Type;

// Letters, digits and F1 to F12 are mapped by offset, which relies on both SDL and the Key enum
// keeping each run unbroken and in order: SDLK_c is 2 past SDLK_a and gives Key::C.
Key KeyFromSdl(int code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back key
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_LEFTBRACKET: return Key::LeftBracket;
    case SDLK_RIGHTBRACKET: return Key::RightBracket;
    case SDLK_BACKQUOTE: return Key::BackQuote;
    default: return Key::None;
  }
}

// On a high-density display pixels and points differ: a window of 540x960 points drawn at
// 1080x1920 pixels gives a scale of 2 on both axes.
SdlInputSource::Screen SdlInputSource::ScreenOf(unsigned windowId) const {
  SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
  if (!w) return {fallbackScreenSize, Vec2(1)};
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetWindowSizeInPixels(w, &pw, &ph);
  SDL_GetWindowSize(w, &ww, &wh);
  // A size of zero would divide by zero below or flatten every position, so the fallback stands
  // in.
  if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0) return {fallbackScreenSize, Vec2(1)};
  return {Vec2(pw, ph), Vec2(float(pw) / float(ww), float(ph) / float(wh))};
}

void SdlInputSource::Feed(const SDL_Event& e) {
  // With 1920 pixels of height and a scale of 2, a mouse at y = 20 becomes 1920 - 20.5 * 2 = 1879.
  auto mouse = [this](unsigned window, int x, int y) {
    Screen s = ScreenOf(window);
    return Vec2((float(x) + .5f) * s.pixelsPerPoint.x, s.pixels.y - (float(y) + .5f) * s.pixelsPerPoint.y);
  };
  auto finger = [this](unsigned window, float x, float y) {
    Screen s = ScreenOf(window);
    return Vec2(x * s.pixels.x, (1.f - y) * s.pixels.y);
  };
  // SDL numbers the middle button before the right one, while the engine counts left 0, right 1,
  // middle 2. Other buttons give -1 and are dropped by the caller.
  auto button = [](Uint8 b) {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
  };

  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      queue_.push_back({T::PointerMove, mouse(e.motion.windowID, e.motion.x, e.motion.y)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int b = button(e.button.button);
      if (b < 0) return;
      T t = e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp;
      queue_.push_back({t, mouse(e.button.windowID, e.button.x, e.button.y), b});
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      // SDL reports flipped (natural) scrolling with its signs reversed; this turns them back, so
      // a notch has one meaning on every setup.
      float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      queue_.push_back({T::Scroll, Vec2(e.wheel.preciseX, e.wheel.preciseY) * sign});
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The mirror of the mouse checks: touches that SDL makes up from a mouse would count the
      // same press twice.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
      T t = e.type == SDL_FINGERDOWN ? T::FingerDown : e.type == SDL_FINGERUP ? T::FingerUp : T::FingerMove;
      // The device id is spread over 64 bits and mixed into the finger id. Within one device the
      // XOR value is constant, so different fingers keep different ids. The arithmetic is unsigned
      // because it may wrap.
      InputEvent ev{t, finger(e.tfinger.windowID, e.tfinger.x, e.tfinger.y)};
      // Finger ids are only unique within their touch device.
      ev.finger = static_cast<int64_t>(static_cast<uint64_t>(e.tfinger.fingerId) ^
                                       (static_cast<uint64_t>(e.tfinger.touchId) * 0x9E3779B97F4A7C15ull));
      queue_.push_back(ev);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      Key k = KeyFromSdl(e.key.keysym.sym);
      // Keys without an engine name are dropped here, so no queued key event carries Key::None.
      if (k == Key::None) return;
      queue_.push_back({.type = e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, .key = k});
      return;
    }
    case SDL_WINDOWEVENT:
      // Releases that happen while another window has the focus may not arrive here, so what is
      // held has to be let go now.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) queue_.push_back({.type = T::CancelAll});
      return;
    case SDL_APP_WILLENTERBACKGROUND: queue_.push_back({.type = T::CancelAll}); return;
    default: return;
  }
}

// Appends to out and keeps what it already holds; clearing the queue means each event is delivered
// once.
void SdlInputSource::Drain(std::vector<InputEvent>& out) {
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

void FeedSdlEvent(const SDL_Event& e) {
  if (InputSystem* sys = InputSystem::Get())
    if (SdlInputSource* src = sys->sdl()) src->Feed(e);
}

}  // namespace engine

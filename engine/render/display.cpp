/*
 * Opens an SDL window or offscreen surface with an OpenGL ES 3 context and turns SDL's events into
 * calls on the runtime. Opening goes in a fixed order: hints, video subsystem, GL attributes,
 * window, context, then the size. That size is copied to Screen at the end of Open and again on
 * resize events, so cameras follow the window. PumpEvents acts on an event itself first and then
 * passes it to eventSink.
 */
#include "engine/render/display.h"

#include <SDL.h>
#include <GLES3/gl3.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/screen.h"

namespace engine {

std::unique_ptr<Display> Display::Open(const DisplayOptions& options, std::string& error) {
  // The driver is chosen at init: it must be set before the video subsystem starts.
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  else SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a window after an offscreen run in one process
  // ES contexts through EGL on X11 too, the same path as a phone.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  // From here on the object owns the subsystem started above, so an early return lets the
  // destructor stop it. The failure before this line returns without an object, as nothing was
  // started.
  std::unique_ptr<Display> d(new Display());
  d->options_ = options;
  // SDL reads these attributes when the window and context are created, so they must be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  // The window only receives the finished frame's colour; cameras draw into their own targets.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen && !options.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const bool tiny = options.offscreen && options.tinySurface;
  const int w = tiny ? 1 : std::max(1, options.width);
  const int h = tiny ? 1 : std::max(1, options.height);
  d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!d->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;  // the destructor releases the subsystem
  }
  d->context_ = SDL_GL_CreateContext(d->window_);
  if (!d->context_) {
    error = std::string("cannot create an OpenGL ES 3 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(d->window_, d->context_);
  SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  d->glVersion_ = v ? v : "";
  d->RefreshSize();
  Screen::fullScreen = options.fullscreen && !options.offscreen;
  log::Info("Display: {} {}x{} ({})", options.offscreen ? "offscreen" : "window", d->width_, d->height_, d->glVersion_);
  return d;
}

Display::~Display() {
  // The context goes before the window it was made for. Either may be null when Open gave up
  // halfway.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Display::RefreshSize() {
  int w = 0, h = 0;
  // On a high-density display the drawable is larger than the window asked for: 540x960 at scale 2
  // is 1080x1920 pixels. A tiny surface skips the query, so that Screen gets the size in the
  // options and not 1x1.
  if (!HasTinySurface()) SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) {
    w = options_.width;
    h = options_.height;
  }
  width_ = w;
  height_ = h;
  Screen::width = w;
  Screen::height = h;
}

void Display::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void Display::Swap() { SDL_GL_SwapWindow(window_); }

void Display::PumpEvents(Runtime& rt) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING: rt.RequestQuit(0); break;
      case SDL_APP_WILLENTERBACKGROUND: rt.BroadcastPause(true); break;
      case SDL_APP_DIDENTERFOREGROUND: rt.BroadcastPause(false); break;
      case SDL_WINDOWEVENT:
        // focused_ lets only changes through, so a repeated gain or loss of focus is not broadcast
        // twice.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused_) {
          focused_ = true;
          rt.BroadcastFocus(true);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused_) {
          focused_ = false;
          rt.BroadcastFocus(false);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          RefreshSize();
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          // A desktop's nearest thing to going to the background.
          rt.BroadcastPause(true);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
          rt.BroadcastPause(false);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          rt.RequestQuit(0);
        }
        break;
      default: break;
    }
    if (eventSink) eventSink(e);
  }
}

}  // namespace engine

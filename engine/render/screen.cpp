/*
 * Sets the window's title through the current render system and does nothing without a system, a
 * display or an on-screen window.
 */
#include "engine/render/screen.h"

#include <SDL.h>

#include "engine/render/display.h"
#include "engine/render/render_system.h"

namespace engine {

void Screen::SetTitle(const std::string& title) {
  RenderSystem* rs = RenderSystem::Get();
  Display* d = rs ? rs->display() : nullptr;
  if (d && d->window() && !d->IsOffscreen()) SDL_SetWindowTitle(d->window(), title.c_str());
}
}  // namespace engine

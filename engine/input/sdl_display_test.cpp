/*
 * Checks the whole path from SDL's event queue through the display's pump to Input, within a
 * single step. It needs a real window, because the mouse position is scaled by that window's size.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/render/display.h"
#include "engine/render/render_system.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// Events through a real (offscreen) window's pump reach Input in the frame they arrive.
TEST(SdlDisplayInput, PumpedEventsArriveInTheSameFrame) {
  // SDL reads this when its video part starts, so it has to be set before the display is
  // installed.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testing::World w;
  DisplayOptions opt;
  opt.offscreen = true;
  opt.width = 200;
  opt.height = 400;
  std::string error;
  if (!InstallRender(w.runtime(), false, opt, error)) GTEST_SKIP() << "no offscreen display: " << error;
  InstallInput(w.runtime(), true);
  Display* d = w.runtime().GetSystem<RenderSystem>()->display();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->eventSink);

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(d->window());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 10;
  e.button.y = 20;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&k), 1);
  w.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  // The window is 400 points high, so a display 800 pixels high gives sy = 2 and an expected y of
  // 800 - 41 = 759.
  float sy = float(d->height()) / 400.f;
  EXPECT_NEAR(Input::mousePosition().y, float(d->height()) - 20.5f * sy, 1e-3);
  EXPECT_EQ(Input::touchCount(), 1);
}

}  // namespace
}  // namespace engine

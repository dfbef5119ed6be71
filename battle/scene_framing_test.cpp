// Every combat scene keeps what the player must destroy inside the view over the gunship's
// whole circle, on a portrait phone and on a landscape screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "testing/game_world.h"
#include "battle/game_manager.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/screen.h"

using namespace patroller;
using engine::Vec3;

namespace {

struct Worst {
  float left = 1, right = 0, bottom = 1, top = 0;
  std::string who;
};

// The furthest any target reaches towards each edge of the viewport over one full circle.
Worst SweepOrbit(patroller::testing::GameWorld& game, GameManager& gm, int width, int height) {
  engine::Screen::width = width, engine::Screen::height = height;
  Worst w;
  for (int step = 0; step < 48; ++step) {
    gm.curHoverRadian = step * 2 * engine::math::kPi / 48;
    gm.curHoverPos.y = gm.hoverHeight;
    game.Step(1);
    engine::Camera* cam = engine::Camera::main();
    for (const auto& child : gm.targetArea->gameObject().children()) {
      if (!child->IsActiveInHierarchy()) continue;
      const Vec3 foot = child->transform().position();
      // Its foot and a head's height above it: the part a player aims at.
      for (Vec3 p : {foot, foot + Vec3(0, 1.8f, 0)}) {
        Vec3 v = cam->WorldToViewportPoint(p);
        if (v.x < w.left) w.left = v.x, w.who = child->name + " left";
        if (v.x > w.right) w.right = v.x, w.who = child->name + " right";
        w.bottom = std::min(w.bottom, v.y);
        w.top = std::max(w.top, v.y);
      }
    }
  }
  return w;
}

}  // namespace

TEST(SceneFraming, TargetsStayInViewOverTheWholeOrbitInPortraitAndLandscape) {
  for (const char* place : {"SC Village", "SC Depot", "SC Bridge", "SC Camp", "SC Fortress"}) {
    for (const char* tier : {"", " II", " III"}) {
      const std::string scene = std::string(place) + tier;
      patroller::testing::GameWorld game(std::string(PATROLLER_SOURCE_DIR) + "/content");
      game.LoadScene(scene);
      game.Step(2);
      GameManager* gm = GameManager::instance.Get();
      ASSERT_NE(gm, nullptr) << scene;
      ASSERT_NE(engine::Camera::main(), nullptr) << scene;
      Worst portrait = SweepOrbit(game, *gm, 540, 960);
      Worst landscape = SweepOrbit(game, *gm, 960, 540);
      engine::Screen::width = 540, engine::Screen::height = 960;
      // A margin at the sides; the lower fifth holds the weapon slots, the top the counters.
      for (const auto& [name, w] : {std::pair{"portrait", portrait}, std::pair{"landscape", landscape}}) {
        EXPECT_GE(w.left, 0.03f) << scene << " " << name << ": " << w.who;
        EXPECT_LE(w.right, 0.97f) << scene << " " << name << ": " << w.who;
        EXPECT_GE(w.bottom, 0.2f) << scene << " " << name;
        EXPECT_LE(w.top, 0.9f) << scene << " " << name;
      }
      // Landscape uses its width: it keeps the camera's own height of view, so the battle
      // stands taller there than on a portrait screen, whose view opens to fit across.
      EXPECT_GT(landscape.top - landscape.bottom, (portrait.top - portrait.bottom) * 1.15f) << scene;
    }
  }
}

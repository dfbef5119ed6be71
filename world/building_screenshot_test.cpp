// A hit building seen in an offscreen frame: the background shows through its hole.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"
#include "world/building.h"

namespace patroller {
namespace {

using engine::Vec3;

// The scene is one box house, 4 units a side, seen from 8 units before its front face at z = -2
// against a plain green background, so a pixel's colour alone tells wall from hole.
TEST(BuildingScreenshotTest, HitShowsTheBackgroundThroughTheHole) {
  engine::testing::World w;
  engine::RenderSettings::Reset();
  engine::DisplayOptions o;
  o.offscreen = true;
  o.width = 96;
  o.height = 160;
  std::string error;
  auto display = engine::Display::Open(o, error);
  if (!display) GTEST_SKIP() << "no offscreen surface here: " << error;
  auto* rs = w.runtime().AddSystem(std::make_unique<engine::RenderSystem>(std::move(display)));
  if (!rs->HasRenderer()) GTEST_SKIP() << "no GLES 3 renderer";

  engine::GameObject* cg = engine::GameObject::Create("Main Camera");
  cg->tag = "MainCamera";
  auto* cam = cg->AddComponent<engine::Camera>();
  cam->backgroundColor = engine::Color::Green();
  cg->transform().SetPosition({0, 0, -10});

  engine::GameObject* g = engine::GameObject::Create("House");
  auto* mf = g->AddComponent<engine::MeshFilter>();
  mf->mesh_ = engine::PrimitiveType::Box;
  mf->size = {4, 4, 4};
  // Holes are cut vertex by vertex, so the face needs vertices inside it. With corners only, the
  // nearest would lie about 2.83 from the middle, beyond the 2.3 hole, and nothing would be
  // hidden.
  mf->segments = 10;
  auto* mr = g->AddComponent<engine::MeshRenderer>();
  engine::Material* m = engine::Material::Create("Test House");
  m->shading = engine::Material::Shading::Unlit;
  m->color = engine::Color(0.8f, 0.4f, 0.2f, 1);
  mr->sharedMaterial = m;
  auto* building = g->AddComponent<Building>();

  // Reads the pixel a world point falls on. Screen y counts up while the rows run from the top,
  // hence the flip: in 160 rows, y = 80 reads row 79. A failed read gives -1s, which match neither
  // colour.
  auto at = [&](const Vec3& p) {
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(rs->ReadPixels(px, ww, hh));
    Vec3 s = cam->WorldToScreenPoint(p);
    size_t i = (static_cast<size_t>(hh - 1 - static_cast<int>(s.y)) * ww + static_cast<int>(s.x)) * 4;
    return px.empty() ? std::array<int, 3>{-1, -1, -1} : std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
  };
  // Unlit shading keeps the material's colour, so 0.8, 0.4 and 0.2 of 255 give these values.
  const std::array<int, 3> house{204, 102, 51}, green{0, 255, 0};
  auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(a[k] - b[k]) > 2) return false;
    return true;
  };

  w.Step();
  auto c = at({0, 0, -2});
  EXPECT_TRUE(near(c, house)) << c[0] << "," << c[1] << "," << c[2];
  // A shot with break radius 0.2 at the front face's middle: a hole of 2.3 m.
  building->Hide({0, 0, -2}, 0.2f);
  w.Step();
  EXPECT_TRUE(near(at({0, 0, -2}), green)) << "the background through the hole";
  // This point is about 2.55 from the hit, just outside the 2.3 radius.
  EXPECT_TRUE(near(at({1.8f, 1.8f, -2}), house)) << "the corner still stands";
  EXPECT_TRUE(near(at({-1.8f, -1.8f, -2}), house));
}

}  // namespace
}  // namespace patroller

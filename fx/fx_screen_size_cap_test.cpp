#include "fx/fx_screen_size_cap.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

TEST(FXScreenSizeCap, ShrinksWithTheDistanceInsideItsRangeSoTheSizeOnScreenStaysCapped) {
  engine::testing::World w;
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  engine::GameObject* tracer = engine::GameObject::Create("Tracer");
  tracer->transform().SetLocalScale({1, 1, 2});
  auto* cap = tracer->AddComponent<FXScreenSizeCap>();
  cap->fullSizeDistance = 12;
  cap->minScale = 0.1f;
  struct Case {
    float distance, scale;
  };
  // Far: its own size. Inside the range, size / distance stays that of 12 m. At the lens: the floor.
  for (Case c : {Case{30, 1}, Case{12, 1}, Case{6, 0.5f}, Case{3, 0.25f}, Case{0, 0.1f}, Case{40, 1}}) {
    tracer->transform().SetPosition({0, 0, c.distance});
    w.Step();
    EXPECT_NEAR(tracer->transform().localScale().z, 2 * c.scale, 1e-4) << c.distance;
    EXPECT_NEAR(tracer->transform().localScale().x, c.scale, 1e-4) << c.distance;
  }
}

// Under the null renderer nothing is drawn, so the tracer keeps its own size.
TEST(FXScreenSizeCap, LeavesTheSizeAloneWhereNothingIsDrawn) {
  engine::testing::World w;
  w.runtime().AddSystem(std::make_unique<engine::RenderSystem>());
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  engine::GameObject* tracer = engine::GameObject::Create("Tracer");
  tracer->transform().SetLocalScale({1, 1, 2});
  tracer->AddComponent<FXScreenSizeCap>();
  tracer->transform().SetPosition({0, 0, 3});
  w.Step();
  EXPECT_EQ(tracer->transform().localScale(), engine::Vec3(1, 1, 2));
}

}  // namespace
}  // namespace patroller

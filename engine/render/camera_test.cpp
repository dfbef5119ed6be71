/*
 * Checks the camera's conversions against each other and against plain geometry, on a portrait and
 * a landscape screen, and then which camera Camera::main() picks. The projection tests share a
 * fixture that sets the screen size directly, so no window is opened, and that tilts and turns the
 * camera so that a mistaken axis or sign shows. The selection test takes one pair of cameras
 * through tagging, disabling and copying, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CameraProjection : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    Screen::width = GetParam().first;
    Screen::height = GetParam().second;
    GameObject* g = GameObject::Create("Cam");
    cam = g->AddComponent<Camera>();
    cam->fieldOfView = 50;
    // Above and behind the origin, looking down 35 degrees, turned a little.
    g->transform().SetPosition({12, 40, -55});
    g->transform().SetEulerAngles({35, -12, 0});
  }
  // Screen's size is static and outlives the test, so it goes back to 540x960 for whatever runs
  // next.
  void TearDown() override { Screen::width = 540, Screen::height = 960; }
  testing::World w;
  Camera* cam = nullptr;
};

TEST_P(CameraProjection, WorldPointsRoundTripAndTheirRaysPassThroughThem) {
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(10, 0, 5), Vec3(-20, 3, 30), Vec3(5, 25, -20)}) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{p.x, p.y, p.z}));
    Vec3 v = cam->WorldToViewportPoint(p);
    EXPECT_GT(v.z, 0) << "in front of the camera";
    ExpectNear(cam->ViewportToWorldPoint(v), p, 1e-3f);
    Vec3 s = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(s.x, v.x * Screen::width, 1e-3f);
    EXPECT_NEAR(s.y, v.y * Screen::height, 1e-3f);
    ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f);
    Ray r = cam->ScreenPointToRay({s.x, s.y});
    EXPECT_NEAR(glm::length(r.direction), 1, 1e-5f);
    // The distance along the ray to the point nearest p. The direction is unit length, so the dot
    // product needs no division, and GetPoint(along) equals p only if the ray passes through it.
    float along = glm::dot(p - r.origin, r.direction);
    EXPECT_GT(along, 0);
    ExpectNear(r.GetPoint(along), p, 2e-3f);
  }
}

TEST_P(CameraProjection, ViewportCornersSpanTheFieldOfViewAtTheScreensAspect) {
  const Transform& t = cam->transform();
  const float d = 10;
  Vec3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, d});
  ExpectNear(centre, t.position() + t.forward() * d, 1e-3f);
  Vec3 top = cam->ViewportToWorldPoint({0.5f, 1, d});
  Vec3 right = cam->ViewportToWorldPoint({1, 0.5f, d});
  // Half the field of view of 50 is 25 degrees, so at distance 10 the top edge lies 10 * tan 25,
  // about 4.66, above the centre. On the 540x960 screen the right edge is 0.5625 times that away,
  // about 2.62.
  float halfH = d * std::tan(25 * math::kDeg2Rad);
  ExpectNear(top - centre, t.up() * halfH, 1e-3f);
  ExpectNear(right - centre, t.right() * halfH * float(Screen::width) / float(Screen::height), 1e-3f);
  // Bottom-left origin: viewport (0, 0) is below and to the left of the centre.
  Vec3 bl = cam->ViewportToWorldPoint({0, 0, d}) - centre;
  EXPECT_LT(glm::dot(bl, t.up()), 0);
  EXPECT_LT(glm::dot(bl, t.right()), 0);
  ExpectNear(cam->WorldToViewportPoint(cam->ViewportToWorldPoint({1, 1, d})), {1, 1, d}, 1e-4f);
  // The ray through the screen's centre is the camera's forward, from the near plane.
  Ray r = cam->ScreenPointToRay({Screen::width / 2.f, Screen::height / 2.f});
  ExpectNear(r.direction, t.forward(), 1e-5f);
  ExpectNear(r.origin, t.position() + t.forward() * cam->nearClipPlane, 1e-4f);
  EXPECT_EQ(cam->pixelWidth(), Screen::width);
  EXPECT_EQ(cam->pixelHeight(), Screen::height);
}

TEST_P(CameraProjection, PointsBehindTheCameraHaveNegativeDepth) {
  Vec3 behind = cam->transform().position() - cam->transform().forward() * 5.f;
  EXPECT_NEAR(cam->WorldToViewportPoint(behind).z, -5, 1e-4f);
  // On the camera's own plane there is no projection, yet nothing becomes NaN.
  Vec3 v = cam->WorldToViewportPoint(cam->transform().position() + cam->transform().right());
  EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, CameraProjection,
                         ::testing::Values(std::pair{540, 960}, std::pair{1280, 720}));

TEST(CameraMain, PrefersTheEnabledMainCameraTagElseTheFirstEnabled) {
  testing::World w;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = GameObject::Create("A")->AddComponent<Camera>();
  Camera* b = GameObject::Create("B")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), a);
  b->gameObject().tag = "MainCamera";
  EXPECT_EQ(Camera::main(), b);
  b->SetEnabled(false);
  EXPECT_EQ(Camera::main(), a);
  // Deactivating the object counts as disabling its camera. With b disabled above, none is left to
  // pick.
  a->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  b->SetEnabled(true);
  EXPECT_EQ(Camera::main(), b);
  // A copy is a camera of its own; destroying it leaves the original listed.
  GameObject* copy = Instantiate(b->gameObject());
  // Only enabled cameras are listed: b and its copy, but not a, whose object is inactive.
  EXPECT_EQ(Camera::allCameras().size(), 2u);
  Destroy(copy);
  w.Step();
  EXPECT_EQ(Camera::allCameras().size(), 1u);
  EXPECT_EQ(Camera::main(), b);
}

}  // namespace
}  // namespace engine

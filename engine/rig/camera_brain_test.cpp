/*
 * Steps a world frame by frame and checks where the brain puts its object as virtual cameras are
 * switched, re-ranked, moved or destroyed. The fixture starts with one camera on and a second one
 * off; a test changes the candidates and then steps, because the brain notices a change only in
 * LateUpdate. Positions are compared exactly after a cut or a finished blend, which copy the pose,
 * and with a tolerance in mid-blend. Outside the fixture, follow damping and the registered types
 * are checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/registry.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/rig/camera_brain.h"
#include "engine/rig/register.h"
#include "engine/rig/virtual_camera.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

float Dist(Vec3 a, Vec3 b) { return glm::distance(a, b); }

class CameraBrainTest : public ::testing::Test {
 protected:
  CameraBrainTest() {
    brain = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
    a = MakeVcam("VCam A", {0, 10, -10}, 60, 10);
    b = MakeVcam("VCam B", {20, 4, 0}, 40, 10);
    // Equal priorities, so `b` would win as the later one if it stayed on.
    b->gameObject().SetActive(false);
  }
  static VirtualCamera* MakeVcam(const char* name, Vec3 pos, float fov, int priority) {
    auto* v = GameObject::Create(name)->AddComponent<VirtualCamera>();
    v->transform().SetPosition(pos);
    v->transform().SetEulerAngles({35, 0, 0});
    v->fieldOfView = fov;
    v->priority = priority;
    return v;
  }
  // As the scene's camera manager switches: the old one off, the new one on.
  void SwitchTo(VirtualCamera* from, VirtualCamera* to) {
    // Both changes fall between two steps, so the brain sees one switch and `from` is no longer a
    // candidate to track.
    from->gameObject().SetActive(false);
    to->gameObject().SetActive(true);
  }
  Vec3 CameraPos() { return brain->transform().position(); }

  testing::World w;
  CameraBrain* brain = nullptr;
  VirtualCamera* a = nullptr;
  VirtualCamera* b = nullptr;
};

TEST_F(CameraBrainTest, FirstCameraIsCutToThenASwitchBlendsOverHalfASecond) {
  w.Step();
  EXPECT_EQ(CameraPos(), Vec3(0, 10, -10));
  EXPECT_EQ(brain->output().fieldOfView, 60);
  EXPECT_TRUE(a->IsLive());
  EXPECT_FALSE(b->IsLive());

  SwitchTo(a, b);
  w.Step();
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  EXPECT_FALSE(a->IsLive()) << "switched off, the outgoing camera is only a starting pose";
  EXPECT_GT(Dist(CameraPos(), {0, 10, -10}), 0.f);
  // One of 30 frames in, the weight is (1/30)^2 * (3 - 2/30) = 0.0033, about 0.08 of the 23.2
  // units between the cameras.
  EXPECT_LT(Dist(CameraPos(), {0, 10, -10}), 0.1f) << "ease in: the first frame moves little";

  w.Step(14);  // 15 of 30 frames: ease in-out is exactly half way at half time
  EXPECT_NEAR(Dist(CameraPos(), Vec3(10, 7, -5)), 0, 1e-3);
  EXPECT_NEAR(brain->output().fieldOfView, 50, 1e-3);

  w.Step(14);
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_GT(Dist(CameraPos(), {20, 4, 0}), 0.f);
  w.Step();  // frame 30: 0.5 s
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(CameraPos(), Vec3(20, 4, 0));
  EXPECT_EQ(brain->output().fieldOfView, 40);
  EXPECT_FALSE(a->IsLive());
  EXPECT_TRUE(b->IsLive());
}

TEST_F(CameraBrainTest, BlendTimeZeroCutsInTheSwitchFrame) {
  brain->blendTime = 0;
  w.Step();
  SwitchTo(a, b);
  w.Step();
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(CameraPos(), Vec3(20, 4, 0));
  EXPECT_EQ(brain->transform().rotation(), b->transform().rotation());
}

TEST_F(CameraBrainTest, HighestPriorityWinsAndTheLatestEnabledBreaksATie) {
  brain->blendTime = 0;
  b->gameObject().SetActive(true);  // same priority, enabled later
  w.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  a->priority = 11;
  w.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  // Only the component is disabled; its object stays active, and that is enough to drop it from
  // the candidates.
  a->SetEnabled(false);
  w.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  EXPECT_EQ(CameraPos(), Vec3(20, 4, 0));
}

TEST_F(CameraBrainTest, AnOutgoingCameraThatStaysOnKeepsMovingDuringTheBlend) {
  auto* target = GameObject::Create("Target");
  a->follow = &target->transform();
  w.Step();
  b->gameObject().SetActive(true);
  // `a` stays enabled and only loses on priority, so it remains the blend's moving start.
  b->priority = 20;
  w.Step();
  EXPECT_TRUE(a->IsLive());
  EXPECT_TRUE(b->IsLive());
  target->transform().SetPosition({0, 0, -100});  // drags the blend's start along
  w.Step(14);
  // Half way through, between the dragged start (0, 0, -100) and `b` at (20, 4, 0).
  EXPECT_NEAR(Dist(CameraPos(), Vec3(10, 2, -50)), 0, 1e-3);
  w.Step(15);
  EXPECT_FALSE(a->IsLive());
  EXPECT_TRUE(b->IsLive());
}

TEST_F(CameraBrainTest, SwitchingBackMidBlendStartsFromTheViewWithoutAJump) {
  w.Step();
  SwitchTo(a, b);
  w.Step(10);
  Vec3 before = CameraPos();
  SwitchTo(b, a);
  w.Step();
  EXPECT_TRUE(brain->IsBlending());
  // Ten frames in, the view is about 6 units from `a`; the new blend's first weight of 0.0033
  // moves it some 0.02.
  EXPECT_LT(Dist(CameraPos(), before), 0.05f);
  w.Step(30);
  EXPECT_EQ(CameraPos(), Vec3(0, 10, -10));
}

TEST_F(CameraBrainTest, NoCandidateLeavesTheCameraAndTheNextOneIsCutTo) {
  w.Step();
  a->gameObject().SetActive(false);
  // Moved by hand: with no candidate the brain must not write over it.
  brain->transform().SetPosition({1, 2, 3});
  w.Step(3);
  EXPECT_EQ(CameraPos(), Vec3(1, 2, 3));
  EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
  b->gameObject().SetActive(true);
  // A cut despite the 0.5 s blend time, because losing the last candidate dropped the remembered
  // pose.
  w.Step();
  EXPECT_EQ(CameraPos(), Vec3(20, 4, 0));
}

TEST_F(CameraBrainTest, DestroyingTheShownCameraBlendsToTheNext) {
  w.Step();
  b->gameObject().SetActive(true);
  // Below `a`, so enabling `b` does not switch yet.
  b->priority = 0;
  w.Step();
  Destroy(&a->gameObject());
  w.Step(2);
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  // The start pose is the brain's own copy, so the blend does not need the destroyed camera.
  EXPECT_TRUE(brain->IsBlending());
  w.Step(30);
  EXPECT_EQ(CameraPos(), Vec3(20, 4, 0));
}

TEST_F(CameraBrainTest, FollowAndLookAtTrackTheirTargets) {
  brain->blendTime = 0;
  auto* target = GameObject::Create("Gunship");
  target->transform().SetPosition({5, 0, 5});
  target->transform().SetEulerAngles({0, 90, 0});
  a->follow = &target->transform();
  a->lookAt = &target->transform();
  // In the target's space: turned with it, (0, 3, -6) becomes (-6, 3, 0), which from (5, 0, 5)
  // gives (-1, 3, 5).
  a->followOffset = {0, 3, -6};
  a->offsetInTargetSpace = true;
  w.Step();
  // Turned 90 degrees about Y, the target's back (-Z) points to -X.
  EXPECT_NEAR(Dist(CameraPos(), {-1, 3, 5}), 0, 1e-4);
  Vec3 toTarget = glm::normalize(Vec3(5, 0, 5) - CameraPos());
  EXPECT_NEAR(glm::dot(brain->transform().forward(), toTarget), 1, 1e-5);

  target->transform().SetPosition({5, 0, 15});
  w.Step();
  EXPECT_NEAR(Dist(CameraPos(), {-1, 3, 15}), 0, 1e-4);
}

TEST_F(CameraBrainTest, TheCameraSeesFromTheShownVirtualCamera) {
  auto* cam = brain->gameObject().AddComponent<Camera>();
  brain->blendTime = 0;
  w.Step();
  EXPECT_EQ(cam->fieldOfView, 60);
  SwitchTo(a, b);
  w.Step();
  EXPECT_EQ(cam->fieldOfView, 40);
  Ray r = cam->ViewportPointToRay({0.5f, 0.5f});
  EXPECT_NEAR(glm::dot(r.direction, b->transform().forward()), 1, 1e-5);
  // The ray may start ahead of the camera, so this measures how far the camera is from the ray's
  // line: the cross product's length, as the direction has length 1.
  EXPECT_NEAR(glm::length(glm::cross(r.origin - Vec3(20, 4, 0), r.direction)), 0, 1e-4);
}

TEST_F(CameraBrainTest, ANarrowScreenOpensTheViewToKeepTheWidthAWideOneKeepsTheCamerasView) {
  auto* cam = brain->gameObject().AddComponent<Camera>();
  brain->minHorizontalFieldOfView = 45;
  struct Case {
    int width, height;
    float vertical;
  };
  // tan(22.5 deg) / (9 / 16) = tan(36.37 deg); 16:9 shows 60 deg high and more than 45 across.
  for (Case c : {Case{540, 960, 72.73f}, Case{960, 540, 60.f}, Case{1000, 1000, 60.f}}) {
    // `Screen` is static and outlives the test, so the default size is put back after the loop.
    Screen::width = c.width, Screen::height = c.height;
    w.Step();
    EXPECT_NEAR(cam->fieldOfView, c.vertical, 0.01) << c.width << "x" << c.height;
    // The brain's formula turned round: 60 degrees high at 16:9 is 2 * atan(tan 30 * 1.778), about
    // 91.5 across.
    float across = 2 * std::atan(std::tan(cam->fieldOfView * 0.5f * math::kDeg2Rad) * cam->aspect()) * math::kRad2Deg;
    EXPECT_GE(across, 45 - 1e-3) << c.width << "x" << c.height;
  }
  Screen::width = 540, Screen::height = 960;
  brain->minHorizontalFieldOfView = 0;
  w.Step();
  EXPECT_EQ(cam->fieldOfView, 60) << "off: the virtual camera's view as it is";
}

TEST(VirtualCameraDamping, CoversTwoThirdsInOneTimeConstantAtAnyFrameRate) {
  for (double frame : {1.0 / 30, 1.0 / 60, 1.0 / 120}) {
    testing::World w(1, frame);
    auto* brain = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
    auto* target = GameObject::Create("Target");
    auto* v = GameObject::Create("VCam")->AddComponent<VirtualCamera>();
    v->follow = &target->transform();
    v->followDamping = 0.2f;
    w.Step();
    EXPECT_EQ(brain->transform().position(), Vec3(0));
    target->transform().SetPosition({10, 0, 0});
    w.StepSeconds(0.2);
    // One time constant leaves 1/e of the 10 units to go, so x is about 6.32 at each frame rate.
    EXPECT_NEAR(brain->transform().position().x, 10 * (1 - std::exp(-1.0)), 1e-3) << "frame " << frame;
    // Fifteen more time constants leave about a millionth of a unit.
    w.StepSeconds(3);
    EXPECT_NEAR(brain->transform().position().x, 10, 1e-3);
  }
}

TEST(RigRegistry, RegistersComponentsWithTheirFields) {
  Registry r;
  RegisterRig(r);
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {"VirtualCamera", {"priority", "fieldOfView", "follow", "lookAt", "followDamping"}},
      {"CameraBrain", {"blendTime", "blendStyle"}},
      {"ImpulseSource", {"amplitude", "defaultVelocity", "duration", "frequency"}},
      {"ImpulseListener", {"gain", "maxOffset", "maxAngle"}},
  };
  for (const Case& c : cases) {
    const TypeInfo* t = r.Find(c.type);
    // Stops the test here, as the checks below go through `t`.
    ASSERT_NE(t, nullptr) << c.type;
    EXPECT_NE(t->makeComponent, nullptr);
    for (const char* f : c.fields) EXPECT_NE(t->FindField(f), nullptr) << c.type << "." << f;
  }
  EXPECT_NE(r.Find("ImpulseSource")->FindMethod("GenerateImpulse"), nullptr);
}

}  // namespace
}  // namespace engine

/*
 * Checks the path of an impulse from source to view by stepping a test world frame by frame. The
 * rig cases compare the CameraBrain's shaken output with its unshaken pose, while one case without
 * a brain lets the listener move its own transform. The impulse store and the time scale are
 * static, so what one test leaves there reaches the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"
#include "engine/rig/camera_brain.h"
#include "engine/rig/impulse_listener.h"
#include "engine/rig/impulse_source.h"
#include "engine/rig/virtual_camera.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// A camera on a fixed virtual camera, with a listener, and a source some metres away.
struct ShakeRig {
  explicit ShakeRig(Vec3 sourcePos = {0, 0, 5}) {
    auto* cam = GameObject::Create("Main Camera");
    brain = cam->AddComponent<CameraBrain>();
    listener = cam->AddComponent<ImpulseListener>();
    vcam = GameObject::Create("VCam")->AddComponent<VirtualCamera>();
    vcam->transform().SetPosition({0, 2, 0});
    source = GameObject::Create("Missile")->AddComponent<ImpulseSource>();
    source->transform().SetPosition(sourcePos);
    // Removes impulses that an earlier test may have left running.
    ImpulseManager::Clear();
  }
  // The shake alone: the output includes it, the pose does not.
  Vec3 Offset() const { return brain->output().position - brain->pose().position; }
  float Tilt() const {
    return glm::degrees(glm::angle(brain->output().rotation * glm::inverse(brain->pose().rotation)));
  }

  testing::World w;
  CameraBrain* brain;
  ImpulseListener* listener;
  VirtualCamera* vcam;
  ImpulseSource* source;
};

TEST(Impulse, ShakesTheViewGentlyAndSettlesToExactlyZeroWithinItsDuration) {
  ShakeRig r;
  r.w.Step();
  ASSERT_EQ(r.Offset(), Vec3(0));
  r.source->duration = 0.5f;
  r.source->GenerateImpulse();
  float maxOffset = 0, maxTilt = 0;
  for (int i = 0; i < 29; ++i) {  // just short of 0.5 s
    r.w.Step();
    maxOffset = std::max(maxOffset, glm::length(r.Offset()));
    maxTilt = std::max(maxTilt, r.Tilt());
    EXPECT_EQ(r.brain->pose().position, Vec3(0, 2, 0)) << "the shake never moves the unshaken pose";
  }
  EXPECT_GT(maxOffset, 0.03f);
  EXPECT_LE(maxOffset, r.listener->maxOffset);
  EXPECT_GT(maxTilt, 0.1f);
  // Each axis is limited to 2 degrees; the three together are bounded here by 2 times the square
  // root of 3, about 3.46, plus rounding.
  EXPECT_LE(maxTilt, 2 * std::sqrt(3.f) + 1e-3f);
  // The thirtieth step reaches the full duration, where Sample drops the impulse, so the shake is
  // exactly zero and not merely small.
  r.w.Step();
  EXPECT_EQ(r.Offset(), Vec3(0));
  EXPECT_EQ(r.brain->output().rotation, r.brain->pose().rotation);
  EXPECT_EQ(ImpulseManager::ActiveCount(), 0u);
  EXPECT_EQ(r.brain->transform().position(), Vec3(0, 2, 0));
}

TEST(Impulse, RepeatsExactlyFromRunToRun) {
  // Each call builds its own world and rig. Phases are hashed from Time::realTicks, position and
  // velocity, so the traces match only if the clock also runs alike.
  auto run = [] {
    ShakeRig r;
    r.w.Step();
    r.source->GenerateImpulse(Vec3(0.2f, -0.1f, 0));
    r.w.Step(3);
    // The first impulse lasts 0.3 s and is still running after three frames, so the trace covers a
    // sum of two.
    r.source->GenerateImpulse(2.f);
    std::vector<Vec3> trace;
    for (int i = 0; i < 20; ++i) {
      r.w.Step();
      trace.push_back(r.brain->output().position);
    }
    return trace;
  };
  EXPECT_EQ(run(), run());
}

TEST(Impulse, DistanceAndGainScaleTheShake) {
  struct Case {
    Vec3 sourcePos;
    float radius, dissipation, gain;
    bool felt;
  };
  // With the view near the origin and a radius of 10 fading over 100, a source at z = 50 keeps
  // about 0.6 of its strength, while one at z = 500 lies far past the end of the fade at 110.
  const Case cases[] = {
      {{0, 0, 5}, 10, 0, 1, true},  // inside the radius
      {{0, 0, 50}, 10, 0, 1, false},  // outside, no fade zone
      {{0, 0, 50}, 10, 100, 1, true},  // in the fade zone
      {{0, 0, 500}, 10, 100, 1, false}, {{0, 0, 5}, 10, 0, 0, false},  // shaking switched off
  };
  for (const Case& c : cases) {
    ShakeRig r(c.sourcePos);
    r.source->impactRadius = c.radius;
    r.source->dissipationDistance = c.dissipation;
    r.listener->gain = c.gain;
    r.w.Step();
    r.source->GenerateImpulse();
    float maxOffset = 0;
    for (int i = 0; i < 15; ++i) {
      r.w.Step();
      maxOffset = std::max(maxOffset, glm::length(r.Offset()));
    }
    EXPECT_EQ(maxOffset > 0, c.felt) << "source at z=" << c.sourcePos.z << " gain " << c.gain;
  }
}

TEST(Impulse, SettlesInRealTimeEvenWhenGameTimeStands) {
  ShakeRig r;
  r.w.Step();
  r.source->GenerateImpulse();
  // Impulses are timed with Time::unscaledTime, so a zero scale must not freeze them.
  Time::timeScale = 0;
  r.w.Step(3);
  EXPECT_GT(glm::length(r.Offset()), 0.f);
  r.w.StepSeconds(r.source->duration);
  EXPECT_EQ(r.Offset(), Vec3(0));
  // Put back because the scale is static and would stop game time in later tests.
  Time::timeScale = 1;
}

// Moves its object every frame, as gameplay code would move a camera with no brain.
class Mover : public Component {
 public:
  void Update() override { transform().Translate({0.1f, 0, 0}); }
};

TEST(Impulse, AListenerWithoutABrainShakesItsTransformAndGivesItBack) {
  testing::World w;
  ImpulseManager::Clear();
  auto* cam = GameObject::Create("Camera");
  cam->AddComponent<Mover>();
  cam->AddComponent<ImpulseListener>();
  auto* src = GameObject::Create("Source")->AddComponent<ImpulseSource>();
  w.Step();
  src->GenerateImpulse();
  bool moved = false;
  for (int i = 1; i <= 10; ++i) {
    w.Step();
    // Mover pushes along x, so a shift in y comes from the shake.
    moved |= std::abs(cam->transform().position().y) > 1e-4f;
  }
  EXPECT_TRUE(moved);
  w.StepSeconds(src->duration);
  int frames = static_cast<int>(Time::frameCount);
  // Taking the shake off must leave Mover's own steps in place: 0.1 for each frame so far.
  EXPECT_NEAR(cam->transform().position().x, 0.1f * frames, 1e-4);
  EXPECT_NEAR(cam->transform().position().y, 0, 1e-6);
  EXPECT_NEAR(glm::angle(cam->transform().rotation()), 0, 1e-4);
}

TEST(Impulse, IgnoresEmptyImpulsesAndStaleOnesFromAnEarlierRun) {
  {
    testing::World w;
    ImpulseManager::Clear();
    auto* src = GameObject::Create("Source")->AddComponent<ImpulseSource>();
    // Add turns away all three calls: a zero velocity, then a zero amplitude, then a zero
    // duration.
    src->GenerateImpulse(Vec3(0));
    src->amplitude = 0;
    src->GenerateImpulse();
    src->amplitude = 1;
    src->duration = 0;
    src->GenerateImpulse();
    EXPECT_EQ(ImpulseManager::ActiveCount(), 0u);
    src->duration = 5;
    w.Step(60);
    src->GenerateImpulse();  // still running when this world goes away
    EXPECT_EQ(ImpulseManager::ActiveCount(), 1u);
  }
  ShakeRig r;  // Clear() is not called before the first sample here
  r.w.Step(2);
  EXPECT_EQ(ImpulseManager::Sample({0, 0, 0}, Time::unscaledTime).displacement, Vec3(0));
}

}  // namespace
}  // namespace engine

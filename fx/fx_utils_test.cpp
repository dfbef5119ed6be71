/*
 * Checks the effect controller in a test world stepped at 1/60 s, comparing its timers, switches,
 * scale and fade with values worked out by hand. Tests of playback and removal start from the
 * fixture's ready-made effect; the others build a bare object with just the parts they need. Curve
 * settings are filled in before the first step, because Start reads the curves and the starting
 * alpha or intensity. Removal is watched through a Ref, which turns false once the object is gone.
 */
#include "fx/fx_utils.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Ref;

class FXUtilsTest : public ::testing::Test {
 protected:
  engine::testing::World w;

  // An effect with one switched child and one emitter of 100 particles a second.
  FXUtils* Effect() {
    GameObject* g = GameObject::Create("FX");
    child = GameObject::Create("Glow", &g->transform());
    ps = g->AddComponent<engine::ParticleSystem>();
    // Each particle lives 0.5 s, so at 100 a second the count settles near 50, well over the 30
    // asked for later.
    ps->startLifetime = {0.5f, 0.5f};
    ps->emission.rateOverTime = 100;
    auto* fx = g->AddComponent<FXUtils>();
    fx->playbackObjects = {child};
    fx->particleSystems = {ps};
    return fx;
  }
  GameObject* child = nullptr;
  engine::ParticleSystem* ps = nullptr;
};

TEST_F(FXUtilsTest, SettingIsPlayingToItsValueSwitchesNothing) {
  FXUtils* fx = Effect();
  w.Step();
  child->SetActive(false);  // switched off by other means
  fx->SetIsPlaying(true);
  EXPECT_FALSE(child->IsActiveSelf()) << "the same value must not switch objects back";

  fx->SetIsPlaying(false);
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_FALSE(ps->emission.enabled);
  child->SetActive(true);
  fx->SetIsPlaying(false);
  EXPECT_TRUE(child->IsActiveSelf());

  fx->SetIsPlaying(true);
  EXPECT_TRUE(child->IsActiveSelf());
  EXPECT_TRUE(ps->emission.enabled);
}

TEST_F(FXUtilsTest, AutoDestroyStopsAtItsTimeAndRemovesAfterTheDelay) {
  FXUtils* fx = Effect();
  fx->enableAutoDestroy = true;
  fx->autoDestroyTime = 2;
  fx->autoDestroyDelay = 1;
  Ref<GameObject> obj = &fx->gameObject();
  // Stepped in pieces around two moments, 2 s for the stop and 3 s for the removal. The closest
  // checks lie 0.05 s off, three frames, which absorbs the rounding of summed frame times.
  w.StepSeconds(1.9);
  EXPECT_TRUE(fx->IsPlaying());
  EXPECT_TRUE(ps->emission.enabled);
  EXPECT_GT(ps->particleCount(), 30);
  w.StepSeconds(0.15);
  ASSERT_TRUE(obj);
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_FALSE(ps->emission.enabled);
  EXPECT_FALSE(child->IsActiveSelf());
  EXPECT_FALSE(fx->enableAutoDestroy);
  // Emitted particles live out their lives while the object waits for its removal.
  int left = ps->particleCount();
  EXPECT_GT(left, 0);
  w.StepSeconds(0.6);  // 2.65 s
  ASSERT_TRUE(obj);
  EXPECT_EQ(ps->particleCount(), 0);
  w.StepSeconds(0.3);  // 2.95 s
  EXPECT_TRUE(obj) << "still there just before 3 s";
  w.StepSeconds(0.1);  // 3.05 s
  EXPECT_FALSE(obj) << "gone after 3 s";
}

TEST_F(FXUtilsTest, DestroyOnRequestWaitsForTheDelayOnGameTime) {
  FXUtils* fx = Effect();
  fx->autoDestroyDelay = 0.5f;
  Ref<GameObject> obj = &fx->gameObject();
  w.Step();
  fx->Destroy();
  fx->Destroy();  // a second request changes nothing
  EXPECT_FALSE(fx->IsPlaying());
  // The time scale is static state; it has to go back to 1 below for the delay to run on.
  engine::Time::timeScale = 0;
  w.StepSeconds(2);
  EXPECT_TRUE(obj) << "paused game time holds the removal";
  engine::Time::timeScale = 1;
  w.StepSeconds(0.55);
  EXPECT_FALSE(obj);
}

TEST_F(FXUtilsTest, AutoEnableSwitchesPlaybackOnOnce) {
  FXUtils* fx = Effect();
  // The stopped state is set by hand in all three places. Left at true, `isPlaying` would make the
  // later SetIsPlaying(true) return at once and the child would stay off.
  fx->isPlaying = false;
  child->SetActive(false);
  ps->emission.enabled = false;
  fx->enableAutoEnable = true;
  fx->autoEnableTime = 1;
  w.StepSeconds(0.95);
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  w.StepSeconds(0.1);
  EXPECT_TRUE(fx->IsPlaying());
  EXPECT_TRUE(child->IsActiveSelf());
  EXPECT_FALSE(fx->enableAutoEnable);
  fx->SetIsPlaying(false);
  w.StepSeconds(1.5);
  EXPECT_FALSE(fx->IsPlaying()) << "it switches on once, not again";
}

TEST_F(FXUtilsTest, SpinTurnsAboutTheLocalAxes) {
  GameObject* g = GameObject::Create("Spin");
  auto* fx = g->AddComponent<FXUtils>();
  fx->enableRotation = true;
  fx->rotationSpeed = {0, 90, 0};
  w.StepSeconds(1);
  // 90 degrees in 60 frames is 1.5 a frame, so one frame too few or too many falls outside the
  // 0.5.
  EXPECT_NEAR(g->transform().eulerAngles().y, 90, 0.5f);
}

TEST_F(FXUtilsTest, NonLoopingScaleCurveEndsAtItsLastValueAndStays) {
  GameObject* g = GameObject::Create("Grow");
  auto* fx = g->AddComponent<FXUtils>();
  fx->enableScaleCurve = true;
  fx->scaleCurve = engine::Curve::Linear(0, 0.5f, 1, 3);
  fx->scaleCurveDuration = 0.5f;
  fx->scaleCurveLoop = false;
  w.Step();  // Start sets the curve's value at 0
  // Update already runs in the first step: 1/60 s of 0.5 s is 1/30 of the pass, so the scale is
  // 0.5 + 2.5 / 30 = 0.583, not the 0.5 from Start.
  EXPECT_NEAR(g->transform().localScale().x, 0.5f + 2.5f / 30, 1e-3f);
  w.StepSeconds(0.25);
  EXPECT_NEAR(g->transform().localScale().x, 0.5f + 2.5f * 16 / 30, 1e-3f);
  w.StepSeconds(0.3);
  // 34 frames are past the 30 of the pass: the timer is held at the duration, the curve gives its
  // end value and the flag goes off.
  EXPECT_FLOAT_EQ(g->transform().localScale().x, 3);
  EXPECT_FALSE(fx->enableScaleCurve);
  EXPECT_FLOAT_EQ(fx->scaleCurveTimer(), 0.5f);
  g->transform().SetLocalScale(engine::Vec3(1));
  w.StepSeconds(0.5);
  EXPECT_EQ(g->transform().localScale(), engine::Vec3(1)) << "the curve no longer drives the scale";
}

TEST_F(FXUtilsTest, ScaleCurveRandomStartIsAUnitTime) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    engine::testing::World world(seed);
    GameObject* g = GameObject::Create("Grow");
    auto* fx = g->AddComponent<FXUtils>();
    fx->enableScaleCurve = true;
    fx->scaleCurveRandomStartPos = true;
    fx->scaleCurve = engine::Curve::Linear(0, 0, 1, 1);
    fx->scaleCurveDuration = 100;
    // Called directly, with no Update after it, so the timer still holds the random value itself.
    // The curve maps 0..1 onto itself, which makes the scale equal to the timer.
    fx->Start();
    EXPECT_GE(fx->scaleCurveTimer(), 0.f);
    EXPECT_LE(fx->scaleCurveTimer(), 1.f);
    EXPECT_FLOAT_EQ(g->transform().localScale().x, fx->scaleCurveTimer());
  }
}

TEST_F(FXUtilsTest, LoopingFadeRestartsAtZeroWithoutTheOvershoot) {
  GameObject* g = GameObject::Create("Flash");
  auto* light = g->AddComponent<engine::Light>();
  light->intensity = 2;
  auto* fx = g->AddComponent<FXUtils>();
  fx->enableAlphaCurve = true;
  fx->alphaCurve = engine::Curve::Linear(0, 1, 1, 0);
  fx->alphaCurveDuration = 0.11f;  // not a whole number of 1/60 s frames
  w.Step();
  const float dt = 1.f / 60;
  EXPECT_NEAR(light->intensity, 2 * (1 - dt / 0.11f), 1e-4f);
  w.Step(5);  // 6 frames: 0.1 s
  EXPECT_NEAR(light->intensity, 2 * (1 - 6 * dt / 0.11f), 1e-4f);
  w.Step();  // 0.1167 s: the pass ends and the next starts at exactly 0
  EXPECT_FLOAT_EQ(light->intensity, 2);
  EXPECT_FLOAT_EQ(fx->alphaCurveTimer(), 0);
  // Were the surplus 0.0067 s carried over, the timer would read 0.0233 s here. Dropped, it reads
  // one frame again, and the light is back at 2 * (1 - 0.1515) = 1.697.
  w.Step();
  EXPECT_NEAR(light->intensity, 2 * (1 - dt / 0.11f), 1e-4f);
  EXPECT_TRUE(fx->enableAlphaCurve);
}

TEST_F(FXUtilsTest, FadeOfARendererKeepsItsColourAndScalesItsAlpha) {
  struct Case {
    bool multiply;
    float expectedEnd;  // alpha once the curve (1 -> 0.5) has ended
  };
  // Multiplied, the end is the material's 0.8 times the curve's 0.5 = 0.4; otherwise the curve's
  // 0.5 stands alone.
  for (const Case& c : {Case{true, 0.4f}, Case{false, 0.5f}}) {
    GameObject* g = GameObject::Create("Puff");
    auto* mr = g->AddComponent<engine::MeshRenderer>();
    auto* mat = engine::Material::Create("FX Test Puff");
    mat->color = engine::Color(1, 0.5f, 0.25f, 0.8f);
    mr->sharedMaterial = mat;
    auto* fx = g->AddComponent<FXUtils>();
    fx->enableAlphaCurve = true;
    fx->alphaCurve = engine::Curve::Linear(0, 1, 1, 0.5f);
    fx->alphaCurveDuration = 0.2f;
    fx->alphaCurveLoop = false;
    fx->alphaCurveMutiplier = c.multiply;
    w.Step();
    w.StepSeconds(0.3);
    engine::Color got = mr->EffectiveColor();
    EXPECT_FLOAT_EQ(got.a, c.expectedEnd) << "multiply " << c.multiply;
    EXPECT_EQ(got.r, 1);
    EXPECT_EQ(got.g, 0.5f);
    EXPECT_EQ(got.b, 0.25f);
    EXPECT_EQ(mat->color.a, 0.8f) << "the shared material is left alone";

    // A tint given while a looping fade runs stays; only the alpha is the curve's.
    fx->enableAlphaCurve = true;
    // Start does not run again, so the multiplier stays the 0.8 read at first. The timer still
    // stands at the duration, so the next frame wraps it to 0 and the curve gives 1: alpha 0.8 *
    // 1, or plain 1, whatever alpha the tint carries.
    fx->alphaCurveLoop = true;
    engine::MaterialPropertyBlock tint;
    mr->GetPropertyBlock(tint);
    tint.SetColor("_Color", engine::Color(0, 1, 0, 1));
    mr->SetPropertyBlock(tint);
    w.Step();
    got = mr->EffectiveColor();
    EXPECT_EQ(got.r, 0) << "multiply " << c.multiply;
    EXPECT_EQ(got.g, 1);
    EXPECT_EQ(got.b, 0);
    EXPECT_FLOAT_EQ(got.a, c.multiply ? 0.8f : 1.f) << "the new pass starts at the curve's 1";
    engine::Destroy(g);
    w.Step();
  }
}

TEST_F(FXUtilsTest, PlayOnceRestartsEveryEmitter) {
  FXUtils* fx = Effect();
  ps->looping = false;
  ps->duration = 0.1f;
  ps->startLifetime = {0.1f, 0.1f};
  w.StepSeconds(0.5);
  ASSERT_FALSE(ps->IsPlaying());
  fx->PlayOnce();
  EXPECT_TRUE(ps->IsPlaying());
  w.StepSeconds(0.05);
  EXPECT_GT(ps->particleCount(), 0);

  // One still in the middle of its cycle starts over as well.
  ps->duration = 1;
  // Living 2 s, the particles would still be there at the restart half a second on if PlayOnce did
  // not clear them.
  ps->startLifetime = {2, 2};
  fx->PlayOnce();
  w.StepSeconds(0.5);
  ASSERT_TRUE(ps->IsPlaying());
  ASSERT_GT(ps->time(), 0.4f);
  fx->PlayOnce();
  EXPECT_EQ(ps->time(), 0);
  EXPECT_EQ(ps->particleCount(), 0);
  // A cycle carried on from 0.5 s would have ended by 1.2 s; the fresh one is at 0.7 s of its 1 s.
  w.StepSeconds(0.7);
  EXPECT_TRUE(ps->IsEmitting()) << "a fresh cycle of 1 s, not the rest of the old one";
}

TEST_F(FXUtilsTest, MissingTargetsAreSkipped) {
  GameObject* g = GameObject::Create("Bare");
  auto* fx = g->AddComponent<FXUtils>();
  fx->playbackObjects.resize(2);
  fx->particleSystems.resize(1);
  fx->enableAlphaCurve = true;
  fx->alphaCurve = engine::Curve::Constant(0.5f);
  // Advance answers a zero duration with 0 for a looping curve in place of dividing 0 by 0, which
  // would put NaN into the scale.
  fx->enableScaleCurve = true;  // no curve keys, no duration
  w.Step(3);
  fx->SetIsPlaying(false);
  fx->PlayOnce();
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_TRUE(std::isfinite(g->transform().localScale().x));
}

}  // namespace
}  // namespace patroller

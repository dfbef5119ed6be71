#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {
class Light;
class ParticleSystem;
class Renderer;
}  // namespace engine

namespace patroller {

// The general controller of an effect object (trails, exhausts, fire, explosions):
// switches objects and emitters with IsPlaying, removes the effect after a time or on
// Destroy() (after `autoDestroyDelay`, so emitted particles can die out), and drives spin,
// uniform scale and fade by curves. Timers run on scaled game time.
//
// Fade targets: the object's renderer colour alpha (through its property block) and its
// light's intensity.
class FXUtils : public engine::Component {
 public:
  // Playback.
  bool enablePlaybackControl = false;  // editor grouping only
  std::vector<engine::Ref<engine::GameObject>> playbackObjects;
  std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
  bool isPlaying = true;
  // Removal.
  bool enableAutoDestroy = false;
  float autoDestroyTime = 0;  // seconds after start
  float autoDestroyDelay = 0;  // seconds between the stop and the removal
  // Delayed start.
  bool enableAutoEnable = false;
  float autoEnableTime = 0;
  // Spin, degrees per second about the local axes.
  bool enableRotation = false;
  engine::Vec3 rotationSpeed{0};
  // Uniform scale over normalised time.
  bool enableScaleCurve = false;
  engine::Curve scaleCurve;
  float scaleCurveDuration = 0;
  bool scaleCurveLoop = true;
  bool scaleCurveRandomStartPos = false;
  // Fade over normalised time.
  bool enableAlphaCurve = false;
  engine::Curve alphaCurve;
  float alphaCurveDuration = 0;
  bool alphaCurveLoop = true;
  bool alphaCurveMutiplier = true;  // multiply the starting alpha or intensity

  bool IsPlaying() const { return isPlaying; }
  // Setting the current value does nothing, so objects switched by other means stay so.
  virtual void SetIsPlaying(bool v);
  // Stops playback and removes the object after `autoDestroyDelay` seconds.
  virtual void Destroy();
  // Every emitter of `particleSystems` from its beginning.
  void PlayOnce();

  void Start() override;
  void Update() override;

  float scaleCurveTimer() const { return scaleCurveTimer_; }
  float alphaCurveTimer() const { return alphaCurveTimer_; }

 private:
  void ApplyAlpha(float a);
  float autoDestroyTimer_ = 0;
  float autoEnableTimer_ = 0;
  float scaleCurveTimer_ = 0;
  float alphaCurveTimer_ = 0;
  engine::Color curColor_;
  float alphaCurveOriginValue_ = 0;
  engine::Ref<engine::Renderer> alphaCurve_SpriteRenderer_;
  engine::Ref<engine::Light> alphaCurve_Light_;
  bool removing_ = false;
};

}  // namespace patroller

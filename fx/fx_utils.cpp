#include "fx/fx_utils.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace patroller {

namespace {
// One pass of a curve timer. Returns the normalised time to evaluate; `off` is set when a
// single pass has ended (the curve holds its last value and stops after this frame).
float Advance(float& timer, float duration, bool loop, float dt, bool& off) {
  timer += dt;
  if (timer >= duration) {
    if (loop) {
      timer = 0;  // the overshoot is dropped, so every pass starts at 0
    } else {
      timer = duration;
      off = true;
    }
  }
  // A pass of no length sits at its end.
  return duration > 0 ? timer / duration : (loop ? 0.f : 1.f);
}
}  // namespace

void FXUtils::SetIsPlaying(bool v) {
  if (v == isPlaying) return;
  isPlaying = v;
  for (auto& o : playbackObjects)
    if (engine::GameObject* g = o.Get()) g->SetActive(v);
  for (auto& p : particleSystems)
    if (engine::ParticleSystem* ps = p.Get()) ps->emission.enabled = v;
}

void FXUtils::Destroy() {
  SetIsPlaying(false);
  if (removing_) return;
  removing_ = true;
  engine::Destroy(&gameObject(), autoDestroyDelay);
}

void FXUtils::PlayOnce() {
  for (auto& p : particleSystems)
    if (engine::ParticleSystem* ps = p.Get()) {
      ps->Stop();  // Play alone would carry on a cycle still running
      ps->Clear();
      ps->Play();
    }
}

void FXUtils::Start() {
  if (enableScaleCurve) {
    if (scaleCurveRandomStartPos) scaleCurveTimer_ = engine::Random::Value();
    transform().SetLocalScale(engine::Vec3(scaleCurve.Evaluate(scaleCurveTimer_)));
  }
  if (enableAlphaCurve) {
    alphaCurve_SpriteRenderer_ = GetComponent<engine::Renderer>();
    alphaCurve_Light_ = GetComponent<engine::Light>();
    const float a = alphaCurve.Evaluate(0);
    if (engine::Renderer* r = alphaCurve_SpriteRenderer_.Get()) {
      curColor_ = r->EffectiveColor();
      alphaCurveOriginValue_ = curColor_.a;
      engine::Color c = curColor_;
      c.a = a * (alphaCurveMutiplier ? alphaCurveOriginValue_ : 1.f);
      engine::MaterialPropertyBlock b;
      r->GetPropertyBlock(b);
      b.SetColor("_Color", c);
      r->SetPropertyBlock(b);
    }
    if (engine::Light* l = alphaCurve_Light_.Get()) {
      alphaCurveOriginValue_ = l->intensity;
      l->intensity = a * (alphaCurveMutiplier ? alphaCurveOriginValue_ : 1.f);
    }
  }
}

void FXUtils::ApplyAlpha(float a) {
  const float m = alphaCurveMutiplier ? alphaCurveOriginValue_ : 1.f;
  if (engine::Renderer* r = alphaCurve_SpriteRenderer_.Get()) {
    // Read afresh: a tint someone else gives the renderer meanwhile is kept.
    curColor_ = r->EffectiveColor();
    engine::Color c = curColor_;
    c.a = a * m;
    engine::MaterialPropertyBlock b;
    r->GetPropertyBlock(b);
    b.SetColor("_Color", c);
    r->SetPropertyBlock(b);
  }
  if (engine::Light* l = alphaCurve_Light_.Get()) l->intensity = a * m;
}

void FXUtils::Update() {
  const float dt = engine::Time::deltaTime;
  if (enableAutoDestroy && autoDestroyTime > 0) {
    autoDestroyTimer_ += dt;
    if (autoDestroyTimer_ >= autoDestroyTime) {
      Destroy();
      enableAutoDestroy = false;
    }
  }
  if (enableAutoEnable && autoEnableTime > 0) {
    autoEnableTimer_ += dt;
    if (autoEnableTimer_ >= autoEnableTime) {
      SetIsPlaying(true);
      enableAutoEnable = false;
    }
  }
  if (enableRotation) transform().Rotate(rotationSpeed * dt);
  if (enableScaleCurve) {
    bool off = false;
    float t = Advance(scaleCurveTimer_, scaleCurveDuration, scaleCurveLoop, dt, off);
    transform().SetLocalScale(engine::Vec3(scaleCurve.Evaluate(t)));
    if (off) enableScaleCurve = false;
  }
  if (enableAlphaCurve) {
    bool off = false;
    float t = Advance(alphaCurveTimer_, alphaCurveDuration, alphaCurveLoop, dt, off);
    ApplyAlpha(alphaCurve.Evaluate(t));
    if (off) enableAlphaCurve = false;
  }
}

}  // namespace patroller

#include "world/soldier_pose.h"

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "world/enemy.h"

namespace patroller {

namespace {
// Built once: the lookups run for every soldier every frame.
const std::string kIdleIndex = "IdleIndex";
const std::string kOnAttackIndex = "OnAttackIndex";
const std::string kOffset = "Offset";
const std::string kSpeedMultiplier = "SpeedMultiplier";

// A settled part is left untouched: writing even the same value marks its whole subtree
// moved, and the physics then re-poses every limb collider below it and keeps them awake.
void SetLocalPositionIfChanged(engine::Transform& t, const engine::Vec3& p) {
  if (t.localPosition() != p) t.SetLocalPosition(p);
}
}  // namespace

void SoldierPose::SetLocalEulerIfChanged(engine::Transform& t, const engine::Vec3& e, Written& last) {
  // The same angles onto the rotation written last time: nothing to do, without the trigonometry.
  if (last.valid && last.euler == e && t.localRotation() == last.rotation) return;
  // Compared as the transform would store it, so a skipped write leaves exactly what a
  // write would have.
  const engine::Quat q = engine::math::Euler(e);
  if (t.localRotation() != glm::normalize(q)) t.SetLocalRotation(q);
  last = {e, t.localRotation(), true};
}

SoldierPose::Stance SoldierPose::StanceFor(int idleIndex, int attackIndex) {
  using A = Enemy::AttackAction;
  using I = Enemy::IdleAction;
  switch (static_cast<A>(attackIndex)) {
    case A::Shoot_Crouch: return {0.4f, 10, -85, -60};
    case A::Shoot_Prone: return {0.8f, 80, -160, 0};
    case A::Crouch: return {0.4f, 15, -20, -60};
    case A::None: break;
  }
  switch (static_cast<I>(idleIndex)) {
    case I::Idle_Rifle: return {0, 0, -70, 0};
    case I::Sitting: return {0.45f, -5, -30, -90};
    case I::Idle: break;
  }
  return {};
}

void SoldierPose::Start() {
  if (!animator) animator = GetComponent<engine::Animator>();
  if (pelvis) pelvisRest_ = pelvis->localPosition();
  if (engine::Animator* a = animator.Get()) {
    current_ = StanceFor(a->GetInteger(kIdleIndex), a->GetInteger(kOnAttackIndex));
    phase_ = a->GetFloat(kOffset);
  }
  Apply(0);
}

void SoldierPose::LateUpdate() {
  engine::Animator* a = animator.Get();
  if (!a) return;
  const float dt = engine::Time::deltaTime * a->speed;
  if (a != readFrom_ || a->Version() != readVersion_) {
    target_ = StanceFor(a->GetInteger(kIdleIndex), a->GetInteger(kOnAttackIndex));
    rate_ = a->HasParameter(kSpeedMultiplier) ? a->GetFloat(kSpeedMultiplier) : 1;
    readFrom_ = a;
    readVersion_ = a->Version();
  }
  const Stance& target = target_;
  // Exponential approach: about 95% of the way after blendTime.
  const float k = blendTime > 0 ? 1 - std::exp(-3 * dt / blendTime) : 1;
  current_.drop += (target.drop - current_.drop) * k;
  current_.pitch += (target.pitch - current_.pitch) * k;
  current_.arms += (target.arms - current_.arms) * k;
  current_.legs += (target.legs - current_.legs) * k;
  phase_ = std::fmod(phase_ + dt * breathRate * rate_, 1.f);
  Apply(breathAmplitude * std::sin(phase_ * 2 * engine::math::kPi));
}

void SoldierPose::Apply(float sway) {
  if (engine::Transform* p = pelvis.Get()) {
    SetLocalPositionIfChanged(*p, pelvisRest_ - engine::Vec3(0, current_.drop, 0));
    SetLocalEulerIfChanged(*p, {current_.pitch, 0, 0}, written_[0]);
  }
  if (engine::Transform* t = armL.Get()) SetLocalEulerIfChanged(*t, {current_.arms + sway, 0, 0}, written_[1]);
  if (engine::Transform* t = armR.Get()) SetLocalEulerIfChanged(*t, {current_.arms - sway, 0, 0}, written_[2]);
  if (engine::Transform* t = legL.Get()) SetLocalEulerIfChanged(*t, {current_.legs, 0, 0}, written_[3]);
  if (engine::Transform* t = legR.Get()) SetLocalEulerIfChanged(*t, {current_.legs, 0, 0}, written_[4]);
}

}  // namespace patroller

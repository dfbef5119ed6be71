#include "world/soldier_pose.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "world/enemy.h"

namespace patroller {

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
    current_ = StanceFor(a->GetInteger("IdleIndex"), a->GetInteger("OnAttackIndex"));
    phase_ = a->GetFloat("Offset");
  }
  Apply(0);
}

void SoldierPose::LateUpdate() {
  engine::Animator* a = animator.Get();
  if (!a) return;
  const float dt = engine::Time::deltaTime * a->speed;
  const Stance target = StanceFor(a->GetInteger("IdleIndex"), a->GetInteger("OnAttackIndex"));
  // Exponential approach: about 95% of the way after blendTime.
  const float k = blendTime > 0 ? 1 - std::exp(-3 * dt / blendTime) : 1;
  current_.drop += (target.drop - current_.drop) * k;
  current_.pitch += (target.pitch - current_.pitch) * k;
  current_.arms += (target.arms - current_.arms) * k;
  current_.legs += (target.legs - current_.legs) * k;
  float mult = a->HasParameter("SpeedMultiplier") ? a->GetFloat("SpeedMultiplier") : 1;
  phase_ = std::fmod(phase_ + dt * breathRate * mult, 1.f);
  Apply(breathAmplitude * std::sin(phase_ * 2 * engine::math::kPi));
}

void SoldierPose::Apply(float sway) {
  if (engine::Transform* p = pelvis.Get()) {
    p->SetLocalPosition(pelvisRest_ - engine::Vec3(0, current_.drop, 0));
    p->SetLocalEulerAngles({current_.pitch, 0, 0});
  }
  if (armL) armL->SetLocalEulerAngles({current_.arms + sway, 0, 0});
  if (armR) armR->SetLocalEulerAngles({current_.arms - sway, 0, 0});
  if (legL) legL->SetLocalEulerAngles({current_.legs, 0, 0});
  if (legR) legR->SetLocalEulerAngles({current_.legs, 0, 0});
}

}  // namespace patroller

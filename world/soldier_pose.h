#pragma once
#include <cstdint>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
}

namespace patroller {

// Poses a soldier made of simple parts from its animator's parameters, for figures that
// have no animation clips: "IdleIndex" and "OnAttackIndex" pick a stance (an attack
// index above 0 wins), "Offset" and "SpeedMultiplier" de-synchronise the breathing, and
// the animator's speed scales everything. Stances blend in over `blendTime`.
class SoldierPose : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> pelvis;  // carries the upper body and the legs
  engine::Ref<engine::Transform> armL, armR, legL, legR;
  float blendTime = 0.25f;  // seconds to settle into a new stance
  float breathAmplitude = 2;  // degrees of arm sway
  float breathRate = 0.4f;  // cycles per second

  // A stance: pelvis drop (metres) and pitch, arm and leg pitch (degrees, about x).
  struct Stance {
    float drop = 0, pitch = 0, arms = 0, legs = 0;
  };
  static Stance StanceFor(int idleIndex, int attackIndex);
  const Stance& Current() const { return current_; }

  void Start() override;
  void LateUpdate() override;

 private:
  // What a part was last given, so that an unchanged part costs a comparison.
  struct Written {
    engine::Vec3 euler{0};
    engine::Quat rotation{1, 0, 0, 0};
    bool valid = false;
  };
  static void SetLocalEulerIfChanged(engine::Transform& t, const engine::Vec3& e, Written& last);
  void Apply(float sway);
  Written written_[5];
  // The stance and breathing rate the animator's parameters gave, with the animator and
  // the version of its parameters they were read from.
  const engine::Animator* readFrom_ = nullptr;
  uint64_t readVersion_ = 0;
  Stance target_;
  float rate_ = 1;
  Stance current_;
  engine::Vec3 pelvisRest_{0};
  float phase_ = 0;
};

}  // namespace patroller

#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/layer_mask_field.h"

namespace engine {
class Animator;
class Material;
class Outline;
class Renderer;
}  // namespace engine

namespace patroller {

class AudioData;
class EnemyWeapon;
class FXRagdoll;
class FXUtils;

// A soldier: idles until alerted, then turns to the gunship and fires bursts while it can
// see it. No hit points: any kill sphere that reaches it kills it.
class Enemy : public engine::Component {
 public:
  enum class IdleAction : int { Idle = 0, Idle_Rifle = 1, Sitting = 2 };
  enum class AttackAction : int { None = 0, Shoot_Crouch = 1, Shoot_Prone = 2, Crouch = 3 };

  engine::Ref<engine::Animator> animator;
  engine::Ref<FXRagdoll> fxRagdoll;
  engine::Ref<engine::Outline> outline;
  engine::Ref<engine::Renderer> renderer;
  engine::Material* matDead = nullptr;
  engine::Ref<engine::Transform> head;
  engine::Ref<EnemyWeapon> weapon;
  engine::Prefab bloodFxPrefab;
  engine::Prefab bloodGreenFxPrefab;
  engine::Prefab burnFxPrefab;
  AudioData* audioDie = nullptr;
  engine::LayerMaskField raycastMask;
  engine::Vec2 onAttackReactionTimeRange{0, 0};  // seconds
  engine::Vec2 animationSpeedMultiplier{0, 0};
  IdleAction idleAction = IdleAction::Idle;
  AttackAction onAttackAction = AttackAction::None;
  bool canShoot = true;
  engine::Vec2 shootTime{0, 0};  // burst length, seconds
  engine::Vec2 shootInterval{0, 0};  // pause, seconds (also the first)
  float fireInterval = 0;  // seconds between shots of a burst

  // Sight rays longer than this see nothing.
  static constexpr float kSightDistance = 500;

  bool IsDead() const { return isDead_; }
  void SetIsDead(bool v);
  bool IsAlerted() const { return isAlerted_; }
  void SetIsAlerted(bool v) { isAlerted_ = v; }
  bool HasSightOfPatroller() const;
  void Burn(float time);

  // Run-time state, readable for the HUD and tests.
  float OnAttackReactionTime() const { return onAttackReactionTime_; }
  bool IsShooting() const { return isShooting_; }
  float ShootTimer() const { return shootTimer_; }

  void Start() override;
  void LateUpdate() override;

 private:
  void Shoot();
  float onAttackReactionTime_ = 0;
  float onAttackReactionTimer_ = 0;
  float fireTimer_ = 0;
  float shootTimer_ = 0;
  bool isShooting_ = false;
  bool attackStanceSet_ = false;
  float burnTimer_ = 0;
  engine::Ref<FXUtils> burnFX_;
  bool isDead_ = false;
  bool isAlerted_ = false;
};

}  // namespace patroller

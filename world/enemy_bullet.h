#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Rigidbody;
}

namespace patroller {

class AudioData;
class FXUtils;

// A bullet fired at the gunship. Only the gunship reacts to it (its contact handler reads
// hitChance and damage and calls Destroy); a miss flies on until its lifetime ends.
class EnemyBullet : public engine::Component {
 public:
  int damage = 0;
  float hitChance = 1;
  float speed = 0;  // metres per second; shooters read it from the template for their lead
  float lifeTime = 2;  // seconds

  virtual void Destroy();
  bool IsDestroyed() const { return destroyed_; }

  void Start() override;
  void Update() override;

 protected:
  bool destroyed_ = false;

 private:
  float lifeTimer_ = 0;
  engine::Ref<engine::Rigidbody> rb_;
  engine::Vec3 facing_{0};  // the velocity the bullet was last turned along
};

// A homing missile: accelerates to `speed`, steers towards a point near the gunship and
// explodes there (or on touching it) for damage no shield stops. Can be shot down through
// its EnemyTarget, which ends it with Destroy: no explosion, no damage.
class EnemyBulletMissle : public EnemyBullet {
 public:
  float startSpeed = 0;
  float acc = 0;  // metres per second squared, until `speed`
  float dirLerp = 1;  // fraction per second the flight direction turns to the target
  float explodeDis = 0;  // metres from the aim point
  float aimForward = 0;  // lead along the gunship's left, metres
  float aimOffsetMax = 0;
  engine::Ref<FXUtils> jetFx;
  engine::Prefab explosionPrefab;
  AudioData* audioExplosion = nullptr;

  // At most once: a missile that touches the gunship in the frame it also comes within
  // explodeDis would otherwise take its damage twice.
  void Explode();
  void Destroy() override;

  float CurSpeed() const { return curSpeed_; }
  engine::Vec3 CurDir() const { return curDir_; }
  engine::Vec2 AimOffset() const { return aimOffset_; }

  void Start() override;
  void Update() override;
  void OnEnable() override { ++enabledCount_; }
  void OnDisable() override { --enabledCount_; }
  // Missiles enabled in the running scenes: a scan for incoming ones is skipped when none fly.
  static int EnabledCount() { return enabledCount_; }

 private:
  static inline int enabledCount_ = 0;
  float curSpeed_ = 0;
  engine::Ref<engine::Rigidbody> rb_;
  engine::Vec3 curDir_{0};
  engine::Vec3 aimPos_{0};
  engine::Vec2 aimOffset_{0};
  engine::Ref<engine::Transform> patroller_;
};

}  // namespace patroller

#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

class AudioData;

// A two-axis gun nest: once alerted it swings onto the gunship over a drawn time, then
// fires bursts with random spread for good. Needs no line of sight.
class EnemyMachineGunner : public engine::Component {
 public:
  engine::Ref<engine::Transform> rotatorH;
  engine::Ref<engine::Transform> rotatorV;
  engine::Ref<engine::Transform> muzzle;
  engine::Prefab bulletPrefab;  // carries an EnemyBullet
  engine::Prefab muzzleFlarePrefab;
  engine::Vec2 alertReactionTimeRange{0, 0};  // seconds of swing-in
  engine::Vec2 shootTime{0, 0};
  engine::Vec2 shootInterval{0, 0};
  float aimOffsetMax = 0;  // metres along the gunship's right and up
  float fireInterval = 0;  // seconds between shots of a burst
  AudioData* audioFire = nullptr;

  bool IsAlerted() const { return isAlerted_; }
  void SetIsAlerted(bool v) { isAlerted_ = v; }
  void Fire();

  float AimForward() const { return aimForward_; }
  float AlertTime() const { return alertTime_; }
  bool IsShooting() const { return isShooting_; }

  void Start() override;
  void Update() override;

 private:
  engine::Transform* Gunship() const;
  void ComputeLead();
  bool leadComputed_ = false;
  float fireTimer_ = 0, shootTimer_ = 0;
  bool isShooting_ = false;
  float aimForward_ = 0;
  engine::Vec2 aimOffset_{0};
  engine::Ref<engine::Transform> patroller_;
  float alertTime_ = 0, alertTimer_ = 0;
  bool isAlerted_ = false;
};

// Turns the two rotators of an emplacement towards a point: the horizontal one about the
// vertical axis only, the vertical one keeping its own y and z. `t` in [0, 1] swings in
// from the identity rotation.
void AimRotators(engine::Transform* rotatorH, engine::Transform* rotatorV, const engine::Vec3& target, float t = 1);

}  // namespace patroller

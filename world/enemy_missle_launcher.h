#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

class AudioData;

// A two-axis launcher: from scene start it follows the gunship and releases the missiles
// loaded in its pods, one per interval, until they are used up.
class EnemyMissleLauncher : public engine::Component {
 public:
  engine::Ref<engine::Transform> rotatorH;
  engine::Ref<engine::Transform> rotatorV;
  std::vector<engine::Ref<engine::Transform>> misslePods;  // in firing order
  engine::Prefab misslePrefab;  // carries an EnemyBulletMissle
  AudioData* audioFire = nullptr;
  float shootInterval = 0;  // seconds, also before the first launch
  float missleMaxSpeed = 0, missleAcc = 0, missleDirLerp = 0;

  void Fire();
  int MissleIndex() const { return missleIndex_; }

  void Start() override;
  void Update() override;

 private:
  int missleIndex_ = 0;
  float shootTimer_ = 0;
};

}  // namespace patroller

#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace patroller {

class AudioData;

// A soldier's gun: takes one pending shot per frame and releases it after the frame's
// updates, with a muzzle flash.
class EnemyWeapon : public engine::Component {
 public:
  std::vector<engine::Ref<engine::MeshRenderer>> meshRenderers;
  engine::Material* matDead = nullptr;
  engine::Ref<engine::Transform> muzzle;
  engine::Prefab muzzleFlarePrefab;
  engine::Prefab bulletPrefab;  // carries an EnemyBullet
  AudioData* audioFire = nullptr;

  bool IsDead() const { return isDead_; }
  void SetIsDead(bool v);
  // Queues one shot along `dir` (any length); a second call in a frame replaces it.
  void Fire(const engine::Vec3& dir);
  bool ShouldFire() const { return shouldFire_; }

  void LateUpdate() override;

 private:
  bool isDead_ = false;
  bool shouldFire_ = false;
  engine::Vec3 bulletDir_{0};
};

}  // namespace patroller

#pragma once
// The gunship's projectiles: a flying shot, an instant laser ray and a piercing slug.
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Collider;
}

namespace patroller {

class AudioData;
class FXUtils;

// A shot flies straight along its forward direction from its first frame until it
// touches something; then it breaks building pieces, kills the soldiers and damages one
// vehicle or missile around the contact point, and removes itself.
class Bullet : public engine::Component {
 public:
  int damage = 0;
  float speed = 0;  // metres per second
  float breakRadius = 0;  // metres around the hit point
  float breakChance = 1;  // per building piece; <= 0 breaks nothing and punches no hole
  float killRadius = 0;  // metres; soldiers inside die, the first vehicle inside is damaged
  engine::Ref<FXUtils> fx;  // trail, left behind to fade
  engine::Prefab hitPrefab;
  AudioData* audioFire = nullptr;
  AudioData* audioHit = nullptr;

  // Shots that leave the battlefield are removed quietly (no sound, no impact effect).
  static constexpr float kFloorY = -50;
  static constexpr float kMaxDistance = 500;
  static bool IsOutsideBattlefield(const engine::Vec3& p);

  virtual void OnHit(const engine::Vec3& hitPos);
  void ProcessDestruction(const engine::Vec3& hitPos);
  void Destroy(const engine::Vec3& hitPos);
  bool IsDestroyed() const { return destroyed_; }

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 protected:
  // Ends the shot without an impact: the trail is handed off, the object removed.
  void Remove();
  bool destroyed_ = false;
};

// An instant ray: resolves in its start step, needs no contact.
class BulletLaser : public Bullet {
 public:
  void Start() override;
  void OnCollisionEnter(const engine::Collision&) override {}
};

// A slug that pierces everything but the ground, with one destruction pass per interval.
// It finds what it passes through by sweeping its sphere along the path it flew each
// frame; its own colliders leave the physics world at its start, so that the solver can
// neither stop nor turn it.
class BulletRailgun : public Bullet {
 public:
  float destructionInterval = 0.1f;
  engine::Prefab hitMedPrefab;

  void Start() override;
  void OnHit(const engine::Vec3& hitPos) override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision&) override {}
  float DestructionTimer() const { return destructionTimer_; }

 private:
  void Pass(const engine::Vec3& hitPos);
  void Sweep(float dt);
  float destructionTimer_ = 0;
  float radius_ = 0;
  engine::Vec3 swept_{0};  // where the last sweep ended
};

}  // namespace patroller

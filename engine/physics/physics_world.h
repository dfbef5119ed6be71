#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {

class Collider;
class Rigidbody;
namespace physics_detail {
struct Body;
struct WorldImpl;
}  // namespace physics_detail

// Owns the Bullet world. Each fixed step: build queued bodies, push moved transforms,
// one Bullet step of exactly dt, pull dynamic poses, then deliver new contacts and
// trigger entries.
class PhysicsWorld final : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  static PhysicsWorld* Current();  // of the current runtime, or null

  void OnFixedStep(float dt) override;
  // While a whole scene is torn down nothing is left to wake: skip the neighbour search
  // that each removal does otherwise (thousands of bodies made it quadratic).
  void OnSceneUnloading(Scene&) override { bulkTeardown_ = true; }
  void OnSceneLoaded(Scene&) override { bulkTeardown_ = false; }
  void OnShutdown() override { bulkTeardown_ = true; }

  // Builds the bodies queued since the last step (queries call it too).
  void Sync();

  size_t BodyCount() const;
  size_t PairCount() const;  // broadphase pairs: what the step has to look at
  Vec3 gravity() const;
  void SetGravity(const Vec3& g);

  // Engine-internal (components and queries).
  void Queue(Collider& c);
  void Queue(Rigidbody& rb);
  void Remove(Collider& c);
  void Remove(Rigidbody& rb);
  void UpdateFilter(Collider& c);
  void UpdateFilter(Rigidbody& rb);
  physics_detail::WorldImpl& impl() { return *impl_; }

  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, bool triggers,
               std::vector<RaycastHit>* all, RaycastHit* closest);
  std::vector<RaycastHit> SphereCastAll(const Vec3& origin, float radius, const Vec3& dir, float maxDistance,
                                        uint32_t mask, bool triggers);
  std::vector<Collider*> OverlapSphere(const Vec3& centre, float radius, uint32_t mask, bool triggers);
  std::vector<DebugShape> DebugShapes();

 private:
  friend class Rigidbody;
  // A body's properties, pushed when its setters change them.
  void ApplyRigidbody(Rigidbody& rb);
  void SetIsKinematic(Rigidbody& rb, bool on);
  bool bulkTeardown_ = false;
  void Build(Rigidbody& rb);
  void Build(Collider& c);
  void DestroyBody(physics_detail::Body* b);
  void CollectContacts();  // new touching pairs into impl's events
  void Deliver();
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

PhysicsWorld& InstallPhysics(Runtime& rt);

}  // namespace engine

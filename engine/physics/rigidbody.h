#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}

// A body driven by the physics world (or, when kinematic, by its transform). Its pose is
// written back to the transform after each fixed step; setting the transform teleports it.
// The centre of mass is the object's origin.
class Rigidbody final : public Component {
 public:
  float mass = 1;
  float drag = 0;            // per second, as a fraction of the velocity
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  bool IsKinematic() const { return isKinematic; }
  // A kinematic piece switched to dynamic falls and tumbles from where it stands.
  void SetIsKinematic(bool on);
  void SetMass(float m);
  void SetUseGravity(bool on);
  void SetDrag(float d);
  void SetAngularDrag(float d);
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  void SetConstraints(RigidbodyConstraints c);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  Vec3 position() const;  // the body's pose in the physics world
  Quat rotation() const;

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // What is implemented: d = distance from `centre` to the body's position. At d >= radius
  // nothing happens (radius <= 0: no falloff). Otherwise the magnitude is
  // force * (1 - d / radius), directed from the centre shifted down by `upwardsModifier`
  // towards the body's position (straight up if they coincide), and applied at the body's
  // position (no torque) in `mode` - an impulse unless told otherwise.
  void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Impulse);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnLayerChanged() override;
  void OnHierarchyChanged() override;
  ~Rigidbody() override;

 private:
  friend class PhysicsWorld;
  friend class Joint;
  void Apply();  // pushes the fields to the body
  physics_detail::BodyLink link_;
  // Kept while there is no body (before the first step, or across a rebuild). A copy
  // starts at rest.
  struct Pending {
    Vec3 velocity{0};
    Vec3 angularVelocity{0};
    Vec3 force{0};
    Vec3 torque{0};
    bool sleep = false;
    Pending() = default;
    Pending(const Pending&) {}
    Pending& operator=(const Pending&) { return *this; }
  } pending_;
};

}  // namespace engine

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
// The centre of mass is the middle of its colliders (volume-weighted); forces without a
// point act there.
// Its properties are set through their setters only (content too), which apply them to
// the body at once.
class Rigidbody final : public Component {
 public:
  bool IsKinematic() const { return isKinematic_; }
  // A kinematic piece switched to dynamic falls and tumbles from where it stands.
  void SetIsKinematic(bool on);
  float mass() const { return mass_; }
  void SetMass(float m);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  float drag() const { return drag_; }  // per second, as a fraction of the velocity
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  Vec3 position() const;  // the pose of its transform as the physics world has it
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
  void Apply();  // pushes the properties to the body
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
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

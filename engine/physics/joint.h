#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;

namespace engine {

class Rigidbody;

// Ties the Rigidbody on its object to `connectedBody` at `anchor` (in this object's local
// space) with a cone for swing and a limit for twist about `axis`, as a ragdoll's limbs
// hang together. Between two kinematic bodies it does nothing (and is not connected) until
// one is let go. The joint's frames are fixed in the fixed step after both bodies exist;
// the constraint is made then, or in the step after one side turns dynamic, and again
// whenever a body is rebuilt; the two bodies do not collide with each other.
class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0};
  Vec3 axis{1, 0, 0};  // twist axis, local space
  float swingLimit = 45;  // degrees either way
  float twistLimit = 30;  // degrees either way

  Joint() = default;
  Joint(const Joint& o);
  ~Joint() override;

  bool IsConnected() const { return constraint_ != nullptr; }

  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Physics-internal: the body this constraint held is going away.
  void Detached();

 private:
  void Connect();
  void Disconnect();
  btTypedConstraint* constraint_ = nullptr;  // owned
  // The frames on both bodies, fixed at the first connection so a rebuilt body is pulled
  // back into place rather than joined where it happens to be.
  bool configured_ = false;
  Vec3 frameOriginA_{0}, frameOriginB_{0};
  Quat frameRotA_{1, 0, 0, 0}, frameRotB_{1, 0, 0, 0};
  btDiscreteDynamicsWorld* world_ = nullptr;
  Ref<Rigidbody> self_;  // the body on this object, once found
};

// Familiar names for the same joint.
class CharacterJoint final : public Joint {};

namespace physics_detail {
// Removes every joint of the body from the world before the body goes.
void DetachJoints(btDiscreteDynamicsWorld& world, btRigidBody& body);
}  // namespace physics_detail

}  // namespace engine

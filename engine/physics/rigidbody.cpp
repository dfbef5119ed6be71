/*
 * Holds a body's settings and passes motion on to its Bullet body. The body exists only while
 * link_.body is set: until then velocities, forces and the wish to sleep collect in pending_, and
 * reads are answered from there or from the transform. Property setters store the value first and
 * then have the physics world apply the whole component. Enabling queues the component with the
 * world, disabling removes it, and a change of hierarchy does both in turn to a component that has
 * a body.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace {
// Null when there is no current world; the callers test for that, so properties can be set without
// one.
PhysicsWorld* World() { return PhysicsWorld::Current(); }
}  // namespace

void Rigidbody::Apply() {
  if (PhysicsWorld* w = World()) w->ApplyRigidbody(*this);
}

// Unlike the other setters, this one leaves isKinematic_ alone when there is a world, so the
// world's call still sees the old state beside the new value.
void Rigidbody::SetIsKinematic(bool on) {
  if (isKinematic_ == on) return;
  if (PhysicsWorld* w = World()) w->SetIsKinematic(*this, on);
  else isKinematic_ = on;
}
void Rigidbody::SetMass(float m) {
  mass_ = m;
  Apply();
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  Apply();
}
void Rigidbody::SetDrag(float d) {
  drag_ = d;
  Apply();
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = d;
  Apply();
}
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  collisionDetectionMode_ = m;
  Apply();
}
void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints_ = c;
  Apply();
}

Vec3 Rigidbody::velocity() const {
  if (Body* b = link_.body) return ToVec(b->rigid->getLinearVelocity());
  return pending_.velocity;
}

// On a kinematic body the value goes to pending_ only, and velocity() goes on reading the body.
void Rigidbody::SetVelocity(const Vec3& v) {
  pending_.velocity = v;
  if (Body* b = link_.body; b && !isKinematic_) {
    // With a linear factor of (1, 0, 1), a velocity of (1, 2, 0) becomes (1, 0, 0).
    b->rigid->setLinearVelocity(ToBt(v) * b->rigid->getLinearFactor());  // frozen axes stay frozen
    // Setting zero does not wake the body, so stopping one that sleeps leaves it asleep.
    if (v != Vec3(0)) WakeByCode(*b);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (Body* b = link_.body) return ToVec(b->rigid->getAngularVelocity());
  return pending_.angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  pending_.angularVelocity = w;
  if (Body* b = link_.body; b && !isKinematic_) {
    b->rigid->setAngularVelocity(ToBt(w) * b->rigid->getAngularFactor());
    if (w != Vec3(0)) WakeByCode(*b);
  }
}

Vec3 Rigidbody::position() const {
  // Bullet's transform sits at the centre of mass, so it is converted back to the object's origin;
  // the rotation below needs no such step. A stale body's pose is passed over in favour of the
  // transform.
  if (Body* b = link_.body; b && !b->stale) return ToVec(TransformOrigin(*b, b->rigid->getWorldTransform()));
  return transform().position();
}

Quat Rigidbody::rotation() const {
  if (Body* b = link_.body; b && !b->stale) return ToQuat(b->rigid->getWorldTransform().getRotation());
  return transform().rotation();
}

bool Rigidbody::IsSleeping() const {
  if (isKinematic_) return false;  // resting kinematic bodies are parked, not asleep
  Body* b = link_.body;
  // A body that is only about to sleep (WANTS_DEACTIVATION) still counts as awake.
  return b ? b->rigid->getActivationState() == ISLAND_SLEEPING : pending_.sleep;
}

void Rigidbody::WakeUp() {
  pending_.sleep = false;
  if (Body* b = link_.body; b && !isKinematic_) WakeByCode(*b);
}

void Rigidbody::Sleep() {
  if (isKinematic_) return;
  Body* b = link_.body;
  if (!b) {
    pending_.sleep = true;
    return;
  }
  // Cleared so that the body does not take up its old motion when something wakes it.
  b->rigid->setLinearVelocity(btVector3(0, 0, 0));
  b->rigid->setAngularVelocity(btVector3(0, 0, 0));
  b->rigid->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  if (isKinematic_) return;
  // The floor keeps the division for an impulse finite when the mass is zero.
  float m = std::max(mass_, 1e-4f);
  Body* b = link_.body;
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      // Bullet divides by the mass, so an acceleration is multiplied by it first: 4 on mass 2 goes
      // in as a force of 8.
      Vec3 f = mode == ForceMode::Force ? force : force * m;
      if (b) {
        b->rigid->applyCentralForce(ToBt(f));
        WakeByCode(*b);
      } else {
        pending_.force += f;
      }
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // Kept as a change of velocity, which pending_ can add up without a body: an impulse of 4 on
      // mass 2 gives 2, and a live body gets it back as 2 * 2 = 4.
      Vec3 dv = mode == ForceMode::Impulse ? force / m : force;
      if (b) {
        // Through the linear factor, so that frozen axes stay frozen.
        b->rigid->applyCentralImpulse(ToBt(dv * m));
        WakeByCode(*b);
      } else {
        pending_.velocity += dv;
      }
      break;
    }
  }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (isKinematic_) return;
  Body* b = link_.body;
  if (!b) {
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) pending_.torque += torque;
    else pending_.angularVelocity += torque / (mode == ForceMode::Impulse ? std::max(mass_, 1e-4f) : 1.f);
    return;
  }
  btRigidBody& r = *b->rigid;
  switch (mode) {
    case ForceMode::Force: r.applyTorque(ToBt(torque)); break;
    // The solver multiplies torque by the inverse inertia, so multiplying by the inertia here
    // makes `torque` the angular acceleration itself.
    case ForceMode::Acceleration: r.applyTorque(r.getInvInertiaTensorWorld().inverse() * ToBt(torque)); break;
    case ForceMode::Impulse: r.applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + ToBt(torque)); break;
  }
  WakeByCode(*b);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  Vec3 p = position();
  float d = glm::length(p - centre);
  float scale = 1;
  if (radius > 0) {
    if (d >= radius) return;
    scale = 1 - d / radius;
  }
  // The shift changes the direction only, as `d` was measured from the real centre. For a body at
  // (2, 0, 0), a centre at the origin, radius 4 and a modifier of 2, the push points along (2, 2,
  // 0) at half the force.
  Vec3 dir = math::Normalized(p - (centre - Vec3(0, upwardsModifier, 0)));
  if (dir == Vec3(0)) dir = math::Up();
  AddForce(dir * (force * scale), mode);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = World()) {
    // Colliders below that stood alone join this body.
    for (Collider* c : GetComponentsInChildren<Collider>())
      if (c->attachedRigidbody() == this) {
        // Taken out before being queued, since a collider may already be in the world on its own.
        // Those attached to another Rigidbody further down are left alone.
        w->Remove(*c);
        w->Queue(*c);
      }
    w->Queue(*this);
  }
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = World()) w->Remove(*this);
}

void Rigidbody::OnDestroy() { OnDisable(); }

void Rigidbody::OnLayerChanged() {
  if (PhysicsWorld* w = World()) w->UpdateFilter(*this);
}

void Rigidbody::OnHierarchyChanged() {
  // Without a body there is nothing built from the old hierarchy to replace.
  if (PhysicsWorld* w = World(); w && link_.body) {
    w->Remove(*this);
    w->Queue(*this);
  }
}

Rigidbody::~Rigidbody() {
  // The body points back at its component, so it must not outlive it.
  if (link_.body)
    if (PhysicsWorld* w = World()) w->Remove(*this);
}

}  // namespace engine

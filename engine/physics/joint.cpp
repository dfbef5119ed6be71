#include "engine/physics/joint.h"

#include "engine/core/game_object.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Joint::Joint(const Joint& o)
    : Component(o),
      connectedBody(o.connectedBody),
      anchor(o.anchor),
      axis(o.axis),
      swingLimit(o.swingLimit),
      twistLimit(o.twistLimit) {}

Joint::~Joint() { Disconnect(); }

void Joint::FixedUpdate() {
  if (!constraint_) {
    Connect();
    return;
  }
  // Both sides animated again: the solver has nothing to hold.
  const btRigidBody& a = constraint_->getRigidBodyA();
  const btRigidBody& b = constraint_->getRigidBodyB();
  if (a.isStaticOrKinematicObject() && b.isStaticOrKinematicObject()) Disconnect();
}

void Joint::OnDisable() { Disconnect(); }
void Joint::OnDestroy() { Disconnect(); }

void Joint::Detached() {
  // Bullet has already dropped it from the world.
  delete constraint_;
  constraint_ = nullptr;
  world_ = nullptr;
}

void Joint::Disconnect() {
  if (constraint_ && world_ && PhysicsWorld::Current()) world_->removeConstraint(constraint_);
  delete constraint_;
  constraint_ = nullptr;
  world_ = nullptr;
}

void Joint::Connect() {
  Rigidbody* a = self_.Get();
  if (!a) {
    a = GetComponent<Rigidbody>();
    self_ = a;
  }
  Rigidbody* b = connectedBody.Get();
  if (!a || !b || a == b) return;
  // A living figure's joints wait here every step: keep that cheap.
  if (configured_ && a->IsKinematic() && b->IsKinematic()) return;
  PhysicsWorld* pw = PhysicsWorld::Current();
  if (!pw) return;
  btRigidBody* ra = a->link_.body ? a->link_.body->rigid : nullptr;
  btRigidBody* rb = b->link_.body ? b->link_.body->rigid : nullptr;
  if (!ra || !rb) return;  // built at the next step

  using physics_detail::ToBt;
  if (!configured_) {
    // Frames from the anchor with the twist axis as X, in each body's own space.
    const Transform& ta = transform();
    const Transform& tb = b->transform();
    Vec3 worldAnchor = ta.TransformPoint(anchor);
    Vec3 worldAxis = math::Normalized(ta.TransformDirection(axis));
    if (glm::length(worldAxis) < 0.5f) worldAxis = ta.right();
    Quat axisRot = glm::rotation(Vec3(1, 0, 0), worldAxis);
    Quat invA = glm::inverse(ta.rotation()), invB = glm::inverse(tb.rotation());
    frameOriginA_ = invA * (worldAnchor - ta.position());
    frameOriginB_ = invB * (worldAnchor - tb.position());
    frameRotA_ = glm::normalize(invA * axisRot);
    frameRotB_ = glm::normalize(invB * axisRot);
    configured_ = true;
  }
  // Two animated bodies cost the solver a constraint per step and move as posed anyway;
  // the frames above are fixed now, so connecting when one is let go holds the same pose.
  if (ra->isStaticOrKinematicObject() && rb->isStaticOrKinematicObject()) return;
  // An animated side may have skipped its moves: the joint holds on to where it is now.
  for (Rigidbody* r : {a, b}) {
    const Transform& t = r->transform();
    physics_detail::Unstale(*r->link_.body, btTransform(ToBt(t.rotation()), ToBt(t.position())));
  }
  btTransform fa, fb;
  // Bullet's frames are about each body's centre of mass, ours about its transform.
  fa.setOrigin(ToBt(frameOriginA_) - a->link_.body->centre);
  fa.setRotation(ToBt(frameRotA_));
  fb.setOrigin(ToBt(frameOriginB_) - b->link_.body->centre);
  fb.setRotation(ToBt(frameRotB_));
  auto* c = new btConeTwistConstraint(*ra, *rb, fa, fb);
  const float swing = swingLimit * math::kDeg2Rad, twist = twistLimit * math::kDeg2Rad;
  c->setLimit(swing, swing, twist);
  c->setUserConstraintPtr(this);
  world_ = pw->impl().world.get();
  world_->addConstraint(c, true);
  constraint_ = c;
  // The two were let go in the step before this one and may already share a pair: the
  // narrowphase skips a linked pair but leaves its manifold, whose stale points the solver
  // would push on for as long as the limbs stay close.
  btOverlappingPairCache* pairs = world_->getPairCache();
  btBroadphaseProxy* pa = ra->getBroadphaseHandle();
  btBroadphaseProxy* pb = rb->getBroadphaseHandle();
  if (pa && pb && pairs->findPair(pa, pb)) pairs->removeOverlappingPair(pa, pb, world_->getDispatcher());
}

namespace physics_detail {
void DetachJoints(btDiscreteDynamicsWorld& world, btRigidBody& body) {
  while (body.getNumConstraintRefs() > 0) {
    btTypedConstraint* c = body.getConstraintRef(0);
    world.removeConstraint(c);
    void* owner = c->getUserConstraintPtr();
    if (owner && owner != reinterpret_cast<void*>(-1)) static_cast<Joint*>(owner)->Detached();
  }
}
}  // namespace physics_detail

}  // namespace engine

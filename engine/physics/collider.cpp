/*
 * Keeps a collider's presence in the current physics world in step with its component. Enabling
 * queues it, disabling or destroying removes it, and changed settings go through Rebuild, which
 * does both. With no current world, these calls do nothing there.
 */
#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/physics/body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using namespace physics_detail;

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

void Collider::Rebuild() {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) return;
  // Removal also runs for an inactive collider, which then stays out until OnEnable queues it.
  w->Remove(*this);
  if (IsActiveAndEnabled()) w->Queue(*this);
}

void Collider::SetIsTrigger(bool on) {
  if (isTrigger == on) return;
  isTrigger = on;
  Rebuild();
}

void Collider::SetCenter(const Vec3& c) {
  center = c;
  Rebuild();
}

Bounds Collider::bounds() const {
  Bounds out;
  out.center = transform().position();
  const Body* b = link_.body;
  if (!b) return out;
  btVector3 lo, hi;
  const btTransform& x = b->object->getWorldTransform();
  // A compound's own box would take in the sibling shapes, so the child is measured alone, at body
  // transform times child transform.
  if (b->compound && link_.child >= 0) {
    auto* cs = static_cast<const btCompoundShape*>(b->shape.get());
    cs->getChildShape(link_.child)->getAabb(x * cs->getChildTransform(link_.child), lo, hi);
  } else {
    b->shape->getAabb(x, lo, hi);
  }
  // Corners at x = 1 and x = 4 give center 2.5 and extent 1.5.
  out.center = ToVec((lo + hi) * 0.5f);
  out.extents = ToVec((hi - lo) * 0.5f);
  return out;
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Queue(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(*this);
}

void Collider::OnDestroy() { OnDisable(); }

void Collider::OnLayerChanged() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->UpdateFilter(*this);
}

void Collider::OnHierarchyChanged() {
  // The nearest body above may be another one now.
  if (link_.body) Rebuild();
}

Collider::~Collider() {
  // Covers a collider destroyed while still linked to a body.
  if (link_.body)
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(*this);
}

}  // namespace engine

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/body.h"
#include "engine/physics/joint.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/solver_rows.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kFriction = 0.6f;
// Seconds a body stays below Bullet's sleeping speeds before it sleeps (Bullet's own is 2):
// the wrecks and the dead of a battle rest sooner, and the debris area takes them sooner.
constexpr float kSleepAfter = 1.f;
constexpr float kRollingFriction = 0.05f;
// The solver stops iterating once no row of a solve is off by more than the speed at
// which a body counts as stopped (Bullet compares the largest squared row error). Resting
// heaps and lying ragdolls converge in a few of Bullet's ten iterations; a blast gets all.
constexpr float kSolverResidual = StepWorld::kStillSpeed * StepWorld::kStillSpeed;

btTransform Pose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

Vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

float MaxOf(const Vec3& v) { return std::max({v.x, v.y, v.z}); }

// The collider's own frame in world space: its centre (scaled with the object) and rotation.
btTransform ColliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return Pose(t.TransformPoint(c.center), t.rotation());
}

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vec3& s, Body& b) {
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vec3 half = glm::max(glm::abs(box->size) * s * 0.5f, Vec3(1e-3f));
    auto shape = std::make_unique<btBoxShape>(ToBt(half));
    // The margin lies inside a box: keep it smaller than thin pieces.
    shape->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    return shape;
  }
  if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
    return std::make_unique<btSphereShape>(std::max(1e-3f, std::abs(sphere->radius) * MaxOf(s)));
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    int axis = std::clamp(cap->direction, 0, 2);
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float r = std::max(1e-3f, std::abs(cap->radius) * across);
    float cyl = std::max(0.f, std::abs(cap->height) * s[axis] - 2 * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
    return std::make_unique<btCapsuleShape>(r, cyl);
  }
  if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    size_t tris = mesh->triangles.size() / 3;
    if (tris == 0 || mesh->vertices.empty()) return nullptr;
    for (int i : mesh->triangles)
      if (i < 0 || static_cast<size_t>(i) >= mesh->vertices.size()) {
        log::Warn("MeshCollider on '{}': triangle index {} out of range; no body", c.gameObject().name, i);
        return nullptr;
      }
    b.meshVertices.clear();
    for (const Vec3& v : mesh->vertices) b.meshVertices.push_back(ToBt(v * s));
    b.meshIndices.assign(mesh->triangles.begin(), mesh->triangles.begin() + static_cast<long>(tris * 3));
    b.meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(tris), b.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(b.meshVertices.size()), b.meshVertices[0].m_floats, static_cast<int>(sizeof(btVector3)));
    return std::make_unique<btBvhTriangleMeshShape>(b.meshData.get(), true);
  }
  return nullptr;
}

bool ShapeIsMesh(const Collider& c) { return dynamic_cast<const MeshCollider*>(&c) != nullptr; }

bool HasTriggerListener(const GameObject& g) {
  for (const auto& c : g.components())
    if (c->hearsTriggers_) return true;
  return false;
}

// Whether anyone hears trigger events of this body (the receivers Deliver calls).
bool Listens(const Body& b) {
  if (b.rb && HasTriggerListener(b.rb->gameObject())) return true;
  for (const Collider* c : b.colliders) {
    if (HasTriggerListener(c->gameObject())) return true;
    if (Rigidbody* rb = c->attachedRigidbody(); rb && HasTriggerListener(rb->gameObject())) return true;
  }
  return false;
}

// Bullet leaves sleeping bodies where they are when what holds them up goes away or
// moves: wake every sleeper that touches `o` (resting pieces of a building must fall).
// Touching means contact points: a sleeper keeps those of the step it fell asleep in, and
// nothing rests on a body without them (a wide roof's box overlaps much it does not touch).
void WakeAround(btCollisionWorld& world, const btCollisionObject& o) {
  // A trigger holds nothing up; animated trigger bones move every step and would pay this.
  if (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return;
  btDispatcher& d = *world.getDispatcher();
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const btCollisionObject* other = m->getBody0() == &o   ? m->getBody1()
                                     : m->getBody1() == &o ? m->getBody0()
                                                           : nullptr;
    if (other && m->getNumContacts() > 0 && !other->isStaticOrKinematicObject() && !other->isActive())
      other->activate(true);
  }
}

// The same for a static collider that code moves (a walking figure's body, a door), found
// through the pair cache instead of two broadphase queries per move: static colliders and
// bodies keep their pairs there, awake or asleep. Each sleeper paired with a moved collider
// whose bounds meet the collider's bounds before the move (`before`) or after it wakes.
void WakeResting(btCollisionWorld& world, bool before) {
  const btVector3 pad(0.05f, 0.05f, 0.05f);
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphaseProxy* ends[2] = {pairs[i].m_pProxy0, pairs[i].m_pProxy1};
    for (int side = 0; side < 2; ++side) {
      const Body* mover = BodyOf(static_cast<const btCollisionObject*>(ends[side]->m_clientObject));
      auto* other = static_cast<btCollisionObject*>(ends[1 - side]->m_clientObject);
      if (!mover || !mover->sweeping || other->isStaticOrKinematicObject() || other->isActive()) continue;
      const btVector3& lo = before ? mover->sweptFromLo : ends[side]->m_aabbMin;
      const btVector3& hi = before ? mover->sweptFromHi : ends[side]->m_aabbMax;
      if (TestAabbAgainstAabb2(lo - pad, hi + pad, ends[1 - side]->m_aabbMin, ends[1 - side]->m_aabbMax))
        other->activate(true);
    }
  }
}

// Bullet's bounds refresh for an object it does not sweep ahead (anything but an awake
// simulated body), the same box without the call: animated bones take it every step.
void RefreshBounds(WorldImpl& w, btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= contact;
  hi += contact;
  // Bullet takes a huge moving box out of the simulation, and says so.
  if (!o.isStaticObject() && (hi - lo).length2() >= btScalar(1e12)) return w.world->updateSingleAabb(&o);
  w.broadphase->setAabb(o.getBroadphaseHandle(), lo, hi, w.dispatcher.get());
}

}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>()) {
  WorldImpl& w = *impl_;
  // Bullet writes its whole manifold pool up front (4096 by default, 3.6 MB); the busiest
  // battles keep under 1,000 manifolds, and any past the pool come from the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_customCollisionAlgorithmMaxElementSize = RestingBoxBox::AlgorithmSize();
  w.config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  w.dispatcher = std::make_unique<btCollisionDispatcher>(w.config.get());
  w.dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &w.boxBox);
  w.boxSphere.m_swapped = true;
  w.dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &w.sphereBox);
  w.dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &w.boxSphere);
  w.broadphase = std::make_unique<SplitBroadphase>(&PairFilter::TreeFor);
  w.solver = std::make_unique<FastRowSolver>();
  w.world = std::make_unique<StepWorld>(w.dispatcher.get(), w.broadphase.get(), w.solver.get(), w.config.get());
  w.world->setGravity(btVector3(0, -9.81f, 0));
  w.world->getPairCache()->setOverlapFilterCallback(&w.pairFilter);
  // Static bodies never move by themselves; we refresh their boxes when we move them.
  w.world->setForceUpdateAllAabbs(false);
  gDeactivationTime = kSleepAfter;  // Bullet's is one for every world
  w.world->getSolverInfo().m_leastSquaresResidualThreshold = kSolverResidual;
  // Bullet gathers islands into one solve until they hold 128 manifolds and joints, and a
  // solve iterates for as long as its hardest island needs: solved apart, a lying ragdoll
  // stops after a few iterations while the heap beside it still falls.
  w.world->getSolverInfo().m_minimumSolverBatchSize = 1;
}

PhysicsWorld::~PhysicsWorld() {
  while (!impl_->bodies.empty()) DestroyBody(impl_->bodies.back().get());
}

PhysicsWorld* PhysicsWorld::Current() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld& InstallPhysics(Runtime& rt) {
  if (PhysicsWorld* w = rt.GetSystem<PhysicsWorld>()) return *w;
  return *rt.AddSystem(std::make_unique<PhysicsWorld>());
}

size_t PhysicsWorld::BodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::PairCount() const {
  return static_cast<size_t>(impl_->world->getPairCache()->getNumOverlappingPairs());
}
Vec3 PhysicsWorld::gravity() const { return ToVec(impl_->world->getGravity()); }
void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->world->setGravity(ToBt(g));
  for (auto& b : impl_->bodies)
    if (b->rigid && !b->rigid->isStaticOrKinematicObject()) b->rigid->activate(true);
}

// --- Building and removing ----------------------------------------------------------------

void PhysicsWorld::Queue(Collider& c) {
  if (c.link_.queued) return;
  c.link_.queued = true;
  impl_->queue.emplace_back(&c);
}

void PhysicsWorld::Queue(Rigidbody& rb) {
  if (rb.link_.queued) return;
  rb.link_.queued = true;
  impl_->queue.emplace_back(&rb);
}

void PhysicsWorld::Sync() {
  WorldImpl& w = *impl_;
  if (w.listenerEpoch != Component::TriggerListenerEpoch()) {
    // Someone started listening: a body that now has a listener needs the pairs the
    // filter refused it, which only re-adding brings back.
    w.listenerEpoch = Component::TriggerListenerEpoch();
    for (auto& b : w.bodies) {
      bool now = Listens(*b);
      if (now == b->listens) continue;
      b->listens = now;
      if (!now) continue;
      int state = b->object->getActivationState();
      if (b->rigid) {
        w.world->removeRigidBody(b->rigid);
        w.world->addRigidBody(b->rigid, b->group, b->mask);
      } else {
        w.world->removeCollisionObject(b->object.get());
        w.world->addCollisionObject(b->object.get(), b->group, b->mask);
      }
      b->object->forceActivationState(state);
      if (b->object->isKinematicObject()) {
        // Awake for a while, or a parked pair would never be looked at.
        b->stillSteps = 0;
        b->object->forceActivationState(DISABLE_DEACTIVATION);
      }
    }
  }
  while (!w.queue.empty()) {
    std::vector<Ref<Component>> q;
    q.swap(w.queue);
    // Bodies first, so that their colliders join them instead of building alone.
    for (auto& ref : q)
      if (auto* rb = dynamic_cast<Rigidbody*>(ref.Get())) {
        rb->link_.queued = false;
        Build(*rb);
      }
    for (auto& ref : q)
      if (auto* c = dynamic_cast<Collider*>(ref.Get())) {
        c->link_.queued = false;
        Build(*c);
      }
  }
}

static bool Usable(const Component& c) {
  return c.IsActiveAndEnabled() && !c.gameObject().IsMarkedForDestroy() && !c.gameObject().IsDeferred();
}

void PhysicsWorld::Build(Collider& c) {
  if (c.link_.body || !Usable(c)) return;
  Rigidbody* rb = c.attachedRigidbody();
  if (rb && Usable(*rb) && !c.isTrigger && !ShapeIsMesh(c)) {
    // Joins the body's compound: rebuild the body with it.
    Build(*rb);
    return;
  }
  auto b = std::make_unique<Body>();
  b->kind = c.isTrigger ? Body::Kind::Trigger : Body::Kind::Static;
  b->follow = &c.transform();
  b->builtScale = c.transform().lossyScale();
  b->shape = MakeShape(c, AbsScale(c.transform()), *b);
  if (!b->shape) return;
  b->colliders.push_back(&c);
  b->object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *b->object;
  o.setCollisionShape(b->shape.get());
  o.setWorldTransform(ColliderPose(c));
  o.setInterpolationWorldTransform(o.getWorldTransform());
  o.setFriction(kFriction);
  o.setUserPointer(b.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A trigger carried by a body must see static colliders too, so it counts as moving.
  bool moving = rb && Usable(*rb);
  if (moving) {
    b->carrier = rb;
    ++impl_->carried[rb];
  }
  if (moving) flags = btCollisionObject::CF_KINEMATIC_OBJECT | (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  o.setCollisionFlags(flags);
  int layer = c.gameObject().layer();
  b->queryLayers = 1u << layer;
  b->group = static_cast<int>(1u << layer);
  b->mask = static_cast<int>(LayerMask::CollisionMask(layer));
  c.link_.body = b.get();
  c.link_.child = -1;
  c.transform().hasChanged = false;
  b->listens = Listens(*b);
  impl_->world->addCollisionObject(&o, b->group, b->mask);
  o.forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  if (!moving) b->stillSteps = 2;  // a static collider has nothing to do while it stays put
  b->index = impl_->bodies.size();
  impl_->bodies.push_back(std::move(b));
}

void PhysicsWorld::Build(Rigidbody& rb) {
  if (rb.link_.body) DestroyBody(rb.link_.body);
  if (!Usable(rb)) return;
  Transform& t = rb.transform();
  std::vector<Collider*> parts;
  for (Collider* c : rb.GetComponentsInChildren<Collider>())
    if (Usable(*c) && !c->isTrigger && !ShapeIsMesh(*c) && c->attachedRigidbody() == &rb) parts.push_back(c);
  for (Collider* c : parts)
    if (c->link_.body) DestroyBody(c->link_.body);  // it stood alone before this body existed

  auto b = std::make_unique<Body>();
  b->kind = Body::Kind::Rigid;
  b->rb = &rb;
  b->carrier = &rb;
  b->follow = &t;
  b->builtScale = t.lossyScale();
  b->figure = rb.gameObject().InstanceId();
  for (GameObject* up = rb.gameObject().parent(); up; up = up->parent()) {
    ++b->depth;
    if (up->GetComponent<Rigidbody>()) {
      b->nested = true;
      b->figure = up->InstanceId();
    }
  }
  btTransform pose = Pose(t.position(), t.rotation());
  uint32_t layers = 0;
  if (parts.size() == 1 && &parts[0]->gameObject() == &rb.gameObject() && parts[0]->center == Vec3(0)) {
    b->shape = MakeShape(*parts[0], AbsScale(t), *b);
  }
  if (b->shape) {
    b->colliders = parts;
  } else if (!parts.empty()) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    btTransform inv = pose.inverse();
    std::vector<btTransform> local;
    btVector3 sum(0, 0, 0);
    btScalar volume = 0;
    for (Collider* c : parts) {
      auto child = MakeShape(*c, AbsScale(c->transform()), *b);
      if (!child) continue;
      local.push_back(inv * ColliderPose(*c));
      // Weighted by the volume of its box: exact enough for where the mass sits.
      btVector3 lo, hi;
      child->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 size = hi - lo;
      btScalar v = std::max(size.x() * size.y() * size.z(), btScalar(1e-9f));
      sum += v * local.back().getOrigin();
      volume += v;
      b->parts.push_back(std::move(child));
      b->colliders.push_back(c);
    }
    // The mass sits amid the colliders: a limb whose origin is its joint must hang from it,
    // not float about it (with the mass at the pivot, gravity never turns it down to rest).
    if (volume > 0) b->centre = sum / volume;
    const btQuaternion turn = local.empty() ? btQuaternion::getIdentity() : local[0].getRotation();
    if (b->parts.size() == 1 && std::abs(turn.w()) > 1 - 1e-6f) {
      // One collider off the transform's origin, unturned (a limb about its joint): the
      // centre already puts the body frame on it, and a compound of one costs every pair
      // a child algorithm and every step a child box.
      b->shape = std::move(b->parts[0]);
      b->parts.clear();
    } else {
      for (size_t i = 0; i < local.size(); ++i) {
        local[i].setOrigin(local[i].getOrigin() - b->centre);
        compound->addChildShape(local[i], b->parts[i].get());
      }
      b->compound = true;
      b->shape = std::move(compound);
    }
  }
  bool hollow = b->colliders.empty();
  if (hollow) b->shape = std::make_unique<btSphereShape>(0.01f);  // moves, touches nothing
  for (size_t i = 0; i < b->colliders.size(); ++i) {
    b->colliders[i]->link_.body = b.get();
    b->colliders[i]->link_.child = b->compound ? static_cast<int>(i) : -1;
    layers |= 1u << b->colliders[i]->gameObject().layer();
  }

  float mass = rb.isKinematic_ ? 0.f : std::max(rb.mass_, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (mass > 0) b->shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->shape.get(), inertia);
  info.m_friction = kFriction;
  info.m_startWorldTransform = BodyPose(*b, pose);
  // A point contact does not slow a turning ball or capsule: without a little rolling and
  // spinning resistance a ragdoll's head turns on its neck for ever.
  auto round = [](const btCollisionShape* s) {
    return s->getShapeType() == SPHERE_SHAPE_PROXYTYPE || s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
  };
  bool rolls = round(b->shape.get());
  for (auto& part : b->parts) rolls = rolls || round(part.get());
  if (rolls) info.m_rollingFriction = info.m_spinningFriction = kRollingFriction;
  auto body = std::make_unique<btRigidBody>(info);
  b->rigid = body.get();
  body->setUserPointer(b.get());
  // A ball's spin does not tip it (its inertia is the same about every axis): Bullet's
  // gyroscopic term for a shot is work that changes nothing.
  if (b->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  if (rb.isKinematic_) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->forceActivationState(DISABLE_DEACTIVATION);
  }
  if (hollow) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  int layer = rb.gameObject().layer();
  b->queryLayers = layers;
  b->group = hollow ? 0 : static_cast<int>(1u << layer);
  b->mask = hollow ? 0 : static_cast<int>(LayerMask::CollisionMask(layer));
  b->object = std::move(body);
  b->simulated = !rb.isKinematic_;
  b->listens = Listens(*b);
  rb.link_.body = b.get();
  t.hasChanged = false;
  Body* raw = b.get();
  b->index = impl_->bodies.size();
  impl_->SetSimulated(b->index, b->simulated);
  impl_->bodies.push_back(std::move(b));
  ApplyRigidbody(rb);  // before adding: gravity flags are read on add
  impl_->world->addRigidBody(raw->rigid, raw->group, raw->mask);
  if (!rb.isKinematic_) {
    raw->rigid->setLinearVelocity(ToBt(rb.pending_.velocity) * raw->rigid->getLinearFactor());
    raw->rigid->setAngularVelocity(ToBt(rb.pending_.angularVelocity) * raw->rigid->getAngularFactor());
    if (rb.pending_.force != Vec3(0)) raw->rigid->applyCentralForce(ToBt(rb.pending_.force));
    if (rb.pending_.torque != Vec3(0)) raw->rigid->applyTorque(ToBt(rb.pending_.torque));
    if (rb.pending_.sleep) raw->rigid->setActivationState(ISLAND_SLEEPING);
  }
  rb.pending_.force = rb.pending_.torque = Vec3(0);
  rb.pending_.sleep = false;
}

void PhysicsWorld::DestroyBody(Body* b) {
  WorldImpl& w = *impl_;
  if (!bulkTeardown_) WakeAround(*w.world, *b->object);
  if (b->kind != Body::Kind::Rigid && b->carrier) {
    auto it = w.carried.find(b->carrier);
    if (it != w.carried.end() && --it->second <= 0) w.carried.erase(it);
  }
  if (b->sweeping) std::erase(w.sweeping, b);
  if (b->rigid) {
    if (b->rb) {
      if (!b->rigid->isStaticOrKinematicObject()) {
        b->rb->pending_.velocity = ToVec(b->rigid->getLinearVelocity());
        b->rb->pending_.angularVelocity = ToVec(b->rigid->getAngularVelocity());
      }
      b->rb->link_.body = nullptr;
    }
    DetachJoints(*w.world, *b->rigid);  // joints rebuild themselves once the body is back
    w.world->removeRigidBody(b->rigid);
  } else {
    w.world->removeCollisionObject(b->object.get());
  }
  for (Collider* c : b->colliders) {
    c->link_.body = nullptr;
    c->link_.child = -1;
  }
  size_t i = b->index;
  size_t last = w.bodies.size() - 1;
  if (i != last) {
    std::swap(w.bodies[i], w.bodies.back());
    w.bodies[i]->index = i;
    w.SetSimulated(i, w.IsSimulated(last));
  }
  w.SetSimulated(last, false);
  w.bodies.pop_back();  // frees b
}

void PhysicsWorld::Remove(Collider& c) {
  Body* b = c.link_.body;
  if (!b) return;
  Rigidbody* rb = b->kind == Body::Kind::Rigid ? b->rb : nullptr;
  DestroyBody(b);
  if (rb && Usable(*rb)) Queue(*rb);  // the rest of the compound carries on
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  std::vector<Collider*> parts;
  if (Body* b = rb.link_.body) {
    parts = b->colliders;
    DestroyBody(b);
  }
  // The triggers and meshes it carried too: no body may keep a pointer to it.
  for (size_t i = impl_->bodies.size(); impl_->carried.count(&rb) && i-- > 0;) {
    Body* b = impl_->bodies[i].get();
    if (b->carrier != &rb) continue;
    parts.push_back(b->colliders[0]);
    DestroyBody(b);  // swaps in a body already looked at
  }
  // Left without a body, its colliders stand alone (if they stay).
  for (Collider* c : parts) Queue(*c);
}

void PhysicsWorld::UpdateFilter(Collider& c) {
  Body* b = c.link_.body;
  if (!b) return;
  if (b->kind == Body::Kind::Rigid) {
    uint32_t layers = 0;
    for (Collider* p : b->colliders) layers |= 1u << p->gameObject().layer();
    b->queryLayers = layers;
    return;
  }
  int layer = c.gameObject().layer();
  b->queryLayers = 1u << layer;
  b->group = static_cast<int>(1u << layer);
  b->mask = static_cast<int>(LayerMask::CollisionMask(layer));
  // Re-adding drops the pairs made under the old filter.
  WakeAround(*impl_->world, *b->object);
  int state = b->object->getActivationState();
  impl_->world->removeCollisionObject(b->object.get());
  impl_->world->addCollisionObject(b->object.get(), b->group, b->mask);
  b->object->forceActivationState(state);
}

void PhysicsWorld::UpdateFilter(Rigidbody& rb) {
  Body* b = rb.link_.body;
  if (!b || b->group == 0) return;
  int layer = rb.gameObject().layer();
  b->group = static_cast<int>(1u << layer);
  b->mask = static_cast<int>(LayerMask::CollisionMask(layer));
  WakeAround(*impl_->world, *b->rigid);
  impl_->world->removeRigidBody(b->rigid);
  impl_->world->addRigidBody(b->rigid, b->group, b->mask);
  if (!b->rigid->isStaticOrKinematicObject()) b->rigid->activate(true);
}

void PhysicsWorld::ApplyRigidbody(Rigidbody& rb) {
  Body* b = rb.link_.body;
  if (!b) return;
  btRigidBody& r = *b->rigid;
  bool dynamic = !rb.isKinematic_;
  if (dynamic) {
    float mass = std::max(rb.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    b->shape->calculateLocalInertia(mass, inertia);
    r.setMassProps(mass, inertia);
    r.updateInertiaTensor();
  }
  if (rb.useGravity_ && dynamic) {
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(impl_->world->getGravity());
  } else {
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(btVector3(0, 0, 0));
  }
  // Drag as a fraction of the velocity per second, per fixed step: v *= 1 - dt * drag.
  float dt = std::max(Time::fixedDeltaTime, 1e-4f);
  auto damping = [dt](float drag) {
    float keep = std::clamp(1.f - dt * std::max(drag, 0.f), 0.f, 1.f);
    return std::clamp(1.f - std::pow(keep, 1.f / dt), 0.f, 1.f);
  };
  r.setDamping(damping(rb.drag_), damping(rb.angularDrag_));
  int k = static_cast<int>(rb.constraints_);
  r.setLinearFactor(btVector3((k & 2) ? 0.f : 1.f, (k & 4) ? 0.f : 1.f, (k & 8) ? 0.f : 1.f));
  r.setAngularFactor(btVector3((k & 16) ? 0.f : 1.f, (k & 32) ? 0.f : 1.f, (k & 64) ? 0.f : 1.f));
  if (rb.collisionDetectionMode_ != CollisionDetectionMode::Discrete && !b->colliders.empty()) {
    btVector3 lo, hi;
    b->shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    float smallest = std::min({half.x(), half.y(), half.z()});
    // Sweep when a step moves the body further than its own thickness.
    r.setCcdMotionThreshold(smallest);
    r.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    r.setCcdMotionThreshold(0);
    r.setCcdSweptSphereRadius(0);
  }
  if (dynamic) r.activate(true);
}

void PhysicsWorld::SetIsKinematic(Rigidbody& rb, bool on) {
  rb.isKinematic_ = on;
  Body* b = rb.link_.body;
  if (!b) return;
  btRigidBody& r = *b->rigid;
  // Bullet only lets a body change kind while it is out of the world.
  impl_->world->removeRigidBody(&r);
  Unstale(*b, Pose(rb.transform().position(), rb.transform().rotation()));
  b->simulated = !on;
  impl_->SetSimulated(b->index, !on);
  if (on) {
    r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    r.setMassProps(0, btVector3(0, 0, 0));
    r.setLinearVelocity(btVector3(0, 0, 0));
    r.setAngularVelocity(btVector3(0, 0, 0));
    r.forceActivationState(DISABLE_DEACTIVATION);
    b->stillSteps = 0;
  } else {
    r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    float mass = std::max(rb.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    b->shape->calculateLocalInertia(mass, inertia);
    r.setMassProps(mass, inertia);
    r.updateInertiaTensor();
    r.forceActivationState(ACTIVE_TAG);
    r.setDeactivationTime(0);
    b->stillSteps = 0;  // the step reads a simulated body's velocity every time
  }
  ApplyRigidbody(rb);
  impl_->world->addRigidBody(&r, b->group, b->mask);
}

// --- The step ------------------------------------------------------------------------------

void PhysicsWorld::OnFixedStep(float dt) {
  bulkTeardown_ = false;
  WorldImpl& w = *impl_;
  Sync();
  // Push: objects moved by code since the last step. Flags are cleared after every body
  // has read them: a trigger and a body can follow the same transform.
  std::vector<Ref<Component>> rescaled;
  std::vector<Transform*>& moved = w.movedTransforms;
  moved.clear();
  for (auto& b : w.bodies) {
    const bool wasMoved = b->follow->hasChanged;
    if (!wasMoved && b->stillSteps >= 2) continue;  // without touching Bullet's object
    if (wasMoved && b->stale) {
      // Still skipping its moves: it stays so until a joint or a switch to simulated gives
      // Bullet its pose (Unstale), and Bullet's object is left alone (thousands of bones).
      assert(SkipsMoves(*b) && b->object->getActivationState() == ISLAND_SLEEPING && b->stillSteps >= 2);
      moved.push_back(b->follow);
      continue;
    }
    btCollisionObject& o = *b->object;
    if (wasMoved && SkipsMoves(*b)) {
      moved.push_back(b->follow);
      b->stale = true;
      if (o.getActivationState() != ISLAND_SLEEPING) o.forceActivationState(ISLAND_SLEEPING);
      b->stillSteps = 2;
      continue;
    }
    if (!wasMoved) {
      if (b->rigid && !o.isStaticOrKinematicObject()) {
        b->preStepVelocity = b->rigid->getLinearVelocity();
      } else if (o.isKinematicObject() && ++b->stillSteps == 2) {
        // Left alone for a whole step (so Bullet has seen its velocity drop to zero): an
        // active kinematic body costs bounds and velocity every step and keeps whatever
        // rests on it awake.
        o.forceActivationState(ISLAND_SLEEPING);
      }
      continue;
    }
    if (o.isKinematicObject()) {
      b->stillSteps = 0;
      if (o.getActivationState() != DISABLE_DEACTIVATION) o.forceActivationState(DISABLE_DEACTIVATION);
    }
    moved.push_back(b->follow);
    if (b->follow->lossyScale() != b->builtScale) {
      rescaled.emplace_back(b->rb ? static_cast<Component*>(b->rb) : b->colliders[0]);
      continue;
    }
    if (b->kind == Body::Kind::Rigid) {
      btTransform pose = BodyPose(*b, Pose(b->follow->position(), b->follow->rotation()));
      btRigidBody& r = *b->rigid;
      r.setWorldTransform(pose);
      b->stale = false;
      if (!r.isStaticOrKinematicObject()) {
        r.setInterpolationWorldTransform(pose);
        r.activate(true);  // the step refreshes its bounds
        b->preStepVelocity = r.getLinearVelocity();
      } else {
        RefreshBounds(w, r);
      }
    } else {
      // A trigger holds nothing up; animated trigger bones move every step and would pay this.
      if (o.hasContactResponse() && o.getBroadphaseHandle()) {
        if (!b->sweeping) w.sweeping.push_back(b.get());
        b->sweeping = true;
        b->sweptFromLo = o.getBroadphaseHandle()->m_aabbMin;
        b->sweptFromHi = o.getBroadphaseHandle()->m_aabbMax;
      }
      o.setWorldTransform(ColliderPose(*b->colliders[0]));
      RefreshBounds(w, o);
    }
  }
  for (Transform* t : moved) t->hasChanged = false;
  // Shapes carry the scale: rebuild those whose scale changed (outside the loop above,
  // since rebuilding reorders the bodies).
  for (auto& ref : rescaled) {
    if (auto* rb = dynamic_cast<Rigidbody*>(ref.Get())) {
      if (rb->link_.body) DestroyBody(rb->link_.body);
      Queue(*rb);
    } else if (auto* c = dynamic_cast<Collider*>(ref.Get())) {
      if (c->link_.body) DestroyBody(c->link_.body);
      Queue(*c);
    }
  }
  Sync();

  if (!w.sweeping.empty()) WakeResting(*w.world, true);  // what rested on them where they were
  if (dt > 0) w.world->stepSimulation(dt, 0, dt);
  if (!w.sweeping.empty()) {
    WakeResting(*w.world, false);  // what lies where they went, paired in this step
    for (Body* b : w.sweeping) b->sweeping = false;
    w.sweeping.clear();
  }

  // Pull: poses of the bodies that moved. A body below another one is written after it,
  // parents first, or its parent's move would carry it off.
  // In body order, as the push.
  std::vector<Body*>& nested = w.nested;
  nested.clear();
#ifndef NDEBUG
  for (auto& b : w.bodies) assert(b->simulated == w.IsSimulated(b->index));
#endif
  for (size_t word = 0; word < w.simulatedBits.size(); ++word) {
    for (uint64_t bits = w.simulatedBits[word]; bits; bits &= bits - 1) {
      Body* b = w.bodies[word * 64 + static_cast<size_t>(std::countr_zero(bits))].get();
      btRigidBody& r = *b->rigid;
      if (!r.isActive()) continue;
      if (b->nested) {
        nested.push_back(b);
        continue;
      }
      const btTransform& x = r.getWorldTransform();
      b->follow->SetPositionAndRotation(ToVec(TransformOrigin(*b, x)), ToQuat(x.getRotation()));
      b->follow->hasChanged = false;
    }
  }
  if (!nested.empty()) {
    std::stable_sort(nested.begin(), nested.end(), [](const Body* x, const Body* y) { return x->depth < y->depth; });
    for (Body* b : nested) {
      const btTransform& x = b->rigid->getWorldTransform();
      b->follow->SetPositionAndRotation(ToVec(TransformOrigin(*b, x)), ToQuat(x.getRotation()));
    }
    for (Body* b : nested) b->follow->hasChanged = false;
  }

  CollectContacts();
  Deliver();
}

}  // namespace engine

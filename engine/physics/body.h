#pragma once
// Private to engine/physics: the Bullet side of bodies.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/narrowphase.h"
#include "engine/physics/solver_rows.h"
#include "engine/physics/split_broadphase.h"

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct Body {
  enum class Kind { Static, Rigid, Trigger };
  // What each step's push reads of every body comes first: a battle has thousands of
  // bodies, most of them passed over, and this keeps that to one cache line each.
  Kind kind = Kind::Static;
  // Fixed steps since code last moved a kinematic body; at 2 or more, parked. A static
  // collider stays at 2 and a simulated body at 0: a step it is not moved in skips it
  // from 2 on.
  int stillSteps = 0;
  std::unique_ptr<btCollisionObject> object;  // a btRigidBody when Rigid
  btRigidBody* rigid = nullptr;
  Transform* follow = nullptr;  // the transform the body follows and writes
  // Raw pointers are safe: a collider or rigidbody removes its body before it goes.
  std::vector<Collider*> colliders;  // compound child i, or the single collider
  bool stale = false;  // a hollow animated body that Bullet has not been given its last moves
  // A static collider code moved this step, and its bounds before the move (below): what
  // rested on it there, or lies where it went, is woken.
  bool sweeping = false;
  bool simulated = false;  // a Rigid body the solver moves (not kinematic)
  bool nested = false;  // a Rigid body below another Rigidbody
  bool listens = false;  // some receiver of its colliders overrides OnTriggerEnter
  bool compound = false;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // a compound's children
  std::vector<btVector3> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  Rigidbody* rb = nullptr;  // owner of a Rigid body
  Rigidbody* carrier = nullptr;  // the Rigidbody whose colliders these are (never read through)
  Vec3 builtScale{1};
  // Where the body's centre of mass sits in its transform's frame (same rotation): the
  // middle of its colliders. Bullet's body frame is there, not at the transform's origin.
  btVector3 centre{0, 0, 0};
  uint32_t queryLayers = 0;  // layers of its colliders, for query filters
  int group = 0, mask = 0;
  size_t index = 0;
  int depth = 0;  // of `follow` in the hierarchy
  // Of a Rigid body: the object id of the top-most Rigidbody of its hierarchy (its own when
  // none is above it). Bodies of one figure (a ragdoll's limbs) share it.
  uint64_t figure = 0;
  btVector3 sweptFromLo{0, 0, 0}, sweptFromHi{0, 0, 0};
  float stillFor = 0;  // seconds a simulated body has all but stopped (see StepWorld)
  // The pose an awake simulated body has kept near for `restFor` seconds (see StepWorld);
  // none until `restPose`. Code that pushes the body forgets it.
  bool restPose = false;
  float restFor = 0;
  btVector3 restAt{0, 0, 0};
  btQuaternion restTurn{0, 0, 0, 1};
  btVector3 preStepVelocity{0, 0, 0};
  // Of a simulated body in the step numbered `predictedIn`: the pose and velocities its
  // predicted pose (Bullet's interpolation transform) was worked out from, and whether its
  // sweep ahead was clear. The same give the same pose and sweep after the solve.
  uint64_t predictedIn = 0;
  btTransform predictedFrom = btTransform::getIdentity();
  btVector3 predictedLinear{0, 0, 0}, predictedAngular{0, 0, 0};
  bool sweptClear = false;
  // Bullet's damping keeps (1 - damping)^dt of a velocity each step: kept with the step and
  // dampings it was worked out for (StepWorld), instead of two powers per body and step.
  btScalar keepLinear = 1, keepAngular = 1;
  btScalar keptDt = -1, keptLinearDamping = -1, keptAngularDamping = -1;

  Collider* ColliderAt(int child) const {
    if (colliders.empty()) return nullptr;
    if (!compound) return colliders[0];
    if (child < 0 || static_cast<size_t>(child) >= colliders.size()) return nullptr;
    return colliders[static_cast<size_t>(child)];
  }
};

// The body's frame in the world for a transform at (p, q), and back.
inline btTransform BodyPose(const Body& b, const btTransform& transformPose) {
  return btTransform(transformPose.getBasis(), transformPose.getOrigin() + transformPose.getBasis() * b.centre);
}
inline btVector3 TransformOrigin(const Body& b, const btTransform& bodyPose) {
  return bodyPose.getOrigin() - bodyPose.getBasis() * b.centre;
}

// A kinematic body without colliders of its own (a living figure's bone, whose colliders are
// triggers with bodies of their own) touches nothing and holds nothing up. While no joint
// needs it, its moves are only noted: Bullet would refresh its box and work out its
// velocity every step for nothing. Its pose is given when something needs it.
inline bool SkipsMoves(const Body& b) {
  return b.kind == Body::Kind::Rigid && b.colliders.empty() && b.rigid->isKinematicObject() &&
         b.rigid->getNumConstraintRefs() == 0;
}
// Gives Bullet the pose of a body whose moves were skipped.
inline void Unstale(Body& b, const btTransform& transformPose) {
  if (!b.stale) return;
  b.stale = false;
  b.rigid->setWorldTransform(BodyPose(b, transformPose));
  b.rigid->setInterpolationWorldTransform(b.rigid->getWorldTransform());
}

// Code pushed the body: it moves on from where it rested.
inline void WakeByCode(Body& b) {
  b.rigid->activate(true);
  b.restPose = false;
}

inline Body* BodyOf(const btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }

// A contact between two colliders, kept by our own ids for the "enter" diff.
using PairKey = std::pair<uint64_t, uint64_t>;

// A pair that touched in the last step, as CollectContacts finds it.
struct Touch {
  PairKey key;
  Collider* a;
  Collider* b;
  btPersistentManifold* m;
  bool trigger;
  bool fresh;  // some point at distance <= 0
};

// A set of pairs that maps each to an int, for a few hundred pairs a step: open addressing
// over a power-of-two table whose slots count as empty unless stamped with the current
// round, so emptying it costs nothing.
class PairTable {
 public:
  void Clear() {
    size_ = 0;
    if (++round_ == 0) {  // the stamps wrapped: make every slot empty for real
      for (Slot& s : slots_) s.round = 0;
      round_ = 1;
    }
  }
  // The value kept for `key`, or null.
  const int* Find(const PairKey& key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.round != round_) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // The value kept for `key`, set to `value` first when it was not there.
  int& Insert(const PairKey& key, int value) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.round != round_) {
        s = {key, value, round_};
        ++size_;
        return s.value;
      }
      if (s.key == key) return s.value;
    }
  }

 private:
  struct Slot {
    PairKey key{0, 0};
    int value = 0;
    unsigned round = 0;
  };
  size_t Home(const PairKey& k) const {
    // Ids are small and close together: mix both in, and take the product's high bits.
    const uint64_t h = (k.first ^ (k.second * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> shift_);
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const unsigned was = round_;
    slots_.assign(std::max<size_t>(256, old.size() * 2), Slot{});
    shift_ = 64 - std::countr_zero(slots_.size());
    round_ = 1;
    size_ = 0;
    for (const Slot& s : old)
      if (s.round == was) Insert(s.key, s.value);
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
  int shift_ = 64;
  unsigned round_ = 1;
};

struct PendingEvent {
  bool trigger = false;
  Ref<Collider> a, b;
  std::vector<ContactPoint> points;  // seen from a: on b's surface, normals from b towards a
  std::vector<Vec3> pointsOnA;
  Vec3 velocityA{0}, velocityB{0};
};

// Pairs of bodies that nothing simulates (static, kinematic) never collide: keep them out
// of the pair cache, so that a building of touching kinematic pieces costs nothing per
// step. A trigger pushes nothing, so a pair with one is kept only when one side has
// someone listening for its events: animated bone triggers touching each other, the
// ground, shots and ragdolls do not. Of those, two unsimulated bodies need a kinematic
// side, as before.
struct PairFilter final : btOverlapFilterCallback {
  static bool Hears(const Body* b) { return b && b->listens; }
  // The broadphase looks only for pairs this keeps. Fixed when the proxy is made (a body
  // that turns kinematic or starts listening is added again).
  static SplitBroadphase::Tree TreeFor(const btCollisionObject& o) {
    if (Hears(BodyOf(&o))) return SplitBroadphase::kListening;
    if (!o.isStaticOrKinematicObject()) return SplitBroadphase::kMoving;
    return o.hasContactResponse() ? SplitBroadphase::kStill : SplitBroadphase::kSensor;
  }
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // A body's own colliders (its compound and the triggers it carries) never meet.
    const Body* ba = BodyOf(a);
    const Body* bb = BodyOf(b);
    if (ba && bb && ba->carrier && ba->carrier == bb->carrier) return false;
    // Nor do the bodies of one figure: its joints hold its limbs together, whose boxes
    // overlap far more often than the limbs touch.
    if (ba && bb && ba->figure && ba->figure == bb->figure && (ba->nested || bb->nested)) return false;
    // Bodies a joint links (a ragdoll's neighbouring limbs) never touch.
    if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
    const bool simulated = !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
    if (a->hasContactResponse() && b->hasContactResponse()) return simulated;
    if (!Hears(ba) && !Hears(bb)) return false;
    return simulated || a->isKinematicObject() || b->isKinematicObject();
  }
};

// Bullet joins two bodies in one island as soon as their boxes overlap, so one piece that
// moves keeps every body near it awake (a fallen roof with the wreck lying by it). Only
// bodies with contact points between them pass force to each other: join just those.
// Joints are joined by the world after this, as before.
//
// A sleeper that its island wakes is only marked ready to sleep again, which was harmless
// while boxes kept it with whatever woke it; on its own it would fall asleep in the next
// step, in the air (a crate whose support went). It stays awake until it has rested for
// the sleep time itself.
class ContactIslands final : public btSimulationIslandManager {
 public:
  // Bullet numbers and tags every object of the world each step, though only simulated
  // ones take part in islands; a battle has hundreds of static and kinematic pieces. The
  // world keeps its simulated objects in their order in the world's array, and the others
  // get their island tag (-1) and companion (-2) once, as they join the world.
  explicit ContactIslands(const std::vector<btCollisionObject*>* simulated) : simulated_(simulated) {}
  void updateActivationState(btCollisionWorld*, btDispatcher* dispatcher) override {
    int index = 0;
    for (btCollisionObject* o : *simulated_) {
      o->setIslandTag(index++);
      if (o->getActivationState() == WANTS_DEACTIVATION && o->getDeactivationTime() < gDeactivationTime)
        o->setActivationState(ACTIVE_TAG);
      o->setCompanionId(-1);
      o->setHitFraction(1);
    }
    initUnionFind(index);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (m->getNumContacts() > 0 && a->mergesSimulationIslands() && b->mergesSimulationIslands())
        getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
    }
  }
  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* o : *simulated_) {
      o->setIslandTag(getUnionFind().find(index));
      // Bullet finds an island's bodies by their place in the world's array.
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    }
  }

 private:
  const std::vector<btCollisionObject*>* simulated_;
};

// Bullet refreshes the bounds of every active object each step. Ours that code moved had
// theirs refreshed when pushed, and kinematic and static ones move only then, so only
// bodies the solver moves are left to refresh.
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  // The sweeps below tell the split broadphase what they can hit.
  StepWorld(btDispatcher* dispatcher, SplitBroadphase* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // The world frees its island manager the way it made it.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(ContactIslands), 16)) ContactIslands(&simulated_);
  }
  // A body with continuous detection leaves contacts ahead of its hit that Bullet drops only
  // at the next step; one taken away before then must not leave them pointing at it.
  void removeRigidBody(btRigidBody* body) override {
    ForgetPredictedContacts(body);
    ForgetKinematic(body);
    Removing(body, [&] { btDiscreteDynamicsWorld::removeRigidBody(body); });
  }
  void addRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::addRigidBody(body);
    NoteKinematic(body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    NoteKinematic(body);
  }
  // Bullet adds a rigid body through this too.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    Joined(o);
  }
  // Bullet looks at every collision object of the world for awake kinematic bodies, whose
  // velocities it works out from their moves: those bodies are kept in a list of their own (a
  // body changes kind only out of the world).
  void saveKinematicState(btScalar dt) override {
    for (btRigidBody* r : kinematic_)
      if (r->getActivationState() != ISLAND_SLEEPING) r->saveKinematicState(dt);
  }
  void removeConstraint(btTypedConstraint* c) override {
    if (auto* s = dynamic_cast<FastRowSolver*>(getConstraintSolver())) s->Forget(c);
    btDiscreteDynamicsWorld::removeConstraint(c);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    ForgetPredictedContacts(o);
    if (btRigidBody* r = btRigidBody::upcast(o)) {
      removeRigidBody(r);  // as Bullet's own does
      return;
    }
    Removing(o, [&] { btDiscreteDynamicsWorld::removeCollisionObject(o); });
  }
  // The world's simulated objects, in the order of the world's array (tests compare them).
  const std::vector<btCollisionObject*>& simulated() const { return simulated_; }
  // Bullet's gravity and force loops visit every non-static body; kinematic ones take no
  // gravity, and no force is put on them: what one had as it turned kinematic is cleared at
  // the end of its first step, as Bullet's loop would.
  void applyGravity() override {
    for (btCollisionObject* o : simulated_)
      if (btRigidBody* r = btRigidBody::upcast(o); r && r->isActive()) r->applyGravity();
  }
  void clearForces() override {
    for (btCollisionObject* o : simulated_)
      if (btRigidBody* r = btRigidBody::upcast(o)) r->clearForces();
    for (btRigidBody* r : joinedStill_) {
      r->clearForces();
      // A body that was kinematic for a step finds its rest pose again once simulated.
      if (Body* b = BodyOf(r)) b->restPose = false;
    }
    joinedStill_.clear();
  }
  // A fast body's sweeps look for what it can hit: solid bodies of the layers its mask
  // takes, never a trigger. Bullet sweeps the bodies one by one in their order; runs of
  // bodies with one mask are handed to it in that order, each run with what it can hit.
  //
  // The motion of a step is Bullet's, worked out once: a body's predicted pose is reused by
  // its sweep ahead and, when the solve left its velocity alone (a shot in flight), by the
  // move itself; sleeping bodies are not predicted (Bullet predicts them still); a body that
  // does not turn keeps its rotation as it is instead of a round trip through a quaternion.
  void predictUnconstraintMotion(btScalar dt) override;
  void createPredictiveContacts(btScalar dt) override;
  void integrateTransforms(btScalar dt) override;
  // No body here has a motion state to be told its pose: the world writes poses back itself.
  void synchronizeMotionStates() override {}
  // Bullet puts a body to sleep after a second below its sleeping speeds (0.8 m/s, 1 rad/s),
  // which a slow slide or tip needs. A body that has all but stopped (a limb or a piece lying
  // on the ground) has nothing left to do in that second: it may sleep after a quarter. Under
  // gravity nothing in the air stays that slow for a whole step, let alone a quarter second.
  static constexpr float kStillSpeed = 0.05f, kStillSpin = 0.2f, kStillFor = 0.25f;
  // The solver can also keep a body shaking in place for good (a limb caught at its joint's
  // limit, a piece wedged in a heap), above every sleeping speed but going nowhere. One that
  // has kept within a few centimetres and degrees of one pose for Bullet's sleeping time is
  // still too: about the speeds above, taken over that time instead of one step.
  static constexpr float kRestDrift = 0.02f, kRestTurn = 0.05f;
  // Each body's counts are its own: one pass does them all for it.
  void updateActivationState(btScalar dt) override {
    const float cosHalfTurn = std::cos(kRestTurn / 2);
    for (btCollisionObject* o : simulated_) {
      btRigidBody* r = btRigidBody::upcast(o);
      if (!r) continue;
      Body* b = BodyOf(r);
      if (b) CountStill(*b, *r, dt);
      CountToSleep(*r, dt);
      if (b) CountRest(*b, *r, dt, cosHalfTurn);
    }
    // Kinematic bodies are held awake or asleep by the push (so they are passed over),
    // unless something woke one.
    for (btRigidBody* r : kinematic_) {
      const int state = r->getActivationState();
      if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION) CountToSleep(*r, dt);
    }
  }
  // Bullet hands each island it solves the whole sorted list of joints, which it scans for
  // the island's own: a battle's lying (sleeping) figures keep dozens of joints there, and
  // every shot in flight is an island. Joints are left out while every body of their
  // island sleeps: Bullet solves only islands with an awake body.
  void solveConstraints(btContactSolverInfo& info) override {
    if (m_constraints.size() == 0) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    awakeIslands_.assign(static_cast<size_t>(getNumCollisionObjects()), 0);
    for (const btCollisionObject* r : simulated_) {
      const int tag = r->getIslandTag();
      if (tag >= 0 && tag < static_cast<int>(awakeIslands_.size()) && r->getActivationState() != ISLAND_SLEEPING)
        awakeIslands_[static_cast<size_t>(tag)] = 1;
    }
    solvedJoints_.resize(0);
    for (int i = 0; i < m_constraints.size(); ++i) {
      btTypedConstraint* c = m_constraints[i];
      const int a = c->getRigidBodyA().getIslandTag(), b = c->getRigidBodyB().getIslandTag();
      const int island = a >= 0 ? a : b;  // as Bullet finds a joint's island
      if (island < 0 || island >= static_cast<int>(awakeIslands_.size()) || awakeIslands_[static_cast<size_t>(island)])
        solvedJoints_.push_back(c);
    }
    if (solvedJoints_.size() == m_constraints.size()) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    allJoints_.copyFromArray(m_constraints);
    m_constraints.copyFromArray(solvedJoints_);
    btDiscreteDynamicsWorld::solveConstraints(info);
    m_constraints.copyFromArray(allJoints_);
  }
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->isActive() && !b->isKinematicObject()) updateSingleAabb(b);
    }
  }

 private:
  // The kinematic bodies in the world; each one's place in it is its user index.
  std::vector<btRigidBody*> kinematic_;
  // The simulated (neither static nor kinematic) objects of the world, in the world's order.
  // An object changes kind only out of the world.
  std::vector<btCollisionObject*> simulated_;
  std::vector<btRigidBody*> joinedStill_;  // static and kinematic bodies that joined since the last step
  static void CountStill(Body& b, btRigidBody& r, btScalar dt) {
    const int state = r.getActivationState();
    if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) return;
    // A wake (by code, a push, its island) starts the count again.
    const bool still = r.getLinearVelocity().length2() < kStillSpeed * kStillSpeed &&
                       r.getAngularVelocity().length2() < kStillSpin * kStillSpin;
    if (!still || r.getDeactivationTime() == 0) {
      b.stillFor = 0;
      return;
    }
    b.stillFor += dt;
    if (b.stillFor >= kStillFor && r.getDeactivationTime() < gDeactivationTime)
      r.setDeactivationTime(gDeactivationTime);  // Bullet's own count is then done too
  }
  // After Bullet's count, which starts again at every step above its speeds.
  static void CountRest(Body& b, btRigidBody& r, btScalar dt, float cosHalfTurn) {
    const int state = r.getActivationState();
    if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) {
      b.restPose = false;
      return;
    }
    const btTransform& x = r.getWorldTransform();
    const btQuaternion turn = x.getRotation();
    if (!b.restPose || (x.getOrigin() - b.restAt).length2() > kRestDrift * kRestDrift ||
        std::abs(turn.dot(b.restTurn)) < cosHalfTurn) {
      b.restPose = true;
      b.restAt = x.getOrigin();
      b.restTurn = turn;
      b.restFor = 0;
      return;
    }
    b.restFor += dt;
    if (b.restFor < gDeactivationTime) return;
    // Ready to sleep as if below Bullet's speeds for its whole time; its island sleeps
    // once all of it is.
    if (r.getDeactivationTime() <= gDeactivationTime) r.setDeactivationTime(gDeactivationTime + dt);
    if (state == ACTIVE_TAG) r.setActivationState(WANTS_DEACTIVATION);
  }
  // Bullet's per-body sleep count of its world step.
  static void CountToSleep(btRigidBody& r, btScalar dt) {
    r.updateDeactivation(dt);
    if (!r.wantsSleeping()) {
      if (r.getActivationState() != DISABLE_DEACTIVATION) r.setActivationState(ACTIVE_TAG);
      return;
    }
    if (r.isStaticOrKinematicObject()) {
      r.setActivationState(ISLAND_SLEEPING);
      return;
    }
    if (r.getActivationState() == ACTIVE_TAG) r.setActivationState(WANTS_DEACTIVATION);
    if (r.getActivationState() == ISLAND_SLEEPING) {
      r.setAngularVelocity(btVector3(0, 0, 0));
      r.setLinearVelocity(btVector3(0, 0, 0));
    }
  }
  void Joined(btCollisionObject* o) {
    if (!o->isStaticOrKinematicObject()) {
      // Bullet puts a new object last in the world's array.
      simulated_.push_back(o);
      return;
    }
    // What Bullet's island pass would give it every step.
    o->setIslandTag(-1);
    o->setCompanionId(-2);
    o->setHitFraction(1);
    if (btRigidBody* r = btRigidBody::upcast(o)) joinedStill_.push_back(r);
  }
  // Bullet takes an object out of its array by moving the last one into its place.
  template <typename Remove>
  void Removing(btCollisionObject* o, const Remove& remove) {
    const int at = o->getWorldArrayIndex();
    auto place = [this](int index) {
      return std::lower_bound(simulated_.begin(), simulated_.end(), index,
                              [](const btCollisionObject* x, int i) { return x->getWorldArrayIndex() < i; });
    };
    if (!o->isStaticOrKinematicObject()) {
      auto it = place(at);
      if (it != simulated_.end() && *it == o) simulated_.erase(it);
    } else if (!joinedStill_.empty()) {
      std::erase(joinedStill_, o);
    }
    remove();
    if (at < 0 || at >= m_collisionObjects.size()) return;
    btCollisionObject* moved = m_collisionObjects[at];
    if (moved->isStaticOrKinematicObject() || simulated_.empty() || simulated_.back() != moved) return;
    simulated_.pop_back();
    simulated_.insert(place(at), moved);
  }
  void NoteKinematic(btRigidBody* r) {
    if (!r->isKinematicObject() || r->getUserIndex() >= 0) return;
    r->setUserIndex(static_cast<int>(kinematic_.size()));
    kinematic_.push_back(r);
  }
  void ForgetKinematic(btRigidBody* r) {
    const int i = r->getUserIndex();
    if (i < 0 || static_cast<size_t>(i) >= kinematic_.size() || kinematic_[static_cast<size_t>(i)] != r) return;
    kinematic_[static_cast<size_t>(i)] = kinematic_.back();
    kinematic_[static_cast<size_t>(i)]->setUserIndex(i);
    kinematic_.pop_back();
    r->setUserIndex(-1);
  }
  uint64_t steps_ = 0;  // numbers the steps for Body::predictedIn
  // Bullet's swept sphere for a fast body, from its pose to `to` (same rotation): whether it
  // hit something it must not pass, and where.
  struct Sweep {
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    const btCollisionObject* other = nullptr;
  };
  Sweep SweepAhead(btRigidBody& body, const btTransform& to);
  template <typename Step>
  void InRuns(const Step& step) {
    const int n = m_nonStaticRigidBodies.size();
    auto maskOf = [](const btRigidBody* b) {
      const btBroadphaseProxy* p = b->getBroadphaseProxy();
      return p ? static_cast<uint32_t>(p->m_collisionFilterMask) : ~0u;
    };
    for (int start = 0; start < n;) {
      const uint32_t mask = maskOf(m_nonStaticRigidBodies[start]);
      int end = start + 1;
      while (end < n && maskOf(m_nonStaticRigidBodies[end]) == mask) ++end;
      SolidOnly solid(getBroadphase(), true, mask);
      step(&m_nonStaticRigidBodies[start], end - start);
      start = end;
    }
  }
  // Bullet's applyDamping, with its powers kept (the same factors, so the same velocities).
  // The world never sets Bullet's additional damping, which this leaves out.
  static void Damp(Body& b, btRigidBody& r, btScalar dt) {
    if (dt != b.keptDt || r.getLinearDamping() != b.keptLinearDamping ||
        r.getAngularDamping() != b.keptAngularDamping) {
      b.keptDt = dt;
      b.keptLinearDamping = r.getLinearDamping();
      b.keptAngularDamping = r.getAngularDamping();
      b.keepLinear = btPow(btScalar(1) - b.keptLinearDamping, dt);
      b.keepAngular = btPow(btScalar(1) - b.keptAngularDamping, dt);
    }
    btVector3 v = r.getLinearVelocity();
    v *= b.keepLinear;
    r.setLinearVelocity(v);
    btVector3 w = r.getAngularVelocity();
    w *= b.keepAngular;
    r.setAngularVelocity(w);
  }
  std::vector<char> awakeIslands_;  // by island tag, this step
  btAlignedObjectArray<btTypedConstraint*> solvedJoints_, allJoints_;
  void ForgetPredictedContacts(const btCollisionObject* o) {
    for (int i = m_predictiveManifolds.size(); i-- > 0;) {
      btPersistentManifold* m = m_predictiveManifolds[i];
      if (m->getBody0() != o && m->getBody1() != o) continue;
      m_dispatcher1->releaseManifold(m);
      m_predictiveManifolds.removeAtIndex(i);
    }
  }
};

struct WorldImpl {
  PairFilter pairFilter;
  RestingBoxBox boxBox;  // the dispatcher's for box pairs
  // A ball against a box in closed form (Bullet's default runs GJK for it): shots and heads.
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<SplitBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<Body*> sweeping;  // this step's moved static colliders
  std::vector<Transform*> movedTransforms;  // kept between steps for its storage
  std::vector<Body*> nested;  // this step's simulated bodies below another, for the pull
  // A bit per body index for the simulated ones: the step writes back only those, and the
  // kinematic bodies of a battle far outnumber them.
  std::vector<uint64_t> simulatedBits;
  bool IsSimulated(size_t i) const { return i / 64 < simulatedBits.size() && (simulatedBits[i / 64] >> (i % 64) & 1); }
  void SetSimulated(size_t i, bool on) {
    if (simulatedBits.size() <= i / 64) simulatedBits.resize(i / 64 + 1);
    uint64_t bit = uint64_t{1} << (i % 64);
    simulatedBits[i / 64] = on ? simulatedBits[i / 64] | bit : simulatedBits[i / 64] & ~bit;
  }
  // How many trigger and mesh bodies each Rigidbody carries (by address, never read
  // through): removing a body that carries none skips the search for them.
  std::unordered_map<const Rigidbody*, int> carried;
  std::vector<Ref<Component>> queue;
  PairTable touching;  // the pairs touching as of the last step
  std::vector<PendingEvent> events;
  // Kept between steps for their storage: a step allocates nothing for its contacts.
  std::vector<Touch> touches;
  PairTable nextTouching;
  PairTable chosen;  // this step's pairs: the index in `touches` of the entry that speaks for each
  std::vector<int> entered;  // indices in `touches` of the pairs that started touching
  std::vector<PendingEvent> delivered;
  std::vector<Component*> found;
  std::vector<Ref<Component>> receivers;
  bool delivering = false;
  unsigned listenerEpoch = 0;  // Component::TriggerListenerEpoch() when `listens` was last read
};

}  // namespace engine::physics_detail

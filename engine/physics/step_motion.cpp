// The motion part of a fixed step: Bullet's prediction, sweeps ahead and integration of
// simulated bodies, with the work that gives the same answer twice done once.
#include <cmath>

#include "engine/physics/body.h"

namespace engine::physics_detail {

namespace {

// Bullet's integration of a pose over dt. A body that does not turn (a shot) keeps its rotation
// exactly; Bullet would send it through a quaternion and back, which only adds rounding.
void Predict(btRigidBody& r, btScalar dt, btTransform& out) {
  const btVector3& w = r.getAngularVelocity();
  if (w.x() == 0 && w.y() == 0 && w.z() == 0) {
    const btTransform& x = r.getWorldTransform();
    out.setOrigin(x.getOrigin() + r.getLinearVelocity() * dt);
    out.setBasis(x.getBasis());
    return;
  }
  r.predictIntegratedTransform(dt, out);
}

bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
bool Same(const btTransform& a, const btTransform& b) {
  return Same(a.getOrigin(), b.getOrigin()) && Same(a.getBasis()[0], b.getBasis()[0]) &&
         Same(a.getBasis()[1], b.getBasis()[1]) && Same(a.getBasis()[2], b.getBasis()[2]);
}

// What a fast body's sweep may stop at: Bullet's rule for continuous detection. Not itself,
// not a pair the filter or the dispatcher refuses, nothing without contact response, and no
// hit while moving away from the surface (or into it by less than the allowed penetration).
struct ClosestAhead final : btCollisionWorld::ClosestConvexResultCallback {
  ClosestAhead(btCollisionObject* me, const btVector3& from, const btVector3& to, btOverlappingPairCache* pairs,
               btDispatcher* dispatcher, btScalar allowed)
      : ClosestConvexResultCallback(from, to), me_(me), pairs_(pairs), dispatcher_(dispatcher), allowed_(allowed) {}

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override {
    if (hit.m_hitCollisionObject == me_ || !hit.m_hitCollisionObject->hasContactResponse()) return 1;
    if (hit.m_hitNormalLocal.dot(m_convexToWorld - m_convexFromWorld) >= -allowed_) return 1;
    return ClosestConvexResultCallback::addSingleResult(hit, normalInWorldSpace);
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == me_ || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
    if (pairs_->getOverlapFilterCallback() && !pairs_->needsBroadphaseCollision(proxy, me_->getBroadphaseHandle()))
      return false;
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    return dispatcher_->needsCollision(me_, other) && dispatcher_->needsResponse(me_, other);
  }

 private:
  btCollisionObject* me_;
  btOverlappingPairCache* pairs_;
  btDispatcher* dispatcher_;
  btScalar allowed_;
};

// Bullet's convex sweep for a sphere that does not turn on its way: the cast shape's box is the
// sphere's own, without working out a rotation between two equal ones first.
struct SphereSweep final : btBroadphaseRayCallback {
  SphereSweep(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
              btCollisionWorld::ConvexResultCallback& result, btScalar allowed)
      : sphere_(sphere), from_(from), to_(to), result_(result), allowed_(allowed) {
    btVector3 along = to.getOrigin() - from.getOrigin();
    btVector3 dir = along.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(along);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result_.m_closestHitFraction == btScalar(0)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (result_.needsCollision(o->getBroadphaseHandle()))
      btCollisionWorld::objectQuerySingle(&sphere_, from_, to_, o, o->getCollisionShape(), o->getWorldTransform(),
                                          result_, allowed_);
    return true;
  }

 private:
  const btSphereShape& sphere_;
  const btTransform& from_;
  const btTransform& to_;
  btCollisionWorld::ConvexResultCallback& result_;
  btScalar allowed_;
};

bool NeedsSweep(const btCollisionWorld& world, const btRigidBody& r, const btTransform& predicted) {
  const btScalar motion = (predicted.getOrigin() - r.getWorldTransform().getOrigin()).length2();
  return world.getDispatchInfo().m_useContinuous && r.getCcdSquareMotionThreshold() &&
         r.getCcdSquareMotionThreshold() < motion && r.getCollisionShape()->isConvex();
}

}  // namespace

StepWorld::Sweep StepWorld::SweepAhead(btRigidBody& body, const btTransform& to) {
  const btTransform& from = body.getWorldTransform();
  btTransform end(from.getBasis(), to.getOrigin());
  ClosestAhead result(&body, from.getOrigin(), end.getOrigin(), getBroadphase()->getOverlappingPairCache(),
                      getDispatcher(), getDispatchInfo().m_allowedCcdPenetration);
  const btBroadphaseProxy* proxy = body.getBroadphaseProxy();
  result.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
  result.m_collisionFilterMask = proxy->m_collisionFilterMask;
  btSphereShape sphere(body.getCcdSweptSphereRadius());
  btVector3 lo, hi;
  sphere.getAabb(btTransform::getIdentity(), lo, hi);
  SphereSweep sweep(sphere, from, end, result, 0);  // the penetration allowed is the result's
  getBroadphase()->rayTest(from.getOrigin(), end.getOrigin(), sweep, lo, hi);
  Sweep out;
  if (result.hasHit() && result.m_closestHitFraction < 1) {
    out.hit = true;
    out.fraction = result.m_closestHitFraction;
    out.normal = result.m_hitNormalWorld;
    out.other = result.m_hitCollisionObject;
  }
  return out;
}

void StepWorld::predictUnconstraintMotion(btScalar dt) {
  ++steps_;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& r = *m_nonStaticRigidBodies[i];
    // A sleeper does not move this step, and its interpolation pose is its pose already (the
    // last move set both); whatever wakes it moves it from there.
    if (r.isStaticOrKinematicObject() || !r.isActive()) continue;
    Body* b = BodyOf(&r);
    if (!b) {
      r.applyDamping(dt);
      r.predictIntegratedTransform(dt, r.getInterpolationWorldTransform());
      continue;
    }
    Damp(*b, r, dt);
    // A tumbling piece has no need of Bullet's gyroscopic term (its spin is free and short
    // lived); the limbs of a figure keep it, whose joints it steadies.
    {
      const int flags = r.getFlags();
      const int want = r.getNumConstraintRefs() ? flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                                : flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
      if (want != flags) r.setFlags(want);
    }
    Predict(r, dt, r.getInterpolationWorldTransform());
    b->predictedIn = steps_;
    b->predictedFrom = r.getWorldTransform();
    b->predictedLinear = r.getLinearVelocity();
    b->predictedAngular = r.getAngularVelocity();
    b->sweptClear = false;
  }
}

void StepWorld::createPredictiveContacts(btScalar dt) {
  releasePredictiveContacts();
  InRuns([&](btRigidBody** bodies, int n) {
    for (int i = 0; i < n; ++i) {
      btRigidBody& r = *bodies[i];
      r.setHitFraction(1);
      if (!r.isActive() || r.isStaticOrKinematicObject() || !r.getCcdSquareMotionThreshold()) continue;
      Body* b = BodyOf(&r);
      btTransform predicted;
      if (b && b->predictedIn == steps_) {
        predicted = r.getInterpolationWorldTransform();  // worked out from the same velocities
      } else {
        Predict(r, dt, predicted);
      }
      if (!NeedsSweep(*this, r, predicted)) continue;
      const Sweep s = SweepAhead(r, predicted);
      if (!s.hit) {
        if (b) b->sweptClear = true;
        continue;
      }
      // A contact ahead of the hit, for the solver to stop the body at (Bullet's own).
      const btTransform& x = r.getWorldTransform();
      btVector3 along = (predicted.getOrigin() - x.getOrigin()) * s.fraction;
      btScalar distance = along.dot(-s.normal);
      btPersistentManifold* m = m_dispatcher1->getNewManifold(&r, s.other);
      m_predictiveManifolds.push_back(m);
      btVector3 onB = x.getOrigin() + along;
      btManifoldPoint point(btVector3(0, 0, 0), s.other->getWorldTransform().inverse() * onB, s.normal, distance);
      btManifoldPoint& pt = m->getContactPoint(m->addManifoldPoint(point, true));
      pt.m_combinedRestitution = 0;
      pt.m_combinedFriction = gCalculateCombinedFrictionCallback(&r, s.other);
      pt.m_positionWorldOnA = x.getOrigin();
      pt.m_positionWorldOnB = onB;
    }
  });
}

void StepWorld::integrateTransforms(btScalar dt) {
  if (getApplySpeculativeContactRestitution()) {  // never set by us: Bullet's own, sweeps and all
    SolidOnly solid(getBroadphase());
    btDiscreteDynamicsWorld::integrateTransforms(dt);
    return;
  }
  InRuns([&](btRigidBody** bodies, int n) {
    for (int i = 0; i < n; ++i) {
      btRigidBody& r = *bodies[i];
      r.setHitFraction(1);
      if (!r.isActive() || r.isStaticOrKinematicObject()) continue;
      Body* b = BodyOf(&r);
      // Nothing in the solve touched it (its velocity, or its pose by a push out of a surface):
      // the pose and the sweep are those worked out before it.
      const bool untouched = b && b->predictedIn == steps_ && Same(r.getLinearVelocity(), b->predictedLinear) &&
                             Same(r.getAngularVelocity(), b->predictedAngular) &&
                             Same(r.getWorldTransform(), b->predictedFrom);
      btTransform predicted;
      if (untouched) {
        predicted = r.getInterpolationWorldTransform();
      } else {
        Predict(r, dt, predicted);
      }
      if (NeedsSweep(*this, r, predicted) && !(untouched && b->sweptClear)) {
        const Sweep s = SweepAhead(r, predicted);
        if (s.hit) {
          // Stopped at the hit; the contact responds in the next step (Bullet's own).
          r.setHitFraction(s.fraction);
          r.predictIntegratedTransform(dt * s.fraction, predicted);
          r.setHitFraction(0);
          r.proceedToTransform(predicted);
          continue;
        }
      }
      r.proceedToTransform(predicted);
    }
  });
}

}  // namespace engine::physics_detail

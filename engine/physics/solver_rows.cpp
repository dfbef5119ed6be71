#include "engine/physics/solver_rows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

#if defined(__SSE2__)
namespace {

// Bullet aligns its vectors only on some platforms, not this one.
inline __m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// The velocity term of each body: its normal dotted with its linear change plus its arm
// dotted with its angular change, every dot summed as (x + y) + z.
inline void Terms(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c, float& ta, float& tb) {
  __m128 p0 = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity));
  __m128 p1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
  __m128 p2 = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity));
  __m128 p3 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // now p0 holds the four x products, p1 the y, p2 the z
  alignas(16) float dots[4];
  _mm_store_ps(dots, _mm_add_ps(_mm_add_ps(p0, p1), p2));
  ta = dots[0] + dots[1];
  tb = dots[2] + dots[3];
}

// The impulse on one body (none on a static one). The fourth lane is padding: left as is.
inline void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
  if (!body.m_originalBody) return;
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 m = _mm_set1_ps(impulse);
  __m128 lin = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), m), Load(body.m_linearFactor));
  __m128 ang = _mm_mul_ps(Load(angular), _mm_mul_ps(m, Load(body.m_angularFactor)));
  _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                _mm_add_ps(Load(body.m_deltaLinearVelocity), _mm_and_ps(lin, xyz)));
  _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                _mm_add_ps(Load(body.m_deltaAngularVelocity), _mm_and_ps(ang, xyz)));
}

// The impulse this row still needs, before clamping.
inline float Wanted(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
  float ta, tb;
  Terms(a, b, c, ta, tb);
  float delta = c.m_rhs - c.m_appliedImpulse * c.m_cfm;
  delta -= ta * c.m_jacDiagABInv;
  delta -= tb * c.m_jacDiagABInv;
  return delta;
}

// What the solver sums (squared) to see whether it has converged.
inline btScalar Residual(float delta, const btSolverConstraint& c) {
  return static_cast<btScalar>(delta * (1. / c.m_jacDiagABInv));
}

}  // namespace

// Bullet's two row kinds differ only in whether the impulse has an upper bound.
template <bool kUpperLimit>
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  float delta = Wanted(a, b, c);
  const float sum = c.m_appliedImpulse + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kUpperLimit && sum > c.m_upperLimit) {
    delta = c.m_upperLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
  Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
  return Residual(delta, c);
}

btScalar SolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveRow<true>(a, b, c);
}

btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return SolveRow<false>(a, b, c);
}

#endif

btScalar FastRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  if (info.m_solverMode & SOLVER_USE_WARMSTARTING) WarmStartJoints(constraints, numConstraints);
#if defined(__SSE2__)
  m_resolveSingleConstraintRowGeneric = &SolveRowGeneric;
  m_resolveSingleConstraintRowLowerLimit = &SolveRowLowerLimit;
#endif
  return r;
}

// Bullet starts contacts from a share of their last impulses but joints from nothing: a
// lying ragdoll's joints had to find their whole load again in every step's iterations.
void FastRowSolver::WarmStartJoints(btTypedConstraint** constraints, int numConstraints) {
  int row = 0;
  for (int i = 0; i < numConstraints; ++i) {
    const int n = m_tmpConstraintSizesPool[i].m_numConstraintRows;
    auto it = jointImpulses_.find(constraints[i]);
    if (it != jointImpulses_.end()) {
      const JointImpulses& last = it->second;
      // A cone twist's first three rows hold its anchor; the limit rows after them come
      // and go with the limits.
      const int same = last.rows == n ? n : std::min({n, last.rows, 3});
      for (int k = 0; k < same; ++k) {
        btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row + k];
        const float impulse = last.impulse[k];
        if (impulse < c.m_lowerLimit || impulse > c.m_upperLimit) continue;
        c.m_appliedImpulse = impulse;
        btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
        btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
        a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, impulse);
        b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, impulse);
      }
    }
    row += n;
  }
}

btScalar FastRowSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                      const btContactSolverInfo& info) {
  // A joint's rows lie together, each naming its joint.
  const void* current = nullptr;
  JointImpulses* rows = nullptr;
  for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
    const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[j];
    if (c.m_originalContactPoint != current) {
      current = c.m_originalContactPoint;
      rows = &jointImpulses_[static_cast<const btTypedConstraint*>(current)];
      rows->rows = 0;
    }
    if (rows->rows < 8) rows->impulse[rows->rows++] = c.m_appliedImpulse;
  }
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

btScalar FastRowSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                   btDispatcher* dispatcher) {
  if (numBodies == 0 && numManifolds == 0 && numConstraints == 0) return 0;
  if (useOwnLoop_ && numManifolds == 0 && numConstraints == 0 && SolveAlone(bodies, numBodies, info)) return 0;
  return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                         numConstraints, info, debugDrawer, dispatcher);
}

// Bodies that touch nothing (shots in flight, a falling piece) are most of a battle's
// islands. Their solve only turns the step's forces, and the gyroscopic turn, into
// velocity: the same sums as Bullet's setup and write-back, without its pools.
bool FastRowSolver::SolveAlone(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) {
  constexpr int kOtherGyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD;
  for (int i = 0; i < numBodies; ++i) {
    const btRigidBody* rb = btRigidBody::upcast(bodies[i]);
    if (!rb || rb->isStaticOrKinematicObject() || (rb->getFlags() & kOtherGyroscopic)) return false;
  }
  const btScalar dt = info.m_timeStep;
  for (int i = 0; i < numBodies; ++i) {
    btRigidBody& rb = *btRigidBody::upcast(bodies[i]);
    const btVector3 zero(0, 0, 0);
    // As the solver body's velocities plus their (zero) deltas, then the forces' impulses.
    const btVector3 pushed = rb.getTotalForce() * rb.getInvMass() * dt;
    btVector3 turned = rb.getTotalTorque() * rb.getInvInertiaTensorWorld() * dt;
    if (rb.getInvMass() && (rb.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY))
      turned += rb.computeGyroscopicImpulseImplicit_Body(dt);
    rb.setLinearVelocity(rb.getLinearVelocity() + zero + pushed);
    rb.setAngularVelocity(rb.getAngularVelocity() + zero + turned);
    rb.setCompanionId(-1);
  }
  m_analyticsData.m_numSolverCalls++;
  m_analyticsData.m_numBodies = numBodies;
  m_analyticsData.m_numContactManifolds = 0;
  m_analyticsData.m_numIterationsUsed = 1;
  m_analyticsData.m_remainingLeastSquaresResidual = 0;
  return true;
}

btScalar FastRowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
#if defined(__SSE2__)
  // Bullet's loop, with the rows inlined instead of called through pointers: a battle's
  // solves run a million rows. Shuffled or interleaved orders are left to Bullet.
  constexpr int kOwnOrder = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
  if (useOwnLoop_ && !(info.m_solverMode & kOwnOrder) && m_tmpSolverBodyPool.size() > 0)
    return SolveRows(iteration, info);
#endif
  return btSequentialImpulseConstraintSolver::solveSingleIteration(
      iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
}

#if defined(__SSE2__)
// Bullet's order: joints, then (while the contacts still iterate) pushes, frictions and
// rolling frictions. Bullet also hands each joint to its old per-joint solve here, which
// does nothing for ours (cone twists on the row solver), and only looks up solver bodies
// that setup already made: the pool does not change.
btScalar FastRowSolver::SolveRows(int iteration, const btContactSolverInfo& info) {
  btSolverBody* pool = &m_tmpSolverBodyPool[0];
  btScalar residual = 0;
  auto keep = [&residual](btScalar r) { residual = btMax(residual, r * r); };
  const int numJoints = m_tmpSolverNonContactConstraintPool.size();
  for (int j = 0; j < numJoints; ++j) {
    const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
    if (iteration < c.m_overrideNumSolverIterations)
      keep(SolveRow<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
  }
  if (iteration >= info.m_numIterations) return residual;
  const int numPushes = m_tmpSolverContactConstraintPool.size();
  for (int j = 0; j < numPushes; ++j) {
    const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    keep(SolveRow<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
  }
  const int numFrictions = m_tmpSolverContactFrictionConstraintPool.size();
  for (int j = 0; j < numFrictions; ++j) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    const btScalar push = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (push > btScalar(0)) {
      c.m_lowerLimit = -(c.m_friction * push);
      c.m_upperLimit = c.m_friction * push;
      keep(SolveRow<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
    }
  }
  const int numRolling = m_tmpSolverContactRollingFrictionConstraintPool.size();
  for (int j = 0; j < numRolling; ++j) {
    btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
    const btScalar push = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (push > btScalar(0)) {
      btScalar most = c.m_friction * push;
      if (most > c.m_friction) most = c.m_friction;
      c.m_lowerLimit = -most;
      c.m_upperLimit = most;
      keep(SolveRow<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
    }
  }
  return residual;
}
#endif

}  // namespace engine::physics_detail

#pragma once
// Private to engine/physics: the solver's innermost step, one constraint row between two
// bodies, in SSE. The system's Bullet is built without its own vector code, and these rows
// are a third of a battle's physics step. Results are the scalar rows' to the bit: the same
// operations in the same order, four lanes at a time.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// A row with both limits (friction, joints).
btScalar SolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
// A row with a lower limit only (a contact's push).
btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

// Bullet's solver with these rows where the processor has SSE2 (every x86-64 one). Bullet
// puts its own rows back whenever it sees a new solver mode, at the start of a group's
// setup: they are put in again after it.
class FastRowSolver final : public btSequentialImpulseConstraintSolver {
 public:
  // Without our own iteration loop: Bullet's, calling the same rows (for comparing).
  explicit FastRowSolver(bool ownLoop = true) : useOwnLoop_(ownLoop) {}

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  // Islands are solved one by one, and Bullet ends with a solve of what is left: nothing.
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  // A solve with joints (a ragdoll's) runs all its iterations: a chain of limbs stopped
  // early keeps kicking on the ground and never sleeps. Others stop once their rows agree.
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer) override;

 private:
  btScalar SolveRows(int iteration, const btContactSolverInfo& info);
  bool useOwnLoop_;
};

}  // namespace engine::physics_detail

#pragma once
// Private to engine/physics: the solver's innermost step, one constraint row between two
// bodies, in SSE. The system's Bullet is built without its own vector code, and these rows
// are a third of a battle's physics step. Results are the scalar rows' to the bit: the same
// operations in the same order, four lanes at a time.
#include <btBulletDynamicsCommon.h>

#include <unordered_map>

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
  // Without our own iteration loop and lone-body solve: Bullet's, calling the same rows
  // (for comparing).
  explicit FastRowSolver(bool ownLoop = true) : useOwnLoop_(ownLoop) {}

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
  // Islands are solved one by one, and Bullet ends with a solve of what is left: nothing.
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  // Every solve stops once its rows agree. Joints start from their last impulses (below):
  // started from nothing, a chain of limbs stopped early keeps kicking and never sleeps.
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer) override;

  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 public:
  // A joint taken out of the world: its impulses are no start for another.
  void Forget(const btTypedConstraint* joint) { jointImpulses_.erase(joint); }

 private:
  btScalar SolveRows(int iteration, const btContactSolverInfo& info);
  bool SolveAlone(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info);
  void WarmStartJoints(btTypedConstraint** constraints, int numConstraints);
  bool useOwnLoop_;
  // Each joint's row impulses at the end of its last solve.
  struct JointImpulses {
    int rows = 0;
    float impulse[8] = {};
  };
  std::unordered_map<const btTypedConstraint*, JointImpulses> jointImpulses_;
};

}  // namespace engine::physics_detail

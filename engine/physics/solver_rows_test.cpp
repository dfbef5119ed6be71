/*
 * Compares the SSE rows with Bullet's at two scales. Single rows run on random bodies and
 * constraints beside Bullet's scalar rows, then two identical worlds are stepped side by side, one
 * with FastRowSolver's own loop and one with Bullet's. Fixed seeds give both sides the same input,
 * and floats are compared exactly, with no tolerance. Each test also counts the cases it reached,
 * so it fails if its inputs stop covering them. Without SSE2 no test is compiled.
 */
#include "engine/physics/solver_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace engine::physics_detail {
namespace {

#if defined(__SSE2__)

struct Row {
  btSolverBody a, b;
  btSolverConstraint c;
};

// C++ leaves the order of these three draws open, so another compiler may build other vectors. The
// comparison still holds, because both sides work from copies of one row.
btVector3 RandomVector(std::mt19937& rng, float range) {
  std::uniform_real_distribution<float> u(-range, range);
  return btVector3(u(rng), u(rng), u(rng));
}

void RandomBody(std::mt19937& rng, btSolverBody& s, bool dynamic) {
  // Clears the fields not set below as well, so no row starts from leftover memory.
  std::memset(static_cast<void*>(&s), 0, sizeof(s));
  s.m_deltaLinearVelocity = RandomVector(rng, 3);
  s.m_deltaAngularVelocity = RandomVector(rng, 5);
  std::uniform_real_distribution<float> mass(0.05f, 2);
  const float inv = dynamic ? mass(rng) : 0;
  s.m_invMass = btVector3(inv, inv, inv);
  s.m_linearFactor = btVector3(1, rng() % 4 == 0 ? 0.f : 1.f, 1);  // sometimes a frozen axis
  s.m_angularFactor = btVector3(1, 1, rng() % 4 == 0 ? 0.f : 1.f);
  // Only tested for null: a static body takes no impulse.
  s.m_originalBody = dynamic ? reinterpret_cast<btRigidBody*>(&s) : nullptr;
}

// Rows of every kind: pushes that clamp at their lower limit, frictions that clamp at
// either end, and rows left between their limits.
Row RandomRow(std::mt19937& rng, int i) {
  Row r;
  RandomBody(rng, r.a, true);
  RandomBody(rng, r.b, i % 5 != 0);  // every fifth against something static
  // Fields not set below stay zero in both copies of the row.
  std::memset(static_cast<void*>(&r.c), 0, sizeof(r.c));
  r.c.m_contactNormal1 = RandomVector(rng, 1);
  // Two rows in three push the bodies in exactly opposite directions, as a contact does; the rest
  // have unrelated normals, so code that assumed opposite ones would fail here.
  r.c.m_contactNormal2 = i % 3 == 0 ? RandomVector(rng, 1) : -r.c.m_contactNormal1;
  r.c.m_relpos1CrossNormal = RandomVector(rng, 1);
  r.c.m_relpos2CrossNormal = RandomVector(rng, 1);
  r.c.m_angularComponentA = RandomVector(rng, 2);
  r.c.m_angularComponentB = RandomVector(rng, 2);
  std::uniform_real_distribution<float> u(0, 1);
  // Starts between -1 and 3, while the limits lie in -3 to 0 and 0 to 3, so an impulse may begin
  // outside its limits: a draw of 0.9 gives 2.6, above an upper limit of 1.5.
  r.c.m_appliedImpulse = 4 * u(rng) - 1;
  r.c.m_jacDiagABInv = 0.1f + u(rng);
  r.c.m_rhs = 8 * u(rng) - 4;
  // Odd rows have no softness term, even ones a small one.
  r.c.m_cfm = i % 2 ? 0 : 0.1f * u(rng);
  r.c.m_lowerLimit = -3 * u(rng);
  r.c.m_upperLimit = 3 * u(rng);
  return r;
}

// The fourth float of a btVector3 is no coordinate and is left out.
void ExpectSameBits(const btVector3& x, const btVector3& y, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_EQ(x.m_floats[k], y.m_floats[k]) << what << " [" << k << "]";
}

// Ours against Bullet's own scalar rows, on the same inputs: the same numbers, exactly,
// or the solver would not give the game Bullet's results.
TEST(SolverRowsTest, RowsGiveBulletsScalarResultsBitForBit) {
  btSequentialImpulseConstraintSolver solver;
  struct Kind {
    const char* name;
    btSingleConstraintRowSolver ours, bullets;
  };
  for (const Kind& k : {Kind{"generic", &SolveRowGeneric, solver.getScalarConstraintRowSolverGeneric()},
                        Kind{"lower limit", &SolveRowLowerLimit, solver.getScalarConstraintRowSolverLowerLimit()}}) {
    SCOPED_TRACE(k.name);
    // Seeded again for each kind, so both kinds get the same 2000 rows.
    std::mt19937 rng(7);
    int clamped = 0;
    for (int i = 0; i < 2000; ++i) {
      Row ours = RandomRow(rng, i);
      // Copied before either call, since a row changes its bodies and its applied impulse in
      // place.
      Row ref = ours;
      const btScalar r1 = k.ours(ours.a, ours.b, ours.c);
      const btScalar r2 = k.bullets(ref.a, ref.b, ref.c);
      EXPECT_EQ(r1, r2) << "row " << i;
      EXPECT_EQ(static_cast<float>(ours.c.m_appliedImpulse), static_cast<float>(ref.c.m_appliedImpulse)) << "row " << i;
      ExpectSameBits(ours.a.m_deltaLinearVelocity, ref.a.m_deltaLinearVelocity, "A linear");
      ExpectSameBits(ours.a.m_deltaAngularVelocity, ref.a.m_deltaAngularVelocity, "A angular");
      ExpectSameBits(ours.b.m_deltaLinearVelocity, ref.b.m_deltaLinearVelocity, "B linear");
      ExpectSameBits(ours.b.m_deltaAngularVelocity, ref.b.m_deltaAngularVelocity, "B angular");
      // The lower-limit rows do not enforce the upper limit, so their count comes from the lower
      // one.
      clamped += ours.c.m_appliedImpulse == ours.c.m_lowerLimit || ours.c.m_appliedImpulse == ours.c.m_upperLimit;
      if (HasFailure()) return;
    }
    EXPECT_GT(clamped, 200) << "the cases reach the limits";
    EXPECT_LT(clamped, 1800) << "and stay between them";
  }
}

// A small world of what battles solve: a heap of boxes dropped on the ground, balls that
// roll (rolling friction), a chain of limbs on cone twists, and a pusher that code moves.
struct Heap {
  // Members are destroyed in reverse order: joints, bodies and shapes go before the world, which
  // is why the destructor takes them out of it first.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  FastRowSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  btRigidBody* pusher = nullptr;

  explicit Heap(bool ownLoop) : solver(ownLoop) {
    // Compared with a squared residual, hence the square: 0.0025. It lets some solves stop early.
    world.getSolverInfo().m_leastSquaresResidualThreshold = 0.05f * 0.05f;
    // Keeps Bullet from gathering small islands into one solve.
    world.getSolverInfo().m_minimumSolverBatchSize = 1;
    Add(new btBoxShape(btVector3(20, 0.5f, 20)), 0, btVector3(0, -0.5f, 0));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (int i = 0; i < 12; ++i) {
      // Centres are 0.6 apart and boxes 0.5 high, so they start 0.1 clear of one another: the
      // first spans 0.05 to 0.55, the next starts at 0.65.
      btRigidBody* box = Add(new btBoxShape(btVector3(0.5f, 0.25f, 0.3f)), 2,
                             btVector3(jitter(rng), 0.3f + 0.6f * static_cast<float>(i), jitter(rng)), jitter(rng));
      box->setAngularVelocity(btVector3(jitter(rng), jitter(rng), jitter(rng)) * 10);  // tumbling as it falls
    }
    for (int i = 0; i < 3; ++i) {
      btRigidBody* ball = Add(new btSphereShape(0.3f), 1, btVector3(-3 + static_cast<float>(i), 2, 1));
      ball->setRollingFriction(0.05f);
      ball->setSpinningFriction(0.05f);
      ball->setLinearVelocity(btVector3(2, 0, 0));
    }
    btRigidBody* prev = nullptr;
    // Limbs are 0.6 long and 0.6 apart, but each is turned 0.3 radians further than the last, so
    // the joints start slightly open (about 0.09 at the first) and have an error to correct.
    for (int i = 0; i < 4; ++i) {
      btRigidBody* limb = Add(new btBoxShape(btVector3(0.3f, 0.08f, 0.08f)), 3,
                              btVector3(3 + 0.6f * static_cast<float>(i), 1.5f, -2), 0.3f * static_cast<float>(i));
      if (prev) {
        btTransform fa(btQuaternion::getIdentity(), btVector3(0.3f, 0, 0));
        btTransform fb(btQuaternion::getIdentity(), btVector3(-0.3f, 0, 0));
        auto* j = new btConeTwistConstraint(*prev, *limb, fa, fb);
        j->setLimit(0.6f, 0.6f, 0.3f);
        joints.emplace_back(j);
        // True turns off collisions between the two jointed limbs.
        world.addConstraint(j, true);
      }
      prev = limb;
    }
    pusher = Add(new btBoxShape(btVector3(0.5f, 1, 0.5f)), 0, btVector3(-2, 1, 0));
    pusher->setCollisionFlags(pusher->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet skips the motion of a sleeping kinematic body, so the pusher must stay awake.
    pusher->setActivationState(DISABLE_DEACTIVATION);
  }
  // Takes ownership of the shape; the returned pointer is borrowed from `bodies`. Mass 0 makes a
  // static body and leaves its inertia zero.
  btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& at, float turn = 0) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion(btVector3(0, 1, 0), turn), at);
    info.m_friction = 0.6f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }
  void Step(int i) {
    btTransform t = pusher->getWorldTransform();
    // Over 200 steps this carries the pusher from x = -2 to 2, through the heap, with a sideways
    // speed that changes from step to step.
    t.getOrigin() += btVector3(0.02f, 0, 0.01f * static_cast<float>(i % 3));
    pusher->setWorldTransform(t);
    // Zero substeps makes Bullet take exactly one step of the given length, with no time carried
    // over.
    world.stepSimulation(1.f / 50, 0, 1.f / 50);
  }
  ~Heap() {
    // Joints go first, as removing one also updates the bodies it links.
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
};

// Our iteration loop against Bullet's calling the same rows: every body ends every step in
// the same place with the same velocity, to the bit, through early exits and full solves.
TEST(SolverRowsTest, OwnIterationLoopPlaysAsBulletsLoop) {
  Heap ours(true), bullets(false);
  int early = 0, full = 0;
  const int allowed = ours.world.getSolverInfo().m_numIterations;
  for (int step = 0; step < 200; ++step) {
    ours.Step(step);
    bullets.Step(step);
    const int used = ours.solver.m_analyticsData.m_numIterationsUsed;
    // Checked before the bodies: a different count means the loops disagreed on when to stop.
    ASSERT_EQ(used, bullets.solver.m_analyticsData.m_numIterationsUsed) << "step " << step;
    // Solves that ran no iteration count as neither early nor full.
    early += used > 0 && used < allowed;
    full += used == allowed;
    for (size_t i = 0; i < ours.bodies.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << step << " body " << i);
      const btRigidBody& a = *ours.bodies[i];
      const btRigidBody& b = *bullets.bodies[i];
      ExpectSameBits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin(), "position");
      for (int r = 0; r < 3; ++r)
        ExpectSameBits(a.getWorldTransform().getBasis()[r], b.getWorldTransform().getBasis()[r], "rotation");
      ExpectSameBits(a.getLinearVelocity(), b.getLinearVelocity(), "velocity");
      ExpectSameBits(a.getAngularVelocity(), b.getAngularVelocity(), "spin");
    }
    // Once the worlds part, later steps would only repeat the failure.
    if (HasFailure()) return;
  }
  EXPECT_GT(early, 0) << "some solves stopped early";
  EXPECT_GT(full, 0) << "and some ran every iteration";
}

#endif

}  // namespace
}  // namespace engine::physics_detail

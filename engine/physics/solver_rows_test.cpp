#include "engine/physics/solver_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace engine::physics_detail {
namespace {

#if defined(__SSE2__)

struct Row {
  btSolverBody a, b;
  btSolverConstraint c;
};

btVector3 RandomVector(std::mt19937& rng, float range) {
  std::uniform_real_distribution<float> u(-range, range);
  return btVector3(u(rng), u(rng), u(rng));
}

void RandomBody(std::mt19937& rng, btSolverBody& s, bool dynamic) {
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
  std::memset(static_cast<void*>(&r.c), 0, sizeof(r.c));
  r.c.m_contactNormal1 = RandomVector(rng, 1);
  r.c.m_contactNormal2 = i % 3 == 0 ? RandomVector(rng, 1) : -r.c.m_contactNormal1;
  r.c.m_relpos1CrossNormal = RandomVector(rng, 1);
  r.c.m_relpos2CrossNormal = RandomVector(rng, 1);
  r.c.m_angularComponentA = RandomVector(rng, 2);
  r.c.m_angularComponentB = RandomVector(rng, 2);
  std::uniform_real_distribution<float> u(0, 1);
  r.c.m_appliedImpulse = 4 * u(rng) - 1;
  r.c.m_jacDiagABInv = 0.1f + u(rng);
  r.c.m_rhs = 8 * u(rng) - 4;
  r.c.m_cfm = i % 2 ? 0 : 0.1f * u(rng);
  r.c.m_lowerLimit = -3 * u(rng);
  r.c.m_upperLimit = 3 * u(rng);
  return r;
}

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
    std::mt19937 rng(7);
    int clamped = 0;
    for (int i = 0; i < 2000; ++i) {
      Row ours = RandomRow(rng, i);
      Row ref = ours;
      const btScalar r1 = k.ours(ours.a, ours.b, ours.c);
      const btScalar r2 = k.bullets(ref.a, ref.b, ref.c);
      EXPECT_EQ(r1, r2) << "row " << i;
      EXPECT_EQ(static_cast<float>(ours.c.m_appliedImpulse), static_cast<float>(ref.c.m_appliedImpulse)) << "row " << i;
      ExpectSameBits(ours.a.m_deltaLinearVelocity, ref.a.m_deltaLinearVelocity, "A linear");
      ExpectSameBits(ours.a.m_deltaAngularVelocity, ref.a.m_deltaAngularVelocity, "A angular");
      ExpectSameBits(ours.b.m_deltaLinearVelocity, ref.b.m_deltaLinearVelocity, "B linear");
      ExpectSameBits(ours.b.m_deltaAngularVelocity, ref.b.m_deltaAngularVelocity, "B angular");
      clamped += ours.c.m_appliedImpulse == ours.c.m_lowerLimit || ours.c.m_appliedImpulse == ours.c.m_upperLimit;
      if (HasFailure()) return;
    }
    EXPECT_GT(clamped, 200) << "the cases reach the limits";
    EXPECT_LT(clamped, 1800) << "and stay between them";
  }
}

#endif

}  // namespace
}  // namespace engine::physics_detail

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/body.h"
#include "engine/physics/test_scene.h"

namespace engine::physics_test {
namespace {

using RigidbodyTest = PhysicsFixture;

TEST_F(RigidbodyTest, FallingBodyComesToRestAndSleeps) {
  Ground();
  Rigidbody* ball = Ball("Ball", {0, 5, 0});
  w.StepSeconds(0.5);
  float midway = ball->transform().position().y;
  EXPECT_LT(midway, 5.f);
  EXPECT_GT(midway, 0.6f);
  EXPECT_FALSE(ball->IsSleeping());
  EXPECT_LT(ball->velocity().y, -3.f);

  w.StepSeconds(5);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(ball->velocity()), 0.f, 0.05f);
  EXPECT_TRUE(ball->IsSleeping());

  // A sleeping body ignores nothing we give it: a push wakes it.
  ball->AddForce({0, 5, 0}, ForceMode::VelocityChange);
  EXPECT_FALSE(ball->IsSleeping());
  w.StepSeconds(0.2);
  EXPECT_GT(ball->transform().position().y, 0.8f);
}

// The debris area takes a piece once it sleeps. A body that has stopped sleeps after a
// quarter of a second; one still creeping or turning below Bullet's sleeping speeds keeps
// Bullet's second; one tossed up is never taken for still at the top of its flight.
TEST_F(RigidbodyTest, HowSoonABodySleeps) {
  struct Case {
    const char* what;
    Vec3 velocity, spin;
    bool gravity;
    bool asleepAtHalfASecond;
  } cases[] = {
      {"at rest on the ground", Vec3(0), Vec3(0), true, true},
      {"drifting at 0.3 m/s", {0.3f, 0, 0}, Vec3(0), false, false},
      {"turning at 0.5 rad/s", Vec3(0), {0, 0.5f, 0}, false, false},
      {"tossed up at 3 m/s", {0, 3, 0}, Vec3(0), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* ground = Ground();
    Rigidbody* ball = Ball("Ball", {0, c.gravity ? 0.5f : 5.f, 0});
    ball->SetUseGravity(c.gravity);
    ball->SetDrag(0);
    ball->SetAngularDrag(0);
    ball->SetVelocity(c.velocity);
    ball->SetAngularVelocity(c.spin);
    w.StepSeconds(0.1);
    EXPECT_FALSE(ball->IsSleeping());
    w.StepSeconds(0.4);
    EXPECT_EQ(ball->IsSleeping(), c.asleepAtHalfASecond);
    w.StepSeconds(1.5);
    EXPECT_TRUE(ball->IsSleeping());
    if (c.gravity) {
      EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f) << "asleep on the ground, not in the air";
    }
    w.runtime().DestroyImmediate(&ball->gameObject());
    w.runtime().DestroyImmediate(ground);
  }
}

// The solver can keep a body shaking in place for good, as it does a limb caught at its
// joint's limit: above every sleeping speed in each step, but going nowhere. It sleeps
// where it is. A gentle push by code just before then still sends it on its way.
TEST_F(RigidbodyTest, ABodyShakingInPlaceSleepsUnlessCodePushesIt) {
  for (const bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed" : "left shaking");
    Rigidbody* ball = Ball("Ball", {0, 5, 0});
    ball->SetUseGravity(false);
    physics.OnFixedStep(Time::fixedDeltaTime);
    btRigidBody* body = nullptr;
    for (auto& b : physics.impl().bodies)
      if (b->rb == ball) body = b->rigid;
    ASSERT_NE(body, nullptr);
    float asleepAfter = -1;
    bool done = false;  // shaking
    int left = 100;
    for (int step = 0; step < left && asleepAfter < 0; ++step) {
      const float sign = step % 2 ? 1.f : -1.f;
      if (pushed && !done && body->getActivationState() == WANTS_DEACTIVATION) {
        // Ready to sleep at the next step, as it has kept its place long enough.
        ball->SetVelocity({0.5f, 0, 0});
        ball->SetAngularVelocity(Vec3(0));
        done = true;
        left = step + 25;  // half a second more
      } else if (!done) {  // as a solve leaves it, without waking it
        body->setLinearVelocity(btVector3(0.5f * sign, 0, 0));
        body->setAngularVelocity(btVector3(0, 1.5f * sign, 0));
      }
      physics.OnFixedStep(Time::fixedDeltaTime);
      if (ball->IsSleeping()) asleepAfter = static_cast<float>(step + 1) * Time::fixedDeltaTime;
    }
    if (pushed) {
      EXPECT_TRUE(done);
      EXPECT_LT(asleepAfter, 0) << "it glides on";
      EXPECT_GT(ball->position().x, 0.2f);
    } else {
      EXPECT_GT(asleepAfter, 0.9f);
      EXPECT_LT(asleepAfter, 1.5f) << "it sleeps";
      EXPECT_LT(glm::length(ball->position() - Vec3(0, 5, 0)), 0.02f) << "where it shook";
    }
    w.runtime().DestroyImmediate(&ball->gameObject());
  }
}

// The solver stops once the rows of an island agree: a standing tower needs few of its iterations, and
// stopping early must neither let the tower lean nor a heavy box sink into a light one.
TEST_F(RigidbodyTest, SolverStopsEarlyOnlyWhereTheStackHolds) {
  Ground();
  GameObject* top = nullptr;
  for (int i = 0; i < 6; ++i) {
    top = Box("Crate", {0, 0.5f + static_cast<float>(i), 0});
    top->AddComponent<Rigidbody>();
  }
  Box("Light", {4, 0.5f, 0})->AddComponent<Rigidbody>()->SetMass(1);
  GameObject* heavy = Box("Heavy", {4, 1.5f, 0});
  heavy->AddComponent<Rigidbody>()->SetMass(50);
  const btSolverAnalyticsData& solved =
      static_cast<btSequentialImpulseConstraintSolver&>(*physics.impl().solver).m_analyticsData;
  const int allowed = physics.impl().world->getSolverInfo().m_numIterations;
  // The tower and the pair are two islands, solved apart: one that still needs every
  // iteration does not keep the other iterating.
  const int callsBefore = solved.m_numSolverCalls;
  physics.OnFixedStep(Time::fixedDeltaTime);
  EXPECT_EQ(solved.m_numSolverCalls - callsBefore, 2);
  int fewest = allowed;
  for (int frame = 0; frame < 15; ++frame) {
    w.Step(1);
    if (solved.m_numIterationsUsed > 0) fewest = std::min(fewest, solved.m_numIterationsUsed);
  }
  EXPECT_LT(fewest, allowed);
  w.StepSeconds(3);
  const Vec3 p = top->transform().position();
  EXPECT_NEAR(p.x, 0.f, 0.01f);
  EXPECT_NEAR(p.z, 0.f, 0.01f);
  EXPECT_NEAR(p.y, 5.5f, 0.03f);
  EXPECT_NEAR(heavy->transform().position().y, 1.5f, 0.03f);
}

TEST_F(RigidbodyTest, KinematicPieceSwitchedToDynamicFallsAndTumbles) {
  // A pedestal with the piece mostly hanging over its edge.
  Ground();
  Box("Pedestal", {0, 0.5f, 0});
  GameObject* piece = Box("Piece", {0.8f, 1.5f, 0});
  auto* rb = piece->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  w.StepSeconds(1);
  EXPECT_EQ(piece->transform().position(), Vec3(0.8f, 1.5f, 0));

  rb->SetIsKinematic(false);
  w.StepSeconds(2);
  EXPECT_FALSE(rb->IsKinematic());
  EXPECT_LT(piece->transform().position().y, 0.9f) << "it should have fallen off the pedestal";
  float turned = glm::degrees(glm::angle(piece->transform().rotation()));
  EXPECT_GT(turned, 20.f) << "it should have tipped over the edge";

  // And back: a kinematic body stays where code puts it.
  rb->SetIsKinematic(true);
  piece->transform().SetPosition({5, 5, 5});
  w.StepSeconds(0.5);
  EXPECT_EQ(piece->transform().position(), Vec3(5, 5, 5));
}

TEST_F(RigidbodyTest, SettingThePositionTeleportsTheBody) {
  Ground();
  Rigidbody* ball = Ball("Ball", {0, 0.5f, 0});
  w.StepSeconds(3);
  ASSERT_TRUE(ball->IsSleeping());
  ball->transform().SetPosition({10, 4, 0});
  w.StepSeconds(0.05);
  EXPECT_NEAR(ball->position().x, 10.f, 1e-4f);
  EXPECT_GT(ball->position().y, 3.9f);
  w.StepSeconds(3);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f) << "it fell again from the new place";
}

TEST_F(RigidbodyTest, VelocitySetBeforeTheBodyExistsIsKept) {
  // A projectile sets its velocity in Start, before its body joins the world.
  GameObject* g = Object("Shot", {0, 10, 0});
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  g->AddComponent<SphereCollider>()->radius = 0.1f;
  rb->SetVelocity({0, 0, 20});
  w.StepSeconds(0.5);
  EXPECT_NEAR(g->transform().position().z, 10.f, 0.5f);
  EXPECT_NEAR(g->transform().position().y, 10.f, 1e-4f);
}

TEST_F(RigidbodyTest, ExplosionFallsOffWithDistanceAndLifts) {
  Physics::SetGravity(Vec3(0));
  struct Case {
    Vec3 at;
    float upwards;
    Vec3 expected;  // velocity change for force 10, radius 4, mass 2, centre at the origin
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, {3.75f, 0, 0}},  // 10 * (1 - 1/4) / 2
      {{3, 0, 0}, 0, {1.25f, 0, 0}},  // 10 * (1 - 3/4) / 2
      {{4, 0, 0}, 0, {0, 0, 0}},  // at the radius: nothing
      {{6, 0, 0}, 0, {0, 0, 0}},  // beyond it
      {{0, 0, -2}, 0, {0, 0, -2.5f}},  // 10 * (1 - 2/4) / 2
      {{2, 0, 0}, 2, {2.5f * 0.70710678f, 2.5f * 0.70710678f, 0}},  // centre shifted down by 2
      {{0, 0, 0}, 0, {0, 2.5f * 2, 0}},  // at the centre: straight up, full force
  };
  for (const Case& c : cases) {
    Rigidbody* rb = Ball("B", c.at);
    rb->SetMass(2);
    physics.Sync();
    rb->AddExplosionForce(10, Vec3(0), 4, c.upwards);
    Vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << "at " << c.at.x << "," << c.at.z << " up " << c.upwards;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << "at " << c.at.x << "," << c.at.z << " up " << c.upwards;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f) << "at " << c.at.x << "," << c.at.z << " up " << c.upwards;
    w.runtime().DestroyImmediate(&rb->gameObject());
  }
}

TEST_F(RigidbodyTest, ForceModesScaleByMassAsExpected) {
  Physics::SetGravity(Vec3(0));
  struct Case {
    ForceMode mode;
    Vec3 expected;  // velocity after 1 s of steps for (4, 0, 0) on mass 2
  };
  const Case cases[] = {
      {ForceMode::Force, {2, 0, 0}},  // applied each step: a = F / m for 1 s
      {ForceMode::Acceleration, {4, 0, 0}},
      {ForceMode::Impulse, {2, 0, 0}},  // once
      {ForceMode::VelocityChange, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    Rigidbody* rb = Ball("B", {0, 0, 0});
    rb->SetMass(2);
    rb->SetAngularDrag(0);
    physics.Sync();
    bool continuous = c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration;
    for (int i = 0; i < 50; ++i) {
      if (continuous || i == 0) rb->AddForce({4, 0, 0}, c.mode);
      physics.OnFixedStep(0.02f);
    }
    EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-3f) << static_cast<int>(c.mode);
    w.runtime().DestroyImmediate(&rb->gameObject());
  }
}

TEST_F(RigidbodyTest, FrozenAxesDoNotMove) {
  Rigidbody* rb = Ball("B", {0, 5, 0});
  rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
  rb->SetVelocity({1, 0, 0});
  rb->SetAngularVelocity({0, 3, 0});
  w.StepSeconds(1);
  EXPECT_NEAR(rb->transform().position().y, 5.f, 1e-4f);
  EXPECT_GT(rb->transform().position().x, 0.9f);
  EXPECT_NEAR(glm::angle(rb->transform().rotation()), 0.f, 1e-4f);
}

TEST_F(RigidbodyTest, FastProjectileNeedsContinuousDetectionToHitAThinWall) {
  Physics::SetGravity(Vec3(0));
  struct Case {
    CollisionDetectionMode mode;
    bool hits;
  };
  const Case cases[] = {{CollisionDetectionMode::Discrete, false}, {CollisionDetectionMode::Continuous, true}};
  for (const Case& c : cases) {
    GameObject* wall = Box("Wall", {0, 0, 5}, {4, 4, 0.1f});
    Rigidbody* shot = Ball("Shot", {0, 0, 0}, 0.05f);
    shot->SetCollisionDetectionMode(c.mode);
    auto* rec = shot->gameObject().AddComponent<Recorder>();
    shot->SetVelocity({0, 0, 400});  // 8 m per step
    w.StepSeconds(0.1);
    EXPECT_EQ(!rec->hits.empty(), c.hits) << static_cast<int>(c.mode);
    EXPECT_EQ(shot->transform().position().z < 5.f, c.hits) << static_cast<int>(c.mode);
    w.runtime().DestroyImmediate(wall);
    w.runtime().DestroyImmediate(&shot->gameObject());
  }
}

// Drag takes the same share of the speed every step, v *= 1 - dt * drag, and a new drag
// counts from the next step on.
TEST_F(RigidbodyTest, DragSlowsABodyAtTheRateSetEvenAfterAChange) {
  Physics::SetGravity(Vec3(0));
  struct Case {
    float before, after;
  };
  const int steps = 30;
  for (Case c : {Case{0, 2}, Case{2, 0}, Case{0.5f, 4}}) {
    SCOPED_TRACE(c.after);
    Rigidbody* ball = Ball("Ball", {0, 0, 0});
    ball->SetDrag(c.before);
    ball->SetAngularDrag(c.before);
    ball->SetVelocity({10, 0, 0});
    ball->SetAngularVelocity({0, 2, 0});
    const float dt = Time::fixedDeltaTime;
    for (int i = 0; i < steps; ++i) physics.OnFixedStep(dt);
    ball->SetDrag(c.after);
    ball->SetAngularDrag(c.after);
    for (int i = 0; i < steps; ++i) physics.OnFixedStep(dt);
    const float keep = std::pow(1 - dt * c.before, steps) * std::pow(1 - dt * c.after, steps);
    EXPECT_NEAR(ball->velocity().x, 10 * keep, 0.01f);
    EXPECT_NEAR(ball->angularVelocity().y, 2 * keep, 0.002f);
    w.runtime().DestroyImmediate(&ball->gameObject());
  }
}

// A shot that does not turn flies on its line and keeps the rotation it was given, step
// after step, exactly.
TEST_F(RigidbodyTest, AShotInFlightKeepsItsLineAndItsRotation) {
  Physics::SetGravity(Vec3(0));
  Rigidbody* shot = Ball("Shot", {1, 2, 3}, 0.1f);
  shot->SetMass(0.1f);
  shot->SetUseGravity(false);
  shot->SetDrag(0);
  shot->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  const Quat turned = glm::normalize(Quat(0.9f, 0.1f, -0.3f, 0.2f));
  shot->transform().SetRotation(turned);
  shot->SetVelocity({0, 5, 120});
  const float dt = Time::fixedDeltaTime;
  physics.OnFixedStep(dt);
  const Quat given = shot->transform().rotation();
  EXPECT_NEAR(glm::angle(given * glm::inverse(turned)), 0.f, 1e-3f);
  const Vec3 from = shot->transform().position();
  const int steps = 40;
  for (int i = 0; i < steps; ++i) physics.OnFixedStep(dt);
  const Vec3 to = shot->transform().position();
  EXPECT_NEAR(to.y - from.y, 5 * dt * steps, 1e-3f);
  EXPECT_NEAR(to.z - from.z, 120 * dt * steps, 1e-2f);
  EXPECT_EQ(shot->transform().rotation(), given);
}

TEST_F(RigidbodyTest, BodyBelowAnotherBodyMovesOnItsOwn) {
  Physics::SetGravity(Vec3(0));
  // Made first, so that its body comes first in the world's list.
  Rigidbody* child = Ball("Child", {0, 0, 3});
  Rigidbody* parent = Ball("Parent", {0, 0, 0});
  child->transform().SetParent(&parent->transform());
  child->SetVelocity({0, 1, 0});
  parent->SetVelocity({1, 0, 0});
  w.StepSeconds(1);
  Vec3 p = parent->transform().position(), c = child->transform().position();
  EXPECT_NEAR(p.x, 1.f, 0.05f);
  EXPECT_NEAR(c.x, 0.f, 1e-3f) << "not carried by its parent";
  EXPECT_NEAR(c.y, 1.f, 0.05f);
  EXPECT_NEAR(c.z, 3.f, 1e-3f);
}

TEST_F(RigidbodyTest, InactiveObjectsHaveNoBodies) {
  Ground();
  Rigidbody* ball = Ball("Ball", {0, 3, 0});
  w.Step(2);
  EXPECT_EQ(physics.BodyCount(), 2u);
  ball->gameObject().SetActive(false);
  EXPECT_EQ(physics.BodyCount(), 1u);
  float y = ball->transform().position().y;
  w.StepSeconds(1);
  EXPECT_EQ(ball->transform().position().y, y);
  ball->gameObject().SetActive(true);
  w.Step(2);
  EXPECT_EQ(physics.BodyCount(), 2u);
  EXPECT_LT(ball->transform().position().y, y);
}

}  // namespace
}  // namespace engine::physics_test

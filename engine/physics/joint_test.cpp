#include "engine/physics/joint.h"

#include <algorithm>

#include "engine/physics/body.h"
#include "engine/physics/test_scene.h"

namespace engine::physics_test {
namespace {

// A kinematic hook at y = 5 and a ball 1 m to its side, joined at the hook.
struct Pendulum {
  Rigidbody* hook;
  Rigidbody* ball;
  Joint* joint;
};

class JointTest : public PhysicsFixture {
 protected:
  static Pendulum MakePendulum() {
    Rigidbody* hook = Ball("Hook", {0, 5, 0}, 0.1f);
    hook->SetIsKinematic(true);
    Rigidbody* ball = Ball("Ball", {1, 5, 0}, 0.2f);
    auto* j = ball->gameObject().AddComponent<Joint>();
    j->connectedBody = hook;
    j->anchor = {-1, 0, 0};
    j->swingLimit = 170;
    return {hook, ball, j};
  }
  static float Distance(const Pendulum& p) {
    return glm::length(p.ball->transform().position() - p.hook->transform().position());
  }
};

TEST_F(JointTest, JoinedBodySwingsOnItsHookInsteadOfFalling) {
  Pendulum p = MakePendulum();
  w.StepSeconds(2);
  EXPECT_TRUE(p.joint->IsConnected());
  EXPECT_NEAR(Distance(p), 1.f, 0.05f);
  EXPECT_LT(p.ball->transform().position().y, 5.f) << "it swung down";

  Destroy(&p.joint->gameObject());  // the ball and its joint together
  w.Step();
  EXPECT_EQ(physics.BodyCount(), 1u);
}

TEST_F(JointTest, JointComesBackAfterItsBodyIsRebuilt) {
  Pendulum p = MakePendulum();
  w.StepSeconds(0.5);
  ASSERT_TRUE(p.joint->IsConnected());
  // Changing a collider rebuilds the body; the joint must follow, not dangle.
  p.ball->GetComponent<SphereCollider>()->SetRadius(0.25f);
  w.StepSeconds(2);
  EXPECT_TRUE(p.joint->IsConnected());
  EXPECT_NEAR(Distance(p), 1.f, 0.05f);
}

TEST_F(JointTest, RemovingTheConnectedBodyLetsTheOtherFall) {
  Pendulum p = MakePendulum();
  w.StepSeconds(0.5);
  Destroy(&p.hook->gameObject());
  w.StepSeconds(1);
  EXPECT_FALSE(p.joint->IsConnected());
  EXPECT_LT(p.ball->transform().position().y, 0.f) << "nothing holds it any more";
}

TEST_F(JointTest, AnimatedPairConnectsOnlyOnceOneSideIsLetGo) {
  Pendulum p = MakePendulum();
  p.ball->SetIsKinematic(true);
  w.StepSeconds(0.2);
  EXPECT_FALSE(p.joint->IsConnected()) << "two animated bodies give the solver nothing to do";
  // Posed together somewhere else, as an animation carries a figure.
  p.hook->transform().SetPosition({0, 8, 0});
  p.ball->transform().SetPosition({1, 8, 0});
  w.StepSeconds(0.2);
  p.ball->SetIsKinematic(false);
  w.StepSeconds(2);
  EXPECT_TRUE(p.joint->IsConnected());
  EXPECT_NEAR(Distance(p), 1.f, 0.05f) << "held where it hung when first seen";
  EXPECT_LT(p.ball->transform().position().y, 8.f) << "it swung down";

  p.ball->SetIsKinematic(true);
  w.Step();
  w.Step();
  EXPECT_FALSE(p.joint->IsConnected());
}

// A limb as a figure builds it: the body's origin is the joint, its collider hangs off to
// the side. Its weight sits in the collider, so it swings down and comes to rest there
// (with the mass on the joint it floated wherever it was let go); the transform stays on
// the joint.
TEST_F(JointTest, LimbWithItsOriginAtTheJointHangsDownAndRests) {
  struct Case {
    const char* name;
    Vec3 out;  // where the collider's middle starts, from the joint
  };
  for (const Case& c : {Case{"sideways", {0.4f, 0, 0}}, Case{"raised", {0.3f, 0.25f, 0}}}) {
    SCOPED_TRACE(c.name);
    Rigidbody* hook = Ball("Hook", {0, 5, 0}, 0.05f);
    hook->SetIsKinematic(true);
    GameObject* limb = Object("Limb", {0, 5, 0});
    auto* body = limb->AddComponent<Rigidbody>();
    body->SetMass(2);
    body->SetDrag(3);  // settles instead of swinging on for minutes
    body->SetAngularDrag(3);
    auto* box = limb->AddComponent<BoxCollider>();
    box->size = {0.15f, 0.15f, 0.15f};
    box->center = c.out;
    auto* j = limb->AddComponent<Joint>();
    j->connectedBody = hook;
    j->swingLimit = 170;
    w.StepSeconds(8);
    ASSERT_TRUE(j->IsConnected());
    EXPECT_NEAR(glm::length(limb->transform().position() - Vec3(0, 5, 0)), 0.f, 0.02f) << "it turns about the joint";
    EXPECT_NEAR(glm::length(body->position() - limb->transform().position()), 0.f, 1e-4f);
    const Vec3 middle = box->bounds().center;
    EXPECT_LT(middle.y, 5 - 0.9f * glm::length(c.out)) << "its weight pulled it down under the hook";
    EXPECT_TRUE(body->IsSleeping()) << "at rest, with angular speed " << glm::length(body->angularVelocity());
    w.runtime().DestroyImmediate(limb);
    w.runtime().DestroyImmediate(&hook->gameObject());
  }
}

// A figure let go overlaps at its joints, and its bodies meet in the step before the joints
// connect. Once joined they never touch: no contact is left between them to push on, so
// the pair lies still and sleeps.
TEST_F(JointTest, BodiesJoinedWhileOverlappingKeepNoContactAndSettle) {
  Ground();
  GameObject* torso = Box("Torso", {0, 0.25f, 0}, {0.8f, 0.5f, 0.5f});
  auto* a = torso->AddComponent<Rigidbody>();
  a->SetMass(4);
  GameObject* leg = Box("Leg", {0.7f, 0.15f, 0}, {0.8f, 0.3f, 0.3f});  // 0.1 into the torso
  auto* b = leg->AddComponent<Rigidbody>();
  auto* j = leg->AddComponent<Joint>();
  j->connectedBody = a;
  j->anchor = {-0.35f, 0, 0};
  j->swingLimit = 30;
  w.StepSeconds(3);
  ASSERT_TRUE(j->IsConnected());
  EXPECT_EQ(physics.PairCount(), 2u) << "only the ground pairs are left";
  EXPECT_TRUE(a->IsSleeping() && b->IsSleeping())
      << "speeds " << glm::length(a->velocity()) << ", " << glm::length(b->velocity());
  EXPECT_NEAR(torso->transform().position().y, 0.25f, 0.03f);
}

// Joints start each solve from their last impulses: a figure at rest needs only a few of the
// solver's iterations, and stopping there still holds it together (started from nothing, a
// solve stopped early left the limbs kicking on the ground, never asleep). Both the lying
// pair and a limb hanging from a held body.
TEST_F(JointTest, AJointAtRestStopsEarlyAndStillHolds) {
  Ground();
  struct Case {
    const char* name;
    Vec3 torsoAt, legAt;
    bool held;  // the torso is kinematic, the leg hangs from it
  };
  for (const Case& c :
       {Case{"lying", {0, 0.25f, 0}, {0.8f, 0.15f, 0}, false}, Case{"hanging", {4, 3, 0}, {4, 2.2f, 0}, true}}) {
    SCOPED_TRACE(c.name);
    GameObject* torso = Box("Torso", c.torsoAt, {0.8f, 0.5f, 0.5f});
    auto* a = torso->AddComponent<Rigidbody>();
    a->SetIsKinematic(c.held);
    GameObject* leg = Box("Leg", c.legAt, c.held ? Vec3(0.3f, 0.8f, 0.3f) : Vec3(0.8f, 0.3f, 0.3f));
    auto* b = leg->AddComponent<Rigidbody>();
    auto* j = leg->AddComponent<Joint>();
    j->connectedBody = a;
    j->anchor = c.held ? Vec3(0, 0.4f, 0) : Vec3(-0.4f, 0, 0);
    const btSolverAnalyticsData& solved =
        static_cast<btSequentialImpulseConstraintSolver&>(*physics.impl().solver).m_analyticsData;
    const int allowed = physics.impl().world->getSolverInfo().m_numIterations;
    w.StepSeconds(0.1);
    ASSERT_TRUE(j->IsConnected());
    const Vec3 onTorso = torso->transform().InverseTransformPoint(leg->transform().TransformPoint(j->anchor));
    int fewest = allowed;
    for (int step = 0; step < 100 && !b->IsSleeping(); ++step) {
      const int calls = solved.m_numSolverCalls;
      w.Step();
      if (solved.m_numSolverCalls > calls) fewest = std::min(fewest, solved.m_numIterationsUsed);
    }
    EXPECT_LT(fewest, allowed / 2) << "the solves at rest stop early";
    w.StepSeconds(2);
    EXPECT_TRUE(b->IsSleeping()) << "speeds " << glm::length(b->velocity()) << ", "
                                 << glm::length(b->angularVelocity());
    const Vec3 gap = torso->transform().TransformPoint(onTorso) - leg->transform().TransformPoint(j->anchor);
    EXPECT_LT(glm::length(gap), 0.01f) << "the joint holds its anchor";
    w.runtime().DestroyImmediate(leg);
    w.runtime().DestroyImmediate(torso);
  }
}

// A living figure's bone has only a trigger, so its body has no shape of its own and its
// moves are not passed on every step; whatever reads it must still see where it is.
TEST_F(JointTest, AnAnimatedBoneWithOnlyATriggerIsWhereItsTransformIs) {
  GameObject* bone = Object("Bone", {0, 5, 0});
  auto* rb = bone->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  auto* trigger = bone->AddComponent<SphereCollider>();
  trigger->radius = 0.1f;
  trigger->isTrigger = true;
  for (int i = 1; i <= 30; ++i) {  // carried along by its animation
    bone->transform().SetPosition({0.1f * static_cast<float>(i), 5, 0});
    w.Step();
  }
  EXPECT_NEAR(rb->position().x, 3.f, 1e-4f);
  EXPECT_NEAR(trigger->bounds().center.x, 3.f, 1e-4f) << "its trigger moved with it";
  // A limb let go on it hangs from where the bone is now, not where it started.
  Rigidbody* ball = Ball("Ball", {4, 5, 0}, 0.2f);
  auto* j = ball->gameObject().AddComponent<Joint>();
  j->connectedBody = rb;
  j->anchor = {-1, 0, 0};
  j->swingLimit = 170;
  float lowest = ball->transform().position().y;
  for (int k = 0; k < 20; ++k) {  // it swings to and fro: its lowest point, not where the 2 s end
    w.StepSeconds(0.1);
    lowest = std::min(lowest, ball->transform().position().y);
  }
  ASSERT_TRUE(j->IsConnected());
  EXPECT_NEAR(glm::length(ball->transform().position() - Vec3(3, 5, 0)), 1.f, 0.05f);
  EXPECT_LT(lowest, 4.5f) << "it swung down";
  // And the bone let go itself falls from there.
  Destroy(j);
  rb->SetIsKinematic(false);
  w.StepSeconds(0.3);
  EXPECT_NEAR(bone->transform().position().x, 3.f, 0.01f);
  EXPECT_LT(bone->transform().position().y, 4.9f);
}

TEST_F(JointTest, CopyOfAJoinedFigureGetsJointsOfItsOwn) {
  GameObject* root = GameObject::Create("Figure");
  GameObject* hookObj = GameObject::Create("Hook", &root->transform());
  hookObj->transform().SetPosition({0, 5, 0});
  auto* hook = hookObj->AddComponent<Rigidbody>();
  hook->SetIsKinematic(true);
  hookObj->AddComponent<SphereCollider>()->radius = 0.1f;
  GameObject* ballObj = GameObject::Create("Ball", &root->transform());
  ballObj->transform().SetPosition({1, 5, 0});
  ballObj->AddComponent<Rigidbody>();
  ballObj->AddComponent<SphereCollider>()->radius = 0.2f;
  auto* j = ballObj->AddComponent<Joint>();
  j->connectedBody = hook;
  j->anchor = {-1, 0, 0};
  j->swingLimit = 170;
  w.StepSeconds(0.2);

  GameObject* copy = Instantiate(*root);
  copy->transform().SetPosition({10, 0, 0});
  w.StepSeconds(2);
  Joint* cj = copy->transform().Find("Ball")->gameObject().GetComponent<Joint>();
  ASSERT_NE(cj, nullptr);
  EXPECT_TRUE(cj->IsConnected());
  EXPECT_TRUE(j->IsConnected());
  Vec3 hookPos = copy->transform().Find("Hook")->position();
  EXPECT_NEAR(hookPos.x, 10, 1e-3f);
  EXPECT_NEAR(glm::length(cj->transform().position() - hookPos), 1.f, 0.05f);
}

}  // namespace
}  // namespace engine::physics_test

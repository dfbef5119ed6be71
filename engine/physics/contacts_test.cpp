#include <algorithm>
#include <map>

#include "engine/physics/test_scene.h"

namespace engine::physics_test {
namespace {

using ContactsTest = PhysicsFixture;

TEST_F(ContactsTest, LandingFiresOnceOnBothSidesWithAPointOnTheSurface) {
  GameObject* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  Rigidbody* ball = Ball("Ball", {0, 5, 0});
  auto* ballRec = ball->gameObject().AddComponent<Recorder>();
  w.StepSeconds(4);  // lands, settles, sleeps

  ASSERT_EQ(ballRec->hits.size(), 1u);
  ASSERT_EQ(groundRec->hits.size(), 1u);
  const Collision& seenByBall = ballRec->hits[0];
  EXPECT_EQ(seenByBall.gameObject.Get(), ground);
  EXPECT_EQ(seenByBall.collider.Get(), ground->GetComponent<Collider>());
  EXPECT_EQ(seenByBall.thisCollider.Get(), ball->GetComponent<Collider>());
  EXPECT_EQ(seenByBall.rigidbody.Get(), nullptr);
  ASSERT_GE(seenByBall.contactCount(), 1);
  const ContactPoint& p = seenByBall.GetContact(0);
  EXPECT_NEAR(p.point.y, 0.f, 1e-3f) << "on the ground's top face";
  EXPECT_NEAR(p.point.x, 0.f, 0.05f);
  EXPECT_NEAR(p.normal.y, 1.f, 1e-3f) << "from the ground towards the ball";
  EXPECT_GT(seenByBall.relativeVelocity.y, 5.f) << "the ground rises towards the ball at the impact speed";

  const Collision& seenByGround = groundRec->hits[0];
  EXPECT_EQ(seenByGround.gameObject.Get(), &ball->gameObject());
  EXPECT_EQ(seenByGround.rigidbody.Get(), ball);
  EXPECT_NEAR(seenByGround.GetContact(0).normal.y, -1.f, 1e-3f);
  EXPECT_LT(seenByGround.GetContact(0).point.y, 0.f) << "on the ball, which sank in at the impact";
  EXPECT_NEAR(seenByGround.relativeVelocity.y, -seenByBall.relativeVelocity.y, 1e-4f);

  // Lifted clear and dropped again: a new touch, a new call.
  ball->transform().SetPosition({0, 3, 0});
  w.StepSeconds(3);
  EXPECT_EQ(ballRec->hits.size(), 2u);
  EXPECT_EQ(groundRec->hits.size(), 2u);
}

// A fast body that the solver stops or turns short of the surface (continuous detection)
// still touched it during the step, and must be told.
TEST_F(ContactsTest, AFastBodyStoppedAtASurfaceIsToldOfTheContact) {
  Physics::SetGravity(Vec3(0));
  struct Case {
    float distance, speed;
  };
  for (Case c : {Case{3, 90}, Case{4.2f, 90}, Case{7.7f, 90}, Case{5, 180}, Case{2, 40}}) {
    SCOPED_TRACE(c.distance);
    GameObject* wall = Box("Wall", {0, 0, c.distance}, {4, 4, 2});
    auto* wallRec = wall->AddComponent<Recorder>();
    Rigidbody* slug = Ball("Slug", {0, 0, 0}, 0.3f);
    slug->SetMass(0.1f);
    slug->SetUseGravity(false);
    slug->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    auto* rec = slug->gameObject().AddComponent<Recorder>();
    slug->SetVelocity({0, 0, c.speed});
    w.StepSeconds(0.25);
    EXPECT_LT(slug->transform().position().z, c.distance) << "stopped at the wall";
    EXPECT_EQ(rec->hits.size(), 1u);
    EXPECT_EQ(wallRec->hits.size(), 1u);
    if (!rec->hits.empty()) {
      ASSERT_GE(rec->hits[0].contactCount(), 1);
      EXPECT_NEAR(rec->hits[0].GetContact(0).point.z, c.distance - 1, 0.35f) << "on the wall's face";
    }
    w.runtime().DestroyImmediate(wall);
    w.runtime().DestroyImmediate(&slug->gameObject());
  }
}

// A fast body's sweep ahead stops it at the first thing on its line, whether that stands
// still, sleeps, or is moved by code.
TEST_F(ContactsTest, AFastBodyStopsAtTheFirstThingOnItsLine) {
  Physics::SetGravity(Vec3(0));
  GameObject* wall = Box("Wall", {0, 0, 12}, {20, 4, 0.2f});
  GameObject* crate = Box("Crate", {0, 0, 5});
  Rigidbody* crateBody = crate->AddComponent<Rigidbody>();
  crateBody->Sleep();
  GameObject* mover = Box("Mover", {3, 0, 7});
  mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
  struct Case {
    float x;
    GameObject* first;
    float face;  // the near face of what it hits, along z
  };
  for (Case c : {Case{0, crate, 4.5f}, Case{3, mover, 6.5f}, Case{-3, wall, 11.9f}}) {
    SCOPED_TRACE(c.first->name);
    mover->transform().SetPosition({3, 0, 7});  // moved by code every frame
    Rigidbody* slug = Ball("Slug", {c.x, 0, 0}, 0.1f);
    slug->SetMass(0.05f);
    slug->SetUseGravity(false);
    slug->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    auto* rec = slug->gameObject().AddComponent<Recorder>();
    slug->SetVelocity({0, 0, 200});  // 4 m a step at 50 steps a second
    for (int i = 0; i < 30 && rec->hits.empty(); ++i) {
      mover->transform().SetPosition({3, 0, 7 + 0.001f * static_cast<float>(i % 2)});
      w.Step();
    }
    ASSERT_FALSE(rec->hits.empty());
    EXPECT_EQ(rec->hits[0].gameObject.Get(), c.first);
    EXPECT_LT(slug->transform().position().z, c.face + 0.1f);
    w.runtime().DestroyImmediate(&slug->gameObject());
    w.Step();
  }
}

// A fast body leaves Bullet a contact ahead of the step it would hit in; taking the body
// away in that frame must take that contact with it (the sanitizer build reads freed
// memory otherwise, when removing what it touched looks for sleepers on it).
TEST_F(ContactsTest, AFastBodyTakenAwayBeforeItsHitLeavesNoContactBehind) {
  Physics::SetGravity(Vec3(0));
  for (float distance : {3.f, 4.5f, 6.f}) {
    SCOPED_TRACE(distance);
    GameObject* wall = Box("Wall", {0, 0, distance}, {4, 4, 2});
    Rigidbody* wallBody = wall->AddComponent<Rigidbody>();
    wallBody->SetUseGravity(false);
    Rigidbody* slug = Ball("Slug", {0, 0, 0}, 0.3f);
    slug->SetMass(0.1f);
    slug->SetUseGravity(false);
    slug->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    auto* rec = slug->gameObject().AddComponent<Recorder>();
    slug->SetVelocity({0, 0, 120});
    for (int i = 0; i < 30 && rec->hits.empty(); ++i) w.Step();
    ASSERT_FALSE(rec->hits.empty()) << "it reached the wall";
    w.runtime().DestroyImmediate(&slug->gameObject());
    w.runtime().DestroyImmediate(wall);
    w.Step();
  }
}

TEST_F(ContactsTest, AFastBodyGlancingOffTheGroundIsToldOfTheContact) {
  Physics::SetGravity(Vec3(0));
  GameObject* ground = Ground();
  int missed = 0, total = 0;
  for (float down : {2.f, 5.f, 9.f, 15.f, 22.f, 30.f}) {
    for (float height : {0.5f, 0.9f, 1.3f, 2.1f}) {
      Rigidbody* slug = Ball("Slug", {0, height, 0}, 0.3f);
      slug->SetMass(0.1f);
      slug->SetUseGravity(false);
      slug->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
      auto* rec = slug->gameObject().AddComponent<Recorder>();
      slug->SetVelocity({0, -down, 90});
      w.StepSeconds(0.3);
      ++total;
      const bool touched = slug->velocity().y > -down + 0.5f;  // the ground turned or stopped it
      if (touched && rec->hits.empty()) ++missed;
      w.runtime().DestroyImmediate(&slug->gameObject());
    }
  }
  (void)ground;
  EXPECT_EQ(missed, 0) << "of " << total << " slugs turned by the ground, these heard nothing";
}

TEST_F(ContactsTest, RestingStacksDoNotReEnter) {
  GameObject* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  std::vector<Recorder*> recs;
  // Three towers of four boxes, slightly offset, and a row of loose shapes.
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      GameObject* g = Box("Crate", {t * 3.f + 0.05f * static_cast<float>(i), 0.5f + static_cast<float>(i), 0});
      g->AddComponent<Rigidbody>();
      recs.push_back(g->AddComponent<Recorder>());
    }
  for (int i = 0; i < 4; ++i) {
    Rigidbody* b = Ball("Ball", {static_cast<float>(i) * 2, 0.5f, 5}, 0.5f);
    recs.push_back(b->gameObject().AddComponent<Recorder>());
  }
  w.StepSeconds(6);
  // Each crate touches the one below (or the ground) and the one above; balls the ground.
  std::map<std::pair<uint64_t, uint64_t>, int> perPair;
  for (Recorder* r : recs)
    for (const Collision& c : r->hits) ++perPair[{c.thisCollider->InstanceId(), c.collider->InstanceId()}];
  for (const Collision& c : groundRec->hits) ++perPair[{c.thisCollider->InstanceId(), c.collider->InstanceId()}];
  for (auto& [pair, n] : perPair) EXPECT_EQ(n, 1) << pair.first << " with " << pair.second;
  EXPECT_EQ(groundRec->hits.size(), 7u);
  EXPECT_EQ(perPair.size(), 2u * (3 * 4 + 4));
}

TEST_F(ContactsTest, StaticAndKinematicPairsDoNotCollide) {
  GameObject* ground = Ground();
  auto* rec = ground->AddComponent<Recorder>();
  GameObject* piece = Box("Piece", {0, 0.4f, 0});  // sunk into the ground
  piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Box("Other static", {0.5f, 0.4f, 0});
  GameObject* next = Box("Next piece", {0.9f, 0.4f, 0});
  next->AddComponent<Rigidbody>()->SetIsKinematic(true);
  w.StepSeconds(0.5);
  EXPECT_TRUE(rec->hits.empty());
  EXPECT_EQ(physics.PairCount(), 0u) << "nothing for the step to look at";
  next->GetComponent<Rigidbody>()->SetIsKinematic(false);
  w.StepSeconds(0.1);
  EXPECT_GT(physics.PairCount(), 0u);
  EXPECT_EQ(rec->hits.size(), 1u) << "a dynamic piece collides with the ground";
}

TEST_F(ContactsTest, ChildCollidersFormOneBody) {
  Ground();
  // A dumbbell: the body on the root, the weights on two children.
  GameObject* root = Object("Dumbbell", {0, 3, 0});
  auto* rb = root->AddComponent<Rigidbody>();
  auto* rootRec = root->AddComponent<Recorder>();
  GameObject* left = Box("Left", {-1, 3, 0});
  GameObject* right = Box("Right", {1, 3, 0});
  left->transform().SetParent(&root->transform());
  right->transform().SetParent(&root->transform());
  auto* rightRec = right->AddComponent<Recorder>();
  w.StepSeconds(4);

  EXPECT_EQ(physics.BodyCount(), 2u) << "ground and one compound";
  EXPECT_EQ(left->GetComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_NEAR(root->transform().position().y, 0.5f, 0.03f) << "the weights hold it up";
  EXPECT_NEAR(left->transform().position().x, -1.f, 0.05f);
  EXPECT_NEAR(glm::angle(root->transform().rotation()), 0.f, 0.02f);
  // Each weight touches the ground: the body's object hears both, each weight its own.
  EXPECT_EQ(rootRec->hits.size(), 2u);
  ASSERT_EQ(rightRec->hits.size(), 1u);
  EXPECT_EQ(rightRec->hits[0].thisCollider.Get(), right->GetComponent<Collider>());

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.Get(), right->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody.Get(), rb);
  std::vector<Collider*> near = Physics::OverlapSphere({-1, 0.5f, 0}, 0.2f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0], left->GetComponent<Collider>());

  // A weight switched off leaves the rest of the body in the world.
  left->SetActive(false);
  EXPECT_FALSE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit, 4.f));  // the body is rebuilt at the step
  w.StepSeconds(0.1);
  // The weight left rests flat, its top at y = 1: reach past it, short of the ground.
  ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit, 4.5f));
  EXPECT_EQ(hit.collider.Get(), right->GetComponent<Collider>());
  EXPECT_FALSE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit, 4.5f));
}

// A body with its one collider away from its origin, on its own object or on a child (a
// limb about its joint): it rests where the collider puts it, and contacts, rays and
// bounds name that collider.
TEST_F(ContactsTest, ALoneColliderOffTheBodysOriginActsWhereItSits) {
  for (bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "on a child" : "on the body's object");
    GameObject* ground = Ground();
    auto* groundRec = ground->AddComponent<Recorder>();
    GameObject* limb = Object("Limb", {0, 3, 0});
    auto* rb = limb->AddComponent<Rigidbody>();
    GameObject* holder = limb;
    if (onChild) {
      holder = Object("Part", {0, 3, 0});
      holder->transform().SetParent(&limb->transform());
    }
    auto* box = holder->AddComponent<BoxCollider>();
    box->size = {0.4f, 0.4f, 0.4f};
    box->center = {1, 0.5f, 0};
    w.StepSeconds(3);
    EXPECT_NEAR(limb->transform().position().y, -0.3f, 0.03f) << "the box's bottom on the ground";
    EXPECT_NEAR(limb->transform().position().x, 0.f, 0.02f);
    EXPECT_NEAR(box->bounds().center.x, 1.f, 0.02f);
    EXPECT_NEAR(box->bounds().center.y, 0.2f, 0.03f);
    ASSERT_EQ(groundRec->hits.size(), 1u);
    EXPECT_EQ(groundRec->hits[0].collider.Get(), box);
    EXPECT_EQ(groundRec->hits[0].rigidbody.Get(), rb);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider.Get(), box);
    EXPECT_NEAR(hit.point.y, 0.4f, 0.03f);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 4.9f)) << "nothing at the origin itself";
    w.runtime().DestroyImmediate(limb);
    w.runtime().DestroyImmediate(ground);
  }
}

TEST_F(ContactsTest, TriggerReportsAnEnteringColliderAndPushesNothing) {
  Ground(-5);
  GameObject* zone = Box("Zone", {0, 0, 0}, Vec3(2));
  zone->GetComponent<Collider>()->isTrigger = true;
  auto* zoneRec = zone->AddComponent<Recorder>();
  Rigidbody* ball = Ball("Ball", {0, 3, 0});
  auto* ballRec = ball->gameObject().AddComponent<Recorder>();
  w.StepSeconds(3);

  ASSERT_EQ(zoneRec->entered.size(), 1u);
  EXPECT_EQ(zoneRec->entered[0].Get(), ball->GetComponent<Collider>());
  EXPECT_TRUE(zoneRec->hits.empty());
  // The entering side hears it too, and the ball went on to the ground.
  ASSERT_EQ(ballRec->entered.size(), 1u);
  EXPECT_EQ(ballRec->entered[0].Get(), zone->GetComponent<Collider>());
  EXPECT_NEAR(ball->transform().position().y, -4.5f, 0.03f);
  ASSERT_EQ(ballRec->hits.size(), 1u);
  EXPECT_EQ(ballRec->hits[0].gameObject->name, "Ground");
}

TEST_F(ContactsTest, TriggerCarriedByAKinematicBodySeesStaticColliders) {
  Box("Wall", {0, 0, 5});
  GameObject* probe = Object("Probe", {0, 0, 0});
  probe->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* sensor = probe->AddComponent<SphereCollider>();
  sensor->isTrigger = true;
  auto* rec = probe->AddComponent<Recorder>();
  w.StepSeconds(0.1);
  EXPECT_TRUE(rec->entered.empty());
  probe->transform().SetPosition({0, 0, 4.8f});
  w.StepSeconds(0.1);
  ASSERT_EQ(rec->entered.size(), 1u);
  EXPECT_EQ(rec->entered[0]->gameObject().name, "Wall");
}

// Animated bones: kinematic bodies carrying triggers, touching each other and the ground.
TEST_F(ContactsTest, TriggerPairsOfUnsimulatedBodiesExistOnlyForAListener) {
  Ground();
  auto bone = [](const std::string& name, const Vec3& pos) {
    GameObject* g = Object(name, pos);
    g->AddComponent<Rigidbody>()->SetIsKinematic(true);
    g->AddComponent<SphereCollider>()->isTrigger = true;
    return g;
  };
  GameObject* thigh = bone("Thigh", {0, 0.3f, 0});
  bone("Shin", {0.6f, 0.3f, 0});
  w.StepSeconds(0.1);
  EXPECT_EQ(physics.PairCount(), 0u) << "nobody hears these: nothing for the step to look at";

  // A listener joins later (the gunship is one): its pairs come back, and it hears them.
  auto* rec = thigh->AddComponent<Recorder>();
  w.StepSeconds(0.1);
  EXPECT_EQ(physics.PairCount(), 2u) << "thigh with shin and with the ground; shin with the ground stays out";
  std::vector<std::string> names;
  for (auto& c : rec->entered) names.push_back(c->gameObject().name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ground", "Shin"}));
}

// A battle's bone triggers move every step far from the one listener (the gunship), and
// their broadphase boxes may wait while they do: wherever one has gone, a listener that
// comes to it hears it, and queries that see triggers find it there.
TEST_F(ContactsTest, AnAnimatedTriggerFarFromListenersIsFoundWhereItWent) {
  GameObject* craft = Object("Craft", {0, 50, 0});
  craft->AddComponent<Rigidbody>()->SetIsKinematic(true);
  craft->AddComponent<SphereCollider>()->isTrigger = true;
  auto* heard = craft->AddComponent<Recorder>();
  GameObject* bone = Object("Bone", {0, 0, 0});
  bone->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* boneCollider = bone->AddComponent<SphereCollider>();
  boneCollider->radius = 0.3f;
  boneCollider->isTrigger = true;
  auto walk = [&](const Vec3& to) {  // a step at a time, as an animation moves it
    const Vec3 from = bone->transform().position();
    for (int i = 1; i <= 30; ++i) {
      bone->transform().SetPosition(glm::mix(from, to, i / 30.f));
      w.Step();
    }
  };
  walk({30, 0, 0});
  EXPECT_TRUE(heard->entered.empty());

  craft->transform().SetPosition({30, 0.5f, 0});  // comes to the bone, which stays put
  w.StepSeconds(0.1);
  ASSERT_EQ(heard->entered.size(), 1u);
  EXPECT_EQ(heard->entered[0].Get(), boneCollider);

  craft->transform().SetPosition({0, 50, 0});
  w.StepSeconds(0.1);
  walk({-30, 0, 0});
  EXPECT_EQ(Physics::OverlapSphere({-30, 0, 0}, 1.f), std::vector<Collider*>{boneCollider});
  std::vector<RaycastHit> swept = Physics::SphereCastAll({-30, 5, 0}, 0.2f, {0, -1, 0}, 10, LayerMask::kAllLayers,
                                                         QueryTriggerInteraction::Collide);
  ASSERT_EQ(swept.size(), 1u);
  EXPECT_EQ(swept[0].collider, boneCollider);
  RaycastHit hit;
  ASSERT_TRUE(
      Physics::Raycast({-30, 5, 0}, {0, -1, 0}, hit, 10, LayerMask::kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider, boneCollider);
  EXPECT_NEAR(hit.point.y, 0.3f, 1e-3f);
}

// A trigger pushes nothing, so even a simulated body inside one makes a pair only for
// someone to hear it (shots and ragdolls among a battle's bone triggers).
TEST_F(ContactsTest, TriggerPairsWithASimulatedBodyExistOnlyForAListener) {
  Ground();
  GameObject* zone = Box("Zone", {0, 0.5f, 0}, Vec3(2));
  zone->GetComponent<Collider>()->isTrigger = true;
  Ball("Ball", {0, 0.5f, 0});  // resting on the ground, inside the zone
  w.StepSeconds(0.1);
  EXPECT_EQ(physics.PairCount(), 1u) << "the ball with the ground only";

  auto* rec = zone->AddComponent<Recorder>();
  w.StepSeconds(0.1);
  EXPECT_EQ(physics.PairCount(), 2u) << "and with the zone, now that it is heard";
  ASSERT_EQ(rec->entered.size(), 1u);
  EXPECT_EQ(rec->entered[0]->gameObject().name, "Ball");
}

TEST_F(ContactsTest, ABodyNeverTriggersOnItsOwnColliders) {
  GameObject* ground = Ground();
  Rigidbody* ball = Ball("Ball", {0, 3, 0});
  GameObject* sensor = Object("Sensor", {0, 3, 0});
  sensor->transform().SetParent(&ball->transform());
  auto* zone = sensor->AddComponent<SphereCollider>();
  zone->isTrigger = true;
  zone->radius = 1;
  auto* rec = ball->gameObject().AddComponent<Recorder>();
  w.StepSeconds(3);
  ASSERT_EQ(rec->entered.size(), 1u);
  EXPECT_EQ(rec->entered[0].Get(), ground->GetComponent<Collider>()) << "the sensor met the ground";
  EXPECT_EQ(rec->hits.size(), 1u);

  // Without its body the sensor stands alone; with a body again it is carried again.
  GameObject* holder = &ball->gameObject();
  Destroy(ball);
  w.Step(1);
  physics.Sync();
  EXPECT_EQ(physics.BodyCount(), 3u) << "ground, the ball's sphere and the sensor, both static now";
  auto* again = holder->AddComponent<Rigidbody>();
  w.StepSeconds(0.1);
  EXPECT_EQ(physics.BodyCount(), 3u);
  EXPECT_EQ(rec->entered.size(), 1u) << "still not its own colliders";
  again->transform().SetPosition({0, 5, 0});
  w.StepSeconds(3);
  EXPECT_EQ(rec->entered.size(), 2u) << "the carried sensor met the ground again";
}

// The bodies of one figure (a body and those below it, as a ragdoll's limbs) never collide
// with each other; with anything else they do.
TEST_F(ContactsTest, BodiesOfOneFigureDoNotCollideWithEachOther) {
  GameObject* pelvis = Box("Pelvis", {0, 5, 0}, Vec3(0.5f));
  pelvis->AddComponent<Rigidbody>()->SetUseGravity(false);
  auto part = [&](const char* name, const Vec3& at, GameObject* parent) {
    GameObject* g = Box(name, at, Vec3(0.5f));
    if (parent) g->transform().SetParent(&parent->transform());
    g->AddComponent<Rigidbody>()->SetUseGravity(false);
    return g->AddComponent<Recorder>();
  };
  Recorder* arm = part("Arm", {3, 5, 0}, pelvis);
  Recorder* leg = part("Leg", {3.3f, 5, 0}, pelvis);  // through the arm
  Recorder* hand = part("Hand", {0.3f, 5, 0}, &arm->gameObject());  // through the pelvis, a level down
  Recorder* other = part("Other", {3.15f, 5.4f, 0}, nullptr);  // through both from above
  w.StepSeconds(0.2);
  auto names = [](const Recorder* r) {
    std::vector<std::string> n;
    for (const Collision& c : r->hits) n.push_back(c.gameObject->name);
    std::sort(n.begin(), n.end());
    return n;
  };
  EXPECT_EQ(names(arm), std::vector<std::string>{"Other"});
  EXPECT_EQ(names(leg), std::vector<std::string>{"Other"});
  EXPECT_TRUE(names(hand).empty());
  EXPECT_EQ(names(other), (std::vector<std::string>{"Arm", "Leg"}));
}

TEST_F(ContactsTest, LayersThatDoNotCollidePassThrough) {
  Ground(0, "Bullet");
  Rigidbody* debris = Ball("Debris", {0, 2, 0}, 0.5f, "Debris");
  Rigidbody* plain = Ball("Plain", {3, 2, 0});
  w.StepSeconds(4);
  EXPECT_LT(debris->transform().position().y, -2.f);
  EXPECT_NEAR(plain->transform().position().y, 0.5f, 0.03f);
  ASSERT_TRUE(plain->IsSleeping());
  // Turned to debris while asleep on the ground: it drops through at once.
  plain->gameObject().SetLayer(LayerMask::NameToLayer("Debris"));
  w.StepSeconds(1);
  EXPECT_LT(plain->transform().position().y, -1.f);
}

// A building piece left alone is parked: a crate on it sleeps; moved, it wakes the crate.
TEST_F(ContactsTest, ResterOnAnUnmovedKinematicBodySleepsAndWakesWhenItMoves) {
  Ground(-10);
  GameObject* lift = Box("Lift", {0, 0, 0}, {3, 1, 3});
  lift->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Rigidbody* crate = Box("Crate", {0, 1.5f, 0})->AddComponent<Rigidbody>();
  w.StepSeconds(4);
  EXPECT_NEAR(crate->transform().position().y, 1.f, 0.03f);
  EXPECT_TRUE(crate->IsSleeping()) << "a still kinematic support must not keep it awake";
  EXPECT_FALSE(lift->GetComponent<Rigidbody>()->IsSleeping()) << "kinematic bodies never report sleep";

  // Raised by code: the crate is pushed up with it, and falls when the lift slides away.
  for (int i = 1; i <= 20; ++i) {
    lift->transform().SetPosition({0, 0.05f * static_cast<float>(i), 0});
    w.Step();
  }
  EXPECT_GT(crate->transform().position().y, 1.8f);
  lift->transform().SetPosition({10, 1, 0});
  w.StepSeconds(1);
  EXPECT_LT(crate->transform().position().y, 0.f);
}

TEST_F(ContactsTest, SleepingBodiesFallWhenTheirSupportGoes) {
  Ground();
  GameObject* pedestal = Box("Pedestal", {0, 1, 0}, {1, 2, 1});
  GameObject* shelf = Box("Shelf", {5, 1, 0}, {1, 2, 1});
  std::vector<Rigidbody*> crates;
  for (float x : {0.f, 5.f})
    for (int i = 0; i < 2; ++i) {
      GameObject* g = Box("Crate", {x, 2.5f + static_cast<float>(i), 0});
      crates.push_back(g->AddComponent<Rigidbody>());
    }
  w.StepSeconds(4);
  for (Rigidbody* c : crates) ASSERT_TRUE(c->IsSleeping());
  w.runtime().DestroyImmediate(pedestal);
  shelf->transform().SetPosition({5, -3, 0});  // a static support moved away
  w.StepSeconds(2);
  for (Rigidbody* c : crates) EXPECT_LT(c->transform().position().y, 2.f) << c->transform().position().x;
}

// A handler may destroy, deactivate or re-layer either side in the middle of delivery.
// What rests on a removed body falls; what only lies close by sleeps on.
TEST_F(ContactsTest, RemovingABodyWakesOnlyWhatTouchesIt) {
  Ground();
  GameObject* slab = Box("Slab", {0, 0.25f, 0}, {4, 0.5f, 4});
  Rigidbody* slabBody = slab->AddComponent<Rigidbody>();
  Rigidbody* onTop = Box("On top", {0, 1, 0})->AddComponent<Rigidbody>();
  Rigidbody* beside = Box("Beside", {2.52f, 0.5f, 0})->AddComponent<Rigidbody>();  // 2 cm from the slab
  w.StepSeconds(3);
  ASSERT_TRUE(slabBody->IsSleeping() && onTop->IsSleeping() && beside->IsSleeping());
  w.runtime().DestroyImmediate(slab);
  EXPECT_FALSE(onTop->IsSleeping());
  EXPECT_TRUE(beside->IsSleeping());
  w.StepSeconds(1);
  EXPECT_NEAR(onTop->transform().position().y, 0.5f, 0.03f) << "it fell to the ground";
}

// Resting next to something that never rests, without touching it: the crate sleeps. A
// box that does touch the restless one is kept awake with it.
TEST_F(ContactsTest, ABodyRestingBesideARestlessOneSleepsUnlessTheyTouch) {
  Ground();
  Rigidbody* restless = Ball("Restless", {0, 0.5f, 0});
  Rigidbody* beside = Box("Beside", {1.02f, 0.5f, 0})->AddComponent<Rigidbody>();  // 2 cm away
  Rigidbody* touching = Box("Touching", {-1, 0.5f, 0})->AddComponent<Rigidbody>();
  for (int i = 0; i < 150; ++i) {
    restless->WakeUp();
    w.Step();
  }
  EXPECT_FALSE(restless->IsSleeping());
  EXPECT_TRUE(beside->IsSleeping());
  EXPECT_FALSE(touching->IsSleeping());
}

TEST_F(ContactsTest, HandlersMayDestroyOrChangeObjectsSafely) {
  enum class Act { DestroyOther, DestroySelf, DestroyOtherNow, DeactivateOther, RelayerOther, CreateObject };
  struct Case {
    const char* name;
    Act act;
    bool groundActs;  // else the first ball acts
    int groundCalls, firstBallCalls, secondBallCalls;
  };
  // The ground sits between the two balls in creation order, so delivery reaches
  // the first ball's pair first.
  // Pairs are delivered in id order: first ball and ground, then ground and second ball.
  const Case cases[] = {
      {"ball destroys the ground", Act::DestroyOther, false, 0, 1, 1},
      {"ball destroys itself", Act::DestroySelf, false, 2, 1, 1},
      {"ground destroys the ball at once", Act::DestroyOtherNow, true, 2, 1, 1},
      {"ground destroys itself", Act::DestroySelf, true, 1, 1, 1},
      {"ball deactivates the ground", Act::DeactivateOther, false, 0, 1, 0},
      {"ball moves the ground to a non-colliding layer", Act::RelayerOther, false, 2, 1, 1},
      {"ground creates an object", Act::CreateObject, true, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rigidbody* first = Ball("First", {-2, 0.6f, 0});
    GameObject* ground = Ground();
    Rigidbody* second = Ball("Second", {2, 0.6f, 0});
    auto* groundRec = ground->AddComponent<Recorder>();
    auto* firstRec = first->gameObject().AddComponent<Recorder>();
    auto* secondRec = second->gameObject().AddComponent<Recorder>();
    auto act = [&](Recorder& self, GameObject* other) {
      switch (c.act) {
        case Act::DestroyOther: Destroy(other); break;
        case Act::DestroySelf: Destroy(&self.gameObject()); break;
        case Act::DestroyOtherNow: w.runtime().DestroyImmediate(other); break;
        case Act::DeactivateOther: other->SetActive(false); break;
        case Act::RelayerOther: other->SetLayer(LayerMask::NameToLayer("UI")); break;
        case Act::CreateObject: Ball("Spawned", {0, 10, 0}); break;
      }
    };
    Recorder* actor = c.groundActs ? groundRec : firstRec;
    actor->onHit = [&](Recorder& self, const Collision& hit) {
      if (self.hits.size() == 1) act(self, hit.gameObject.Get());
    };
    int groundCalls = 0, firstCalls = 0, secondCalls = 0;
    groundRec->count = &groundCalls;
    firstRec->count = &firstCalls;
    secondRec->count = &secondCalls;
    w.StepSeconds(0.3);
    EXPECT_EQ(groundCalls, c.groundCalls);
    EXPECT_EQ(firstCalls, c.firstBallCalls);
    EXPECT_EQ(secondCalls, c.secondBallCalls);
    w.StepSeconds(0.5);  // the world goes on with whatever is left
    for (GameObject* left : {GameObject::Find("First"), GameObject::Find("Ground"), GameObject::Find("Second"),
                             GameObject::Find("Spawned")})
      if (left) w.runtime().DestroyImmediate(left);
    w.Step(1);
    EXPECT_EQ(physics.BodyCount(), 0u);
  }
}

}  // namespace
}  // namespace engine::physics_test

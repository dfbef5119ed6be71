/*
 * Places colliders with known sizes and positions through the fixture's helpers, then checks what
 * rays, sphere sweeps, overlaps and the debug list report about them, down to order and distance.
 * Many queries follow creation with no step between, which relies on a query building the queued
 * bodies itself. Layer and enabled changes must show at once as well, while moved or rescaled
 * transforms get a step first, since the step pushes them into the world. Expected distances are
 * worked out by hand from box faces, so changing a position or size means redoing the numbers
 * beside it.
 */
#include "engine/physics/test_scene.h"

namespace engine::physics_test {
namespace {

using QueriesTest = PhysicsFixture;

TEST_F(QueriesTest, RaycastReturnsTheClosestHitThatTheMaskAllows) {
  GameObject* near = Box("Near", {0, 0, 5}, Vec3(1), "Enemy");
  GameObject* mid = Box("Mid", {0, 0, 10}, Vec3(1), "Building");
  // At 60000 m this shows that an infinite ray really reaches far; the "only the far layer" case
  // below depends on it.
  GameObject* far = Box("Far", {0, 0, 60000});
  (void)far;
  RaycastHit hit;
  // The direction has length 2, so a distance counted in multiples of it would come out as 2.25.
  // Expecting 4.5 (centre at 5 minus half a metre) pins the result to world units.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));  // direction need not be unit length
  EXPECT_EQ(hit.collider.Get(), near->GetComponent<Collider>());
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
  // The box has no Rigidbody, so the hit names a collider and leaves the body null.
  EXPECT_EQ(hit.rigidbody.Get(), nullptr);

  struct Case {
    const char* what;
    float maxDistance;
    uint32_t mask;
    const char* expected;  // null: no hit
  };
  // The near face is at 4.5, so a length of 4 stops short of it and 4.6 just passes it. The first
  // two cases hide nearer boxes by mask, and the ray must go on through them instead of stopping.
  const Case cases[] = {
      {"mask skips the nearest", Physics::kInfinity, ~LayerMask::GetMask({"Enemy"}), "Mid"},
      {"only the far layer", Physics::kInfinity, LayerMask::GetMask({"Default"}), "Far"},
      {"too short", 4.f, LayerMask::kAllLayers, nullptr},
      {"just long enough", 4.6f, LayerMask::kAllLayers, "Near"},
      {"empty mask", Physics::kInfinity, 0, nullptr},
      {"zero length", 0.f, LayerMask::kAllLayers, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit h;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, h, c.maxDistance, c.mask);
    EXPECT_EQ(got, c.expected != nullptr) << c.what;
    // A wrong result is already reported above; this guard keeps a miss from being dereferenced
    // and a null name from being compared.
    if (got && c.expected) {
      EXPECT_EQ(h.collider->gameObject().name, c.expected) << c.what;
    }
  }
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "a zero direction hits nothing";

  // Hits must come back nearest first. The size is asserted, not just expected, because the lines
  // after it index three elements.
  std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->gameObject().name, "Near");
  EXPECT_EQ(all[1].collider->gameObject().name, "Mid");
  EXPECT_EQ(all[2].collider->gameObject().name, "Far");
  EXPECT_EQ(mid->GetComponent<Collider>(), all[1].collider.Get());
}

// Sweeps a sphere along +z past boxes that are thin, off to the side, out of reach, behind the
// start, or part of a shared body. Comparing whole name lists checks membership, order and the
// absence of duplicates together.
TEST_F(QueriesTest, SphereCastAllFindsEverythingAlongItsPathOnce) {
  Box("Thin", {0, 0, 5}, {4, 4, 0.1f});  // thinner than one step of a fast shot
  // Spans x from 0.25 to 0.75: a radius of 0.3 reaches it, the 0.1 used in a later case does not.
  Box("Beside", {0.5f, 0, 9}, Vec3(0.5f));  // off the centre line, within the radius
  Box("Wide", {3, 0, 12}, Vec3(1));  // out of reach
  GameObject* body = Object("Body", {0, 0, 15});  // a body of two colliders
  body->AddComponent<Rigidbody>()->SetIsKinematic(true);
  body->AddComponent<BoxCollider>()->size = Vec3(1);
  // Has no Rigidbody of its own, so its collider belongs to the parent's body. Both must still be
  // listed, so hits may be merged per collider but not per body.
  GameObject* part = GameObject::Create("Part", &body->transform());
  part->transform().SetPosition({0, 0, 16});
  part->AddComponent<BoxCollider>();
  GameObject* zone = Box("Zone", {0, 0, 19}, Vec3(1));
  zone->GetComponent<Collider>()->isTrigger = true;
  Box("Enemy", {0, 0, 22}, Vec3(1), "Enemy");
  Box("Behind", {0, 0, -3}, Vec3(1));

  auto names = [](const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider->gameObject().name);
    return out;
  };
  using V = std::vector<std::string>;
  auto hits =
      Physics::SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 30, LayerMask::kAllLayers, QueryTriggerInteraction::Collide);
  EXPECT_EQ(names(hits), (V{"Thin", "Beside", "Body", "Part", "Zone", "Enemy"}));
  ASSERT_FALSE(hits.empty());
  // The distance is how far the centre travels before contact: the face is at 4.95, less the
  // radius 0.3, giving 4.65. The hit point lies on the face itself, at 4.95.
  EXPECT_NEAR(hits[0].distance, 5 - 0.05f - 0.3f, 0.02f) << "where the sphere's surface meets the face";
  EXPECT_NEAR(hits[0].point.z, 4.95f, 0.02f);
  EXPECT_NEAR(hits[0].normal.z, -1, 1e-3f);
  EXPECT_EQ(hits[2].rigidbody.Get(), body->GetComponent<Rigidbody>());
  EXPECT_EQ(hits[3].rigidbody.Get(), body->GetComponent<Rigidbody>()) << "a child collider reports its own hit";

  struct Case {
    const char* what;
    float radius, length;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    V expected;
  };
  // In the "short" case the centre stops at 4, so the sphere's front gets to 4.3 and the first
  // face at 4.95 stays untouched.
  const Case cases[] = {
      {"thin sphere misses what is beside the line",
       0.1f,
       30,
       LayerMask::kAllLayers,
       QueryTriggerInteraction::Collide,
       {"Thin", "Body", "Part", "Zone", "Enemy"}},
      {"triggers left out",
       0.3f,
       30,
       LayerMask::kAllLayers,
       QueryTriggerInteraction::Ignore,
       {"Thin", "Beside", "Body", "Part", "Enemy"}},
      {"mask", 0.3f, 30, LayerMask::GetMask({"Enemy"}), QueryTriggerInteraction::Collide, {"Enemy"}},
      {"short", 0.3f, 4, LayerMask::kAllLayers, QueryTriggerInteraction::Collide, {}},
      {"zero length", 0.3f, 0, LayerMask::kAllLayers, QueryTriggerInteraction::Collide, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(Physics::SphereCastAll({0, 0, 0}, c.radius, {0, 0, 1}, c.length, c.mask, c.triggers)), c.expected)
        << c.what;
  EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 0}, 10).empty()) << "no direction";
}

// The three raycasts widen the filter one argument at a time, so the nearest visible box moves
// from Wall at 9 to Hidden at 6 to Zone at 3. The default mask leaves out the "Ignore Raycast"
// layer, and a full mask alone still does not bring in triggers.
TEST_F(QueriesTest, RaysIgnoreTriggersAndIgnoreRaycastUnlessAsked) {
  GameObject* zone = Box("Zone", {0, 0, 3});
  zone->GetComponent<Collider>()->isTrigger = true;
  Box("Hidden", {0, 0, 6}, Vec3(1), "Ignore Raycast");
  Box("Wall", {0, 0, 9});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Wall");
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, LayerMask::kAllLayers));
  EXPECT_EQ(hit.collider->gameObject().name, "Hidden");
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, LayerMask::kAllLayers,
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->gameObject().name, "Zone");
}

// Both the mask with the layer and the mask without it are tried before and after the change, so a
// filter that gained the new layer but kept the old one would fail.
TEST_F(QueriesTest, LayerChangeAtRunTimeChangesWhatARaySees) {
  GameObject* target = Box("Target", {0, 0, 5});
  const uint32_t enemies = LayerMask::GetMask({"Enemy"});
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, ~enemies));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, enemies));
  target->SetLayer(LayerMask::NameToLayer("Enemy"));
  // At once, without a step.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, ~enemies));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.f, enemies));

  // The same for a body, and for a layer that collides with nothing.
  Rigidbody* ball = Ball("Ball", {3, 0, 0});
  ball->SetUseGravity(false);
  // This ray runs along x = 3, clear of Target, whose box ends at x = 0.5.
  const Vec3 from(3, 0, -5), along(0, 0, 1);
  EXPECT_TRUE(Physics::Raycast(from, along, hit, 100.f, LayerMask::GetMask({"Default"})));
  ball->gameObject().SetLayer(LayerMask::NameToLayer("UI"));
  EXPECT_FALSE(Physics::Raycast(from, along, hit, 100.f, LayerMask::GetMask({"Default"})));
  // A layer that collides with nothing must still be found by a query that asks for it: the
  // query's mask decides, not which layers collide.
  EXPECT_TRUE(Physics::Raycast(from, along, hit, 100.f, LayerMask::GetMask({"UI"})));
}

// The exact vector comparisons check order as well as content; the expected lists follow the order
// in which the objects are created.
TEST_F(QueriesTest, OverlapReturnsExactlyTheCollidersInsideInIdOrder) {
  // Around a query sphere of radius 1 at the origin.
  SphereCollider* grazing = Object("Grazing", {0, 1.4f, 0})->AddComponent<SphereCollider>();  // 0.1 deep
  // The centre is 1.1 * sqrt(2) = 1.556 away, beyond the combined radii of 1.5, yet its bounding
  // box starts at 0.6 on x and y. A test on bounding boxes alone would wrongly return it.
  GameObject* corner = Object("Corner", {1.1f, 1.1f, 0});  // boxes overlap, shapes 0.06 apart
  corner->AddComponent<SphereCollider>();
  // Lies wholly within the query sphere without crossing its surface, so containment has to count
  // as overlap.
  BoxCollider* inside = Box("Inside", {0.2f, 0, 0}, Vec3(0.2f))->GetComponent<BoxCollider>();
  Box("Far", {5, 0, 0});
  BoxCollider* enemy = Box("Enemy", {0, -1.2f, 0}, Vec3(1), "Enemy")->GetComponent<BoxCollider>();
  GameObject* zone = Box("Zone", {0, 0, 0.5f});
  zone->GetComponent<Collider>()->isTrigger = true;
  Rigidbody* ball = Ball("Ball", {-1.3f, 0, 0});  // 0.2 deep
  ball->SetUseGravity(false);
  Collider* ballCollider = ball->GetComponent<Collider>();

  Collider* zoneCollider = zone->GetComponent<Collider>();
  std::vector<Collider*> expected = {grazing, inside, enemy, zoneCollider, ballCollider};
  std::vector<Collider*> got = Physics::OverlapSphere(Vec3(0), 1.f);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(Physics::OverlapSphere(Vec3(0), 1.f), got) << "the same order twice";
  std::vector<Collider*> masked = Physics::OverlapSphere(Vec3(0), 1.f, ~LayerMask::GetMask({"Enemy"}));
  EXPECT_EQ(masked, (std::vector<Collider*>{grazing, inside, zoneCollider, ballCollider}));
  std::vector<Collider*> solid =
      Physics::OverlapSphere(Vec3(0), 1.f, LayerMask::kAllLayers, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(solid, (std::vector<Collider*>{grazing, inside, enemy, ballCollider}));
  EXPECT_TRUE(Physics::OverlapSphere({50, 50, 50}, 1.f).empty());
}

TEST_F(QueriesTest, OverlapSeesBoxesWithTheEdgesAndCornersTheSimulationRounds) {
  // A box's collision margin (4 cm here) rounds its edges and corners: a sphere that would just
  // touch the sharp corner misses the rounded one. Spheres of radius 0.5 around 1 m boxes.
  struct Case {
    const char* what;
    Vec3 centre;
    bool touches;
  };
  // Components of unit vectors along an edge and a corner diagonal, so the factors below are
  // distances from the cube's centre. The sharp edge is at 0.707, touched up to 1.207; rounded it
  // is at 0.46 * 1.414 + 0.04 = 0.691, touched up to 1.191. So 1.18 touches and 1.20 does not. For
  // corners the limits are 1.366 sharp and 1.337 rounded.
  const float d2 = 1 / std::sqrt(2.f), d3 = 1 / std::sqrt(3.f);
  const Case cube[] = {
      {"face, 1 cm deep", {0, 0, 0.99f}, true},
      {"face, 1 cm off", {0, 0, 1.01f}, false},
      {"edge, inside the rounding", Vec3(d2, d2, 0) * 1.18f, true},
      {"edge, only the sharp edge", Vec3(d2, d2, 0) * 1.20f, false},
      {"corner, inside the rounding", Vec3(d3, d3, -d3) * 1.33f, true},
      {"corner, only the sharp corner", Vec3(d3, d3, -d3) * 1.355f, false},
  };
  BoxCollider* box = Box("Cube", {0, 0, 0})->GetComponent<BoxCollider>();
  for (const Case& c : cube) {
    std::vector<Collider*> got = Physics::OverlapSphere(c.centre, 0.5f);
    EXPECT_EQ(got == std::vector<Collider*>{box}, c.touches) << c.what;
  }

  // A long box turned 30 degrees about y, and a body of two boxes 0.8 m apart: only the part
  // the sphere meets is found.
  GameObject* beam = Box("Beam", {10, 0, 0}, {4, 1, 1});
  beam->transform().SetEulerAngles({0, 30, 0});
  GameObject* pair = Object("Pair", {0, 0, 10});
  // Kinematic, so gravity does not move it during the step below.
  pair->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* left = pair->AddComponent<BoxCollider>();
  left->center = {-0.9f, 0, 0};
  auto* right = pair->AddComponent<BoxCollider>();
  right->center = {0.9f, 0, 0};
  w.Step();
  Collider* beamCollider = beam->GetComponent<Collider>();
  // The beam's end: 2 m along its axis, which points to (cos 30, 0, -sin 30).
  const Vec3 axis(std::cos(glm::radians(30.f)), 0, -std::sin(glm::radians(30.f)));
  // The beam's end is 2 m out and the sphere adds 0.5, hence 2.49 against 2.51. At x = 12.3 an
  // unturned beam would be 0.3 away and touch, but the turned one's side is 2.3 * sin 30 - 0.5 =
  // 0.65 away. The pair's boxes start at x = -0.4 and 0.4, so a sphere between them reaches both.
  const struct {
    const char* what;
    Vec3 centre;
    std::vector<Collider*> expected;
  } placed[] = {
      {"past the turned beam's end", Vec3(10, 0, 0) + axis * 2.49f, {beamCollider}},
      {"beyond it", Vec3(10, 0, 0) + axis * 2.51f, {}},
      {"where the unturned beam would end", Vec3(12.3f, 0, 0), {}},
      {"the right part only", {1.8f, 0, 10}, {right}},
      {"the left part only", {-1.8f, 0, 10}, {left}},
      {"between both", {0, 0, 10}, {left, right}},
  };
  for (const auto& c : placed) EXPECT_EQ(Physics::OverlapSphere(c.centre, 0.5f), c.expected) << c.what;
}

TEST_F(QueriesTest, MovingOrSwitchingOffAStaticColliderTakesEffect) {
  GameObject* holder = Object("Holder", {0, 0, 0});
  GameObject* wall = Box("Wall", {0, 0, 5});
  wall->transform().SetParent(&holder->transform());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  // The near face moves from 4.5 to 7.5. The short run that follows gives the world a fixed step
  // in which to pick up the moved transform.
  wall->transform().SetPosition({0, 0, 8});
  w.StepSeconds(0.05);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

  // The wall's own local position does not change here; its world z goes from 8 to 10, so a check
  // of local changes alone would miss the move.
  holder->transform().SetPosition({0, 0, 2});  // the parent carries it
  w.StepSeconds(0.05);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

  wall->GetComponent<Collider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "at once";
  wall->GetComponent<Collider>()->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  // Switching off and on again must leave one body, neither a leftover duplicate nor none; the
  // holder has no collider and adds nothing.
  EXPECT_EQ(physics.BodyCount(), 1u);
}

TEST_F(QueriesTest, TransformScaleAndCentreShapeTheCollider) {
  GameObject* g = Box("Scaled", {0, 0, 10});
  g->transform().SetLocalScale({2, 2, 4});
  g->GetComponent<BoxCollider>()->center = {0, 0, 0.5f};  // local units: 2 m forward once scaled
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 10.f, 1e-3f);  // centre at 12, half depth 2
  // A y scale of 2 makes the half height 1, so 0.9 is inside and 1.1 passes over.
  ASSERT_TRUE(Physics::Raycast({0, 0.9f, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 1.1f, 0}, {0, 0, 1}, hit));

  // Scaling at run time rebuilds the shape at the next step.
  g->transform().SetLocalScale({1, 1, 1});
  w.StepSeconds(0.05);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 10.f, 1e-3f);  // centre at 10.5, half depth 0.5
  // The distance is 10 both before and after rescaling, so it cannot prove the rebuild. This ray
  // can: at y = 0.6 it would hit the old half height of 1 but clears the new 0.5.
  EXPECT_FALSE(Physics::Raycast({0, 0.6f, 0}, {0, 0, 1}, hit));
  Bounds b = g->GetComponent<Collider>()->bounds();
  EXPECT_NEAR(b.center.z, 10.5f, 1e-3f);
  EXPECT_NEAR(b.extents.y, 0.5f, 0.05f);
}

TEST_F(QueriesTest, MeshGroundAndCapsules) {
  // Two triangles: a 20 m square at y = 1.
  GameObject* ground = Object("Mesh ground", {0, 1, 0}, "Ground");
  // The index order gives both triangles a normal along +y, towards the falling capsule. The
  // vertices are local at y = 0, and the object's position lifts the surface to y = 1.
  ground->AddComponent<MeshCollider>()->SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                                {0, 2, 1, 0, 3, 2});
  GameObject* pill = Object("Pill", {0, 4, 0});
  auto* cap = pill->AddComponent<CapsuleCollider>();
  cap->radius = 0.25f;
  // Total length with the round ends included, so the pill reaches from x = -1 to 1.
  cap->height = 2;
  cap->direction = 0;  // lying along X
  pill->AddComponent<Rigidbody>();
  // Long enough to fall from y = 4 and settle, with the centre one radius above the ground: 1 +
  // 0.25 = 1.25.
  w.StepSeconds(3);
  EXPECT_NEAR(pill->transform().position().y, 1.25f, 0.03f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.9f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Pill") << "the capsule reaches 1 m along X";
  ASSERT_TRUE(Physics::Raycast({1.1f, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "Mesh ground");
  EXPECT_NEAR(hit.point.y, 1.f, 1e-3f);
}

TEST_F(QueriesTest, DebugViewListsCollidersOnlyWhenOn) {
  Box("Box", {1, 2, 3}, {2, 2, 2});
  Ball("Ball", {0, 5, 0}, 0.5f);
  // Builds the bodies first, so the empty list below is due to the switch being off and not to an
  // empty world.
  physics.Sync();
  EXPECT_TRUE(Physics::DebugShapes().empty());
  Physics::debugView = true;
  std::vector<DebugShape> shapes = Physics::DebugShapes();
  // The switch is static and outlives the test, so it is reset before an ASSERT can return early
  // and leave it on for others.
  Physics::debugView = false;
  ASSERT_EQ(shapes.size(), 2u);
  // Looked up by kind, so the test does not depend on the order of the list.
  auto box = std::find_if(shapes.begin(), shapes.end(), [](auto& s) { return s.kind == DebugShape::Kind::Box; });
  ASSERT_NE(box, shapes.end());
  EXPECT_NEAR(glm::length(box->position - Vec3(1, 2, 3)), 0.f, 1e-4f);
  EXPECT_NEAR(box->size.x, 2.f, 1e-3f);
  auto ball = std::find_if(shapes.begin(), shapes.end(), [](auto& s) { return s.kind == DebugShape::Kind::Sphere; });
  ASSERT_NE(ball, shapes.end());
  // The size of a sphere is its diameter: a radius of 0.5 gives 1.
  EXPECT_NEAR(ball->size.x, 1.f, 1e-4f);
  EXPECT_FALSE(ball->color == box->color) << "moving and static bodies look different";
}

}  // namespace
}  // namespace engine::physics_test

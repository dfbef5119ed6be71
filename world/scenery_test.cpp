/*
 * Tests buildings, debris, light fittings and snowmen by building small scenes in code, stepping a
 * private world and reading the components back. SceneryTest supplies the world with physics,
 * navigation and the project's layers; SnowmanTest adds a hand-made template and a helper that
 * sets up an area. Creation and destruction show their effect through stepping, so the checks
 * follow a Step or StepSeconds, and the exact frame or time is often the point of the test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_filter.h"
#include "engine/testing/world.h"
#include "world/breakable_light.h"
#include "world/building.h"
#include "world/debris_area.h"
#include "world/snowman.h"
#include "world/snowman_area.h"

namespace patroller {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

// The layer table is static state shared by the whole process: SetUp fills it from the project's
// settings and TearDown restores the defaults, so no test passes its layers on to the next.
class SceneryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, where NameToLayer would otherwise
    // look up names that were not loaded.
    ASSERT_TRUE(engine::LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
    engine::InstallNav(w.runtime());
  }
  void TearDown() override { engine::LayerMask::ResetToDefaults(); }

  // A building whose mesh has exactly these local vertices.
  static Building* MakeBuilding(const std::vector<Vec3>& local, const Vec3& pos, const Vec3& scale = Vec3(1),
                                std::shared_ptr<engine::Mesh> shared = nullptr) {
    GameObject* g = GameObject::Create("Building");
    g->transform().SetPosition(pos);
    g->transform().SetLocalScale(scale);
    // A mesh passed in wins and `local` is ignored; that is how two buildings come to start from
    // one mesh.
    if (!shared) {
      shared = std::make_shared<engine::Mesh>();
      shared->SetVertices(local);
    }
    g->AddComponent<engine::MeshFilter>()->SetSharedMesh(shared);
    return g->AddComponent<Building>();
  }

  // Must stay above `physics`: members are initialised in declaration order, and InstallPhysics
  // needs the finished world's runtime.
  engine::testing::World w;
  engine::PhysicsWorld& physics = engine::InstallPhysics(w.runtime());
};

// --- Building -------------------------------------------------------------------------

TEST_F(SceneryTest, BuildingTakesWorldVerticesAndStartsOpaque) {
  GameObject* g = GameObject::Create("Tower");
  g->transform().SetPosition({10, 0, 0});
  // The quarter turn maps this square-based box onto itself but moves each corner to another one.
  // As vertices are compared index by index, leaving out the rotation would still be noticed.
  g->transform().SetEulerAngles({0, 90, 0});
  auto* mf = g->AddComponent<engine::MeshFilter>();
  mf->mesh_ = engine::PrimitiveType::Box;
  mf->size = {2, 4, 2};
  auto* b = g->AddComponent<Building>();
  w.Step();
  ASSERT_NE(b->mesh(), nullptr);
  // Fatal on a mismatch, because the loop below uses one index for both arrays.
  ASSERT_EQ(b->vertices().size(), b->mesh()->vertexCount());
  for (size_t i = 0; i < b->vertices().size(); ++i)
    EXPECT_LT(glm::length(b->vertices()[i] - g->transform().TransformPoint(b->mesh()->vertices()[i])), 1e-4f);
  for (const engine::Color32& c : b->mesh()->colors32()) EXPECT_EQ(c, (engine::Color32{255, 255, 255, 255}));
}

TEST_F(SceneryTest, HideUsesTheScaledRadiusAndKeepsTheVertexExactlyAtIt) {
  // Local x is doubled and shifted by 10: world x = 10 + 2 * local x, hit at x = 8.
  struct Case {
    float localX;
    bool hidden;
  };
  const Case cases[] = {
      {-1.0f, true},  // world 8: the centre
      {1.0f, true},  // world 12: distance 4
      {1.49f, true},  // world 12.98: just inside 5
      {1.5f, false},  // world 13: exactly at 5 stays
      {1.75f, false},  // world 13.5
      {-3.5f, false},  // world 3: distance 5 the other way
      {-3.49f, true},
  };
  // Vertex i comes from cases[i], so the colour at index i can be held against the same row later.
  std::vector<Vec3> local;
  for (const Case& c : cases) local.push_back({c.localX, 0, 0});
  // The doubled x scale tells world distance from local distance. In local space the hit would be
  // at (8 - 10) / 2 = -1, and the vertex at 1.5 only 2.5 away, well inside 5; in world space it is
  // exactly 5 away and has to stay.
  Building* b = MakeBuilding(local, {10, 0, 0}, {2, 1, 1});
  w.Step();
  b->Hide({8, 0, 0}, 2);  // 1.5 × 2 + 2 = 5
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(b->mesh()->colors32()[i].a == 0, cases[i].hidden) << "local x " << cases[i].localX;
  EXPECT_EQ(b->hideCount, 1);
  EXPECT_EQ(b->lastHidePos, Vec3(8, 0, 0));
}

TEST_F(SceneryTest, HolesOnlyGrowAndStayWithTheirBuilding) {
  auto shared = std::make_shared<engine::Mesh>();
  std::vector<Vec3> row;
  for (int i = 0; i < 20; ++i) row.push_back({static_cast<float>(i), 0, 0});
  shared->SetVertices(row);
  Building* a = MakeBuilding({}, Vec3(0), Vec3(1), shared);
  Building* other = MakeBuilding({}, Vec3(0), Vec3(1), shared);
  w.Step();
  // With adder 0 and multiplier 1 the size given to Hide is itself the radius, so the vertices,
  // one metre apart, can be counted by hand.
  a->hideRadiusAdder = 0;
  a->hideRadiusMultiplier = 1;
  a->Hide({0, 0, 0}, 2.5f);  // vertices 0, 1, 2
  EXPECT_EQ(a->HiddenCount(), 3);
  a->Hide({10, 0, 0}, 1.5f);  // 9, 10, 11
  // The count covers all holes so far: 3 from the first hit plus 3 from the second.
  EXPECT_EQ(a->HiddenCount(), 6);
  EXPECT_EQ(a->mesh()->colors32()[1].a, 0) << "the first hole is still there";
  // The last vertex is at x = 19, 11 m from this hit of radius 1.
  a->Hide({30, 0, 0}, 1);  // touches nothing
  EXPECT_EQ(a->HiddenCount(), 6);
  EXPECT_EQ(other->HiddenCount(), 0) << "each building has its own copy of the mesh";
  for (const engine::Color32& c : shared->colors32()) EXPECT_EQ(c.a, 255);
}

TEST_F(SceneryTest, BuildingWithoutAMeshOnlyRecordsTheHit) {
  // There is no MeshFilter, so nothing can be hidden, yet both calls have to be counted, including
  // the one made before the first step.
  auto* b = GameObject::Create("Shell")->AddComponent<Building>();
  b->Hide({1, 2, 3}, 4);  // before its first frame, too
  w.Step();
  b->Hide({1, 2, 3}, 4);
  EXPECT_EQ(b->hideCount, 2);
  EXPECT_EQ(b->mesh(), nullptr);
  EXPECT_EQ(b->HiddenCount(), 0);
}

// --- Debris ---------------------------------------------------------------------------

TEST_F(SceneryTest, PiecesWithNothingUnderThemComeLooseAndTheRestStands) {
  // Two columns of three 1 m blocks and a lintel across both tops, 5 m up a hill and turned:
  // the building's own ground is the underside of its lowest piece.
  Building* b = MakeBuilding({{0, 0, 0}}, {0, 5, 0});
  b->transform().SetEulerAngles({0, 30, 0});
  // A held piece is a kinematic body under the building; switching it to dynamic is what breaking
  // loose means throughout these tests.
  auto piece = [&](const char* name, Vec3 local, Vec3 size) {
    GameObject* g = GameObject::Create(name, &b->transform());
    g->transform().SetLocalPosition(local);
    g->SetLayer(engine::LayerMask::NameToLayer("Building"));
    g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    g->AddComponent<engine::BoxCollider>()->size = size;
    return g;
  };
  GameObject* left[3];
  GameObject* right[3];
  for (int i = 0; i < 3; ++i) {
    // Centres 1.02 m apart with blocks 1 m high leave 2 cm of air at each joint: the blocks span 0
    // to 1, 1.02 to 2.02 and 2.04 to 3.04. Support therefore has to bridge a small gap and cannot
    // depend on touching colliders.
    left[i] = piece("Left", {-1, 0.5f + i * 1.02f, 0}, {0.95f, 1, 0.95f});
    right[i] = piece("Right", {1, 0.5f + i * 1.02f, 0}, {0.95f, 1, 0.95f});
  }
  // Spans 3.06 to 3.56 in height, 2 cm above both columns, and 1.5 m to either side, so that
  // either column alone can carry it.
  GameObject* lintel = piece("Lintel", {0, 3.31f, 0}, {3, 0.5f, 0.95f});
  GameObject* debris = GameObject::Create("Debris Area");
  const int debrisLayer = engine::LayerMask::NameToLayer("Debris");
  w.Step();
  auto loose = [&](GameObject* g) { return !g->GetComponent<engine::Rigidbody>()->IsKinematic(); };

  // The return value is the number of pieces this call has set loose, so an intact building gives
  // 0.
  EXPECT_EQ(b->LoosenUnsupported(&debris->transform(), debrisLayer), 0) << "everything stands";
  // Break the left column's middle, as a shot does: the block above it falls, the lintel
  // still rests on the right column.
  left[1]->GetComponent<engine::Rigidbody>()->SetIsKinematic(false);
  left[1]->transform().SetParent(&debris->transform(), true);
  // Only left[2] counts: the broken middle block was already loose and has left the building.
  EXPECT_EQ(b->LoosenUnsupported(&debris->transform(), debrisLayer), 1);
  EXPECT_TRUE(loose(left[2]));
  EXPECT_EQ(left[2]->parent(), debris);
  EXPECT_EQ(left[2]->layer(), debrisLayer);
  EXPECT_FALSE(loose(lintel));
  EXPECT_FALSE(loose(left[0])) << "on the ground";
  // Then the right column's foot: the rest of it and the lintel have nothing left under them.
  right[0]->GetComponent<engine::Rigidbody>()->SetIsKinematic(false);
  right[0]->transform().SetParent(&debris->transform(), true);
  // One call has to follow the loss all the way up: right[1] stood on the foot, right[2] on
  // right[1], and the lintel on right[2] alone since the left column broke. That makes 3.
  EXPECT_EQ(b->LoosenUnsupported(&debris->transform(), debrisLayer), 3);
  EXPECT_TRUE(loose(right[1]) && loose(right[2]) && loose(lintel));
  EXPECT_FALSE(loose(left[0]));
}

TEST_F(SceneryTest, SupportSeesPiecesBrokenInPlaceAndPiecesAddedLater) {
  // A column of three blocks; nothing moves them to a debris area, so a broken block stays a
  // child of the building, only no longer held.
  Building* b = MakeBuilding({{0, 0, 0}}, {0, 0, 0});
  auto piece = [&](Vec3 local) {
    GameObject* g = GameObject::Create("Block", &b->transform());
    g->transform().SetLocalPosition(local);
    g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    g->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
    return g;
  };
  GameObject* column[3];
  // Centres at 0.5, 1.55 and 2.6 leave gaps of 5 cm between the blocks, wider than in the test
  // above and still counted as resting.
  for (int i = 0; i < 3; ++i) column[i] = piece({0, 0.5f + i * 1.05f, 0});
  const int debrisLayer = engine::LayerMask::NameToLayer("Debris");
  w.Step();
  auto loose = [&](GameObject* g) { return !g->GetComponent<engine::Rigidbody>()->IsKinematic(); };

  // The block stays a child at its old height, directly below column[2]. Being dynamic is enough
  // to end its support, and it is not counted again in the result of 1.
  column[1]->GetComponent<engine::Rigidbody>()->SetIsKinematic(false);
  EXPECT_EQ(b->LoosenUnsupported(nullptr, debrisLayer), 1);
  EXPECT_TRUE(loose(column[2]));
  EXPECT_EQ(column[2]->parent(), &b->gameObject()) << "no debris area: it stays where it is";
  EXPECT_EQ(column[2]->layer(), debrisLayer);

  // A block added after the building started, floating beside the column, and one on its foot.
  GameObject* floating = piece({3, 2.5f, 0});
  // Takes the place of the broken middle block: its underside is at 1.05, 5 cm above the foot's
  // top at 1. The floating block spans 2.5 to 3.5 in x, while the column ends at 0.5.
  GameObject* onFoot = piece({0, 1.55f, 0});
  column[1]->transform().SetParent(nullptr, true);  // a child leaving in the same frame
  // The children have changed since the previous call, two added and one gone, and the result has
  // to follow the present ones. Only the floating block is new to fall; column[2] is loose
  // already.
  EXPECT_EQ(b->LoosenUnsupported(nullptr, debrisLayer), 1);
  EXPECT_TRUE(loose(floating));
  EXPECT_FALSE(loose(onFoot));
  EXPECT_FALSE(loose(column[0]));
}

TEST_F(SceneryTest, DebrisAreaRemovesAtMostOneRestingPiecePerTick) {
  GameObject* ground = GameObject::Create("Ground");
  // A box 1 m high centred at -0.5 has its top at y = 0, where the pieces come to rest.
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
  GameObject* area = GameObject::Create("Debris Area");
  auto* debris = area->AddComponent<DebrisArea>();
  for (int i = 0; i < 10; ++i) {
    GameObject* p = GameObject::Create("Piece", &area->transform());
    p->transform().SetPosition({static_cast<float>(i) * 2 - 9, 0.5f, 0});
    p->AddComponent<engine::BoxCollider>();
    p->AddComponent<engine::Rigidbody>();
  }
  // One piece drifts through the air for good: never at rest, never removed.
  GameObject* drifter = GameObject::Create("Drifter", &area->transform());
  drifter->transform().SetPosition({0, 30, 0});
  drifter->AddComponent<engine::BoxCollider>();
  auto* drb = drifter->AddComponent<engine::Rigidbody>();
  drb->SetUseGravity(false);
  drb->SetVelocity({0, 0, 3});
  // The reference turns false once its object is destroyed. Checked at the end, it proves that the
  // one remaining child is the drifter and not a piece that was missed.
  Ref<GameObject> drifting = drifter;

  // Starts at 11, ten pieces and the drifter. With at most one removal in each of the 60 rounds,
  // at least ten rounds are needed to get down to 1.
  int previous = area->transform().childCount();
  int maxPerTick = 0;
  for (int tickIndex = 0; tickIndex < 60; ++tickIndex) {
    w.Step(31);  // a check is due once 0.5 s has been exceeded: every 31 frames
    int now = area->transform().childCount();
    // Keeps the largest drop seen in any round, so a single round that removed two pieces would
    // fail the test even if the final count were right.
    maxPerTick = std::max(maxPerTick, previous - now);
    previous = now;
  }
  EXPECT_LE(maxPerTick, 1);
  EXPECT_EQ(area->transform().childCount(), 1) << "the resting pieces are all gone after 30 s";
  EXPECT_TRUE(drifting);
  (void)debris;
}

TEST_F(SceneryTest, DebrisCheckOnAnEmptyAreaOrABodilessPiece) {
  GameObject* area = GameObject::Create("Debris Area");
  auto* debris = area->AddComponent<DebrisArea>();
  // Called directly, without waiting for the timer, while there is no child to choose from.
  debris->GC();
  GameObject::Create("Loose", &area->transform());
  // Repeated so that the piece without a Rigidbody is met by several checks; having no body must
  // not pass for being at rest.
  for (int i = 0; i < 5; ++i) debris->GC();
  // Lets a pending removal take effect before the children are counted.
  w.Step();
  EXPECT_EQ(area->transform().childCount(), 1);
}

// --- Light fittings -------------------------------------------------------------------

TEST_F(SceneryTest, LightFittingGoesWhenItsBodyBreaksLoose) {
  // Says which object carries the Rigidbody. The parent rows make sure that a fitting looks at its
  // own object only and does not search upwards.
  enum class Body { None, Own, OnlyOnTheParent };
  struct Case {
    const char* name;
    Body body;
    // kinematicAtStart means nothing in the row without a body, since it is read only when one is
    // added.
    bool kinematicAtStart, looseAfter;  // loose: switched to dynamic after 5 frames
    // Counted in frames: one step, then four more, the switch to dynamic, and five more, which
    // makes ten.
    bool goneAt1, goneAt10;
  };
  const Case cases[] = {
      {"fixed", Body::Own, true, false, false, false},
      {"loose from the start", Body::Own, false, false, true, true},
      {"breaks later", Body::Own, true, true, false, true},
      {"no body", Body::None, false, false, false, false},
      // The piece it hangs from breaking loose is not the fitting's own body doing so.
      {"parent breaks later", Body::OnlyOnTheParent, true, true, false, false},
      {"parent loose from the start", Body::OnlyOnTheParent, false, false, false, false},
  };
  for (const Case& c : cases) {
    GameObject* piece = GameObject::Create("Piece");
    GameObject* lamp = GameObject::Create("Lamp", &piece->transform());
    engine::Rigidbody* rb = nullptr;
    if (c.body != Body::None) {
      rb = (c.body == Body::Own ? lamp : piece)->AddComponent<engine::Rigidbody>();
      rb->SetIsKinematic(c.kinematicAtStart);
    }
    lamp->AddComponent<BreakableLight>();
    Ref<GameObject> ref = lamp;
    w.Step();
    EXPECT_EQ(!ref, c.goneAt1) << c.name;
    w.Step(4);
    // `rb` is null in the row without a body, so such a row must keep looseAfter false.
    if (c.looseAfter) rb->SetIsKinematic(false);
    w.Step(5);
    EXPECT_EQ(!ref, c.goneAt10) << c.name;
    // Removes the lamp too if it is still there, as it is the piece's child, so that the next row
    // starts without leftovers.
    engine::Destroy(piece);
    w.Step();
  }
}

// --- Snowmen --------------------------------------------------------------------------

class SnowmanTest : public SceneryTest {
 protected:
  // The template lives in a scene of its own and is created deferred, so it serves for copying and
  // does not itself wander or count as a snowman.
  void SetUp() override {
    SceneryTest::SetUp();
    prototypes = std::make_unique<engine::Scene>("Prototypes");
    GameObject* proto = GameObject::CreateDeferredIn(*prototypes, "PF Snowman");
    proto->AddComponent<engine::NavMeshAgent>();
    // Equal bounds leave the random draw one possible result: a new destination every 2 s.
    proto->AddComponent<Snowman>()->switchPosTimeRange = {2, 2};
    prefab = engine::Prefab(proto, "PF Snowman");
  }
  void TearDown() override {
    // Snowmen first, while the prototype scene still exists.
    w.runtime().ResetActiveScene("Empty");
    prototypes.reset();
    SceneryTest::TearDown();
  }
  // Created deferred so that the fields are in place before the area wakes; its Start reads the
  // batch size and the spawn times. `cap` becomes snowmanCountRange.y.
  SnowmanArea* Area(int batch, float interval, engine::Vec2 spawnTimes, float cap, float radius = 8) {
    GameObject* g = GameObject::CreateDeferred("Snowman Area");
    g->AddComponent<engine::SphereCollider>()->radius = radius;
    auto* a = g->AddComponent<SnowmanArea>();
    a->snowmanPrefabs = {prefab};
    a->batchSpawnCount = batch;
    a->batchSpawnInterval = interval;
    a->spawnTimeRange = spawnTimes;
    a->snowmanCountRange = {0, cap};
    w.runtime().Awaken(*g);
    return a;
  }
  // An object marked for destruction can still be found until it is removed, so it is left out
  // here.
  static std::vector<Snowman*> Alive() {
    std::vector<Snowman*> out;
    for (Snowman* s : engine::FindObjectsOfType<Snowman>())
      if (!s->gameObject().IsMarkedForDestroy()) out.push_back(s);
    return out;
  }
  // Reaches 20 m from the origin on each side, well past the default radius of 8, so that snowmen
  // find walkable ground wherever they are sent.
  static void Ground() {
    GameObject* g = GameObject::Create("Ground");
    g->SetLayer(engine::LayerMask::NameToLayer("Ground"));
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
    GameObject::Create("Nav")->AddComponent<engine::NavMeshSurface>();
  }

  std::unique_ptr<engine::Scene> prototypes;
  engine::Prefab prefab;
};

TEST_F(SnowmanTest, SingleSpawnsContinueUpToOneAboveTheCap) {
  // A batch of 0 leaves single spawns as the sole source, one per second.
  SnowmanArea* a = Area(0, 1, {1, 1}, 3);
  EXPECT_EQ(SnowmanArea::instance.Get(), a);
  w.StepSeconds(0.9);
  EXPECT_EQ(a->SnowmanCount(), 0);
  w.StepSeconds(0.2);
  EXPECT_EQ(a->SnowmanCount(), 1);
  // Time for ten more draws. Counts 1, 2 and 3 each pass the test 3 >= count, so a fourth snowman
  // comes; at 4 the test fails and the count stays there.
  w.StepSeconds(10);
  EXPECT_EQ(a->SnowmanCount(), 4) << "a spawn is admitted at the cap itself";
  EXPECT_EQ(Alive().size(), 4u);
}

TEST_F(SnowmanTest, RemovingTheLastSnowmanStartsANewBatch) {
  // Spawn times of 1000 s keep single spawns out of the way, so each change in the count comes
  // from a batch or a removal.
  SnowmanArea* a = Area(3, 0.5f, {1000, 1000}, 10);
  w.Step();
  // BatchSpawn spawns first and waits afterwards, so no interval passes before the first snowman.
  EXPECT_EQ(a->SnowmanCount(), 1) << "the batch starts at once";
  w.StepSeconds(0.5);
  EXPECT_EQ(a->SnowmanCount(), 2);
  w.StepSeconds(0.5);
  EXPECT_EQ(a->SnowmanCount(), 3);
  w.StepSeconds(1);
  EXPECT_EQ(a->SnowmanCount(), 3);

  auto alive = Alive();
  ASSERT_EQ(alive.size(), 3u);
  engine::Destroy(&alive[0]->gameObject());
  engine::Destroy(&alive[1]->gameObject());
  w.Step();
  EXPECT_EQ(a->SnowmanCount(), 1) << "not the last: no batch";
  // The last removal sets the count to 0 and only then starts the batch, whose first spawn raises
  // it to 1 within the same step. Storing the 0 after starting the batch would lose that snowman
  // from the count.
  engine::Destroy(&alive[2]->gameObject());
  w.Step();
  EXPECT_EQ(a->SnowmanCount(), 1) << "the last one went and the new batch's first came";
  w.StepSeconds(0.45);
  EXPECT_EQ(a->SnowmanCount(), 1);
  // Brings the new batch to 0.55 s, just past its 0.5 s interval; at 0.45 s the second snowman was
  // not yet due.
  w.StepSeconds(0.1);
  EXPECT_EQ(a->SnowmanCount(), 2);
  w.StepSeconds(0.5);
  EXPECT_EQ(a->SnowmanCount(), 3);
  w.StepSeconds(2);
  EXPECT_EQ(a->SnowmanCount(), 3);
  // Compares the counter with the snowmen really there, since spawns and removals change it in
  // different places.
  EXPECT_EQ(Alive().size(), 3u);
}

TEST_F(SnowmanTest, RandomPositionsLieAroundTheOriginOnTheGround) {
  Ground();
  SnowmanArea* a = Area(0, 1, {1000, 1000}, 0, 8);
  // The area now stands about 70 m from the origin, so positions drawn around it would break the
  // bound of 8.5 below.
  a->transform().SetPosition({50, 0, 50});  // the area's own place is not used
  for (int i = 0; i < 100; ++i) {
    Vec3 p = a->RandomPos();
    EXPECT_EQ(p.y, 0);
    // Half a metre more than the radius, because the result is the spot found on the walkable
    // area, which may lie slightly away from the point drawn.
    EXPECT_LE(glm::length(Vec3(p.x, 0, p.z)), 8.5f);
    engine::NavMeshHit hit;
    EXPECT_TRUE(engine::NavMesh::SamplePosition(p, hit, 0.3f)) << p.x << "," << p.z;
  }
  // Without a walkable area the drawn point itself is used.
  engine::testing::World bare(5);
  GameObject* g = GameObject::Create("Area");
  g->AddComponent<engine::SphereCollider>()->radius = 3;
  auto* b = g->AddComponent<SnowmanArea>();
  for (int i = 0; i < 50; ++i) {
    Vec3 p = b->RandomPos();
    EXPECT_EQ(p.y, 0);
    // Dropping y from a point inside the sphere can only shorten it, so 3 remains the limit; the
    // small excess allows for rounding.
    EXPECT_LE(glm::length(p), 3.0001f);
  }
}

TEST_F(SnowmanTest, SnowmenWanderAndPickNewDestinations) {
  Ground();
  SnowmanArea* a = Area(2, 0.1f, {1000, 1000}, 10);
  // Both snowmen of the batch are out after about 0.1 s and have been given a destination.
  w.StepSeconds(0.5);
  auto alive = Alive();
  ASSERT_EQ(alive.size(), 2u);
  auto* agent = alive[0]->GetComponent<engine::NavMeshAgent>();
  ASSERT_TRUE(agent->HasPath());
  Vec3 first = agent->destination();
  EXPECT_EQ(first.y, 0);
  Vec3 start = alive[0]->transform().position();
  // Brings the first snowman to about 2.1 s of age, past its first switch at 2 s and far from the
  // second at 4 s.
  w.StepSeconds(1.6);  // switch time is 2 s
  EXPECT_GT(glm::length(alive[0]->transform().position() - start), 0.5f) << "it walks";
  EXPECT_NE(agent->destination(), first);
  (void)a;
}

TEST_F(SnowmanTest, RemovingTheAreaWithItsSnowmenBreedsNoNewOnes) {
  SnowmanArea* a = Area(2, 0.1f, {1000, 1000}, 10);
  w.StepSeconds(0.5);
  ASSERT_EQ(a->SnowmanCount(), 2);
  // The snowmen go first in the same frame: the last one's removal must not start a batch
  // on an area that is itself going.
  for (Snowman* s : Alive()) engine::Destroy(&s->gameObject());
  engine::Destroy(&a->gameObject());
  w.Step();
  EXPECT_FALSE(SnowmanArea::instance);
  EXPECT_TRUE(Alive().empty());

  // The same again with the whole scene going, where the test does not choose the order of
  // removal.
  Area(2, 0.1f, {1000, 1000}, 10);
  w.StepSeconds(0.5);
  w.runtime().ResetActiveScene("Next");
  // A batch brings its first snowman at once, so five frames are enough for a wrongly started one
  // to show.
  w.Step(5);
  EXPECT_TRUE(Alive().empty());
}

TEST_F(SnowmanTest, AreaWithoutTemplatesSpawnsNothing) {
  SnowmanArea* a = Area(3, 0.1f, {0.2f, 0.2f}, 5);
  // Emptied before the first step, and so before Start begins the batch. The batch and the single
  // spawns, due every 0.2 s, both end in SpawnSnowman, which returns on an empty list without
  // raising the count.
  a->snowmanPrefabs.clear();
  w.StepSeconds(2);
  EXPECT_EQ(a->SnowmanCount(), 0);
}

}  // namespace
}  // namespace patroller

/*
 * Checks navigation from colliders to a walking agent: a fixture lays out ground, block and
 * surface, and the tests query the resulting area or step a world in which an agent follows a
 * path. The area is built by the first query, so each test arranges its objects first and needs a
 * rebuild after changing them. Two more tests work on NavMeshData and baked files directly, with
 * no surface. Many expected positions allow for the 0.5 m agent radius, which keeps the walkable
 * area back from walls and ground edges.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// A 20 x 20 m ground at y = 0 with a 4 x 3 x 8 m solid block in its middle.
class NavTest : public ::testing::Test {
 protected:
  // Layers are loaded before any object is made, because Ground and Block look theirs up by name.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json", &error)) << error;
    InstallNav(w.runtime());
  }
  // The layer table is shared by the whole process, so it is put back for the tests that follow.
  void TearDown() override { LayerMask::ResetToDefaults(); }

  GameObject* Ground() {
    GameObject* g = GameObject::Create("Ground");
    g->SetLayer(LayerMask::NameToLayer("Ground"));
    // The box is 1 m high, so its centre at -0.5 puts the top at y = 0.
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {20, 1, 20};
    return g;
  }
  GameObject* Block() {
    GameObject* g = GameObject::Create("Block");
    g->SetLayer(LayerMask::NameToLayer("Building"));
    // Half of the 3 m height, so the block stands on the ground.
    g->transform().SetPosition({0, 1.5f, 0});
    g->AddComponent<BoxCollider>()->size = {4, 3, 8};
    return g;
  }
  NavMeshSurface* Surface() {
    auto* s = GameObject::Create("Nav")->AddComponent<NavMeshSurface>();
    s->obstacleLayers = {"Building"};
    return s;
  }
  // Compares with the half sizes 2 and 4 and ignores height. A point exactly on the border counts
  // as outside, so a path may touch the block.
  static bool InsideBlock(const Vec3& p, float margin = 0) {
    return std::abs(p.x) < 2 + margin && std::abs(p.z) < 4 + margin;
  }
  // Points of the straight segments between corners, every 10 cm.
  static std::vector<Vec3> Trace(const std::vector<Vec3>& corners) {
    // The step in t is 0.1 over the segment's length: 0.05 for 2 m. Lengths below 0.1 count as
    // 0.1, which keeps repeated corners from dividing by zero.
    std::vector<Vec3> out;
    for (size_t i = 1; i < corners.size(); ++i)
      for (float t = 0; t <= 1; t += 0.1f / std::max(glm::length(corners[i] - corners[i - 1]), 0.1f))
        out.push_back(glm::mix(corners[i - 1], corners[i], t));
    return out;
  }

  testing::World w;
};

TEST_F(NavTest, PathGoesRoundTheSolidBlock) {
  Ground();
  Block();
  Surface();
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, path));
  EXPECT_TRUE(path.complete);
  ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the block";
  EXPECT_NEAR(path.corners.front().x, -8, 0.3f);
  EXPECT_NEAR(path.corners.back().x, 8, 0.3f);
  float length = 0;
  for (size_t i = 1; i < path.corners.size(); ++i) length += glm::length(path.corners[i] - path.corners[i - 1]);
  // The straight line is 16 m. Going by way of about (-2.5, 4.5) and (2.5, 4.5), the block's
  // corners plus the radius, takes 2 x 7.1 + 5, about 19.2 m.
  EXPECT_GT(length, 17.f);
  for (const Vec3& p : Trace(path.corners)) {
    EXPECT_FALSE(InsideBlock(p)) << p.x << "," << p.z;
    EXPECT_NEAR(p.y, 0, 0.3f);
  }
}

TEST_F(NavTest, SamplePositionFindsOnlyPointsWithinTheDistance) {
  Ground();
  Block();
  Surface();
  struct Case {
    Vec3 source;
    float maxDistance;
    bool found;
  };
  // With the radius taken off, the area ends at 9.5 outside and begins at x = 2.5 beside the
  // block. From (11.2, 11.2) the nearest point is 1.7 away on each axis, so 2.4 in all: too far
  // for 2, near enough for 3.
  const Case cases[] = {
      {{5, 0.5f, 5}, 1, true},  // just above the ground
      {{5, 3, 5}, 1, false},  // too high above it
      {{0, 0, 0}, 1, false},  // the floor inside the block is not walkable
      {{0, 0, 0}, 3.5f, true},  // its edge (plus the agent's radius) is within reach
      {{12, 0, 0}, 1, false},  // beyond the ground's edge
      {{11.2f, 0, 11.2f}, 2, false},  // inside the search box but not the sphere
      {{11.2f, 0, 11.2f}, 3, true},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.source, hit, c.maxDistance), c.found)
        << c.source.x << "," << c.source.y << "," << c.source.z << " within " << c.maxDistance;
    EXPECT_EQ(hit.hit, c.found);
    if (c.found) {
      EXPECT_LE(hit.distance, c.maxDistance);
      EXPECT_NEAR(hit.position.y, 0, 0.3f);
      EXPECT_FALSE(InsideBlock(hit.position));
    }
  }
}

TEST_F(NavTest, AgentWalksRoundTheBlockToItsDestination) {
  Ground();
  Block();
  Surface();
  GameObject* g = GameObject::Create("Walker");
  g->transform().SetPosition({-8, 0, 1});
  auto* agent = g->AddComponent<NavMeshAgent>();
  agent->speed = 4;
  ASSERT_TRUE(agent->SetDestination({8, 0, -1}));
  EXPECT_GT(agent->remainingDistance(), 16.f);
  bool crossed = false;
  // The step count only bounds the loop: an agent that never arrives fails the HasPath check below
  // instead of hanging the test.
  for (int i = 0; i < 60 * 10 && agent->HasPath(); ++i) {
    w.Step();
    // Looked at after every step, since the final position alone would not show a walk through the
    // block.
    crossed |= InsideBlock(g->transform().position());
  }
  EXPECT_FALSE(crossed);
  EXPECT_FALSE(agent->HasPath());
  EXPECT_NEAR(g->transform().position().x, 8, 0.3f);
  EXPECT_NEAR(g->transform().position().z, -1, 0.3f);
  // Faces where it last went: roughly +x.
  EXPECT_GT(g->transform().forward().x, 0.5f);
}

TEST_F(NavTest, AgentSpeedAndPause) {
  Ground();
  Surface();
  GameObject* g = GameObject::Create("Walker");
  g->transform().SetPosition({-8, 0, 5});
  auto* agent = g->AddComponent<NavMeshAgent>();
  agent->speed = 3;
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  w.StepSeconds(1);
  // One second at 3 m/s takes it from -8 to -5.
  EXPECT_NEAR(g->transform().position().x, -5, 0.1f);
  agent->isStopped = true;
  w.StepSeconds(1);
  EXPECT_NEAR(g->transform().position().x, -5, 0.1f);
  agent->isStopped = false;
  // The path survived the pause, so no new destination is needed; the 13 m left take about 4.3 of
  // these 10 seconds.
  w.StepSeconds(10);
  EXPECT_NEAR(g->transform().position().x, 8, 0.05f);
}

TEST_F(NavTest, DestinationOffTheAreaSendsTheAgentToItsEdge) {
  Ground();
  Surface();
  GameObject* g = GameObject::Create("Walker");
  auto* agent = g->AddComponent<NavMeshAgent>();
  agent->speed = 10;
  // The ground ends at x = 10 and the walkable area about 0.5 m before it, hence the limits of 9
  // and 10 below. At 10 m/s the agent is there in about a second.
  ASSERT_TRUE(agent->SetDestination({30, 0, 0}));
  EXPECT_FALSE(agent->path().complete);
  w.StepSeconds(3);
  EXPECT_FALSE(agent->HasPath());
  EXPECT_GT(g->transform().position().x, 9.f);
  EXPECT_LT(g->transform().position().x, 10.f);
}

TEST_F(NavTest, NoAreaMeansNoAnswersAndNoCrash) {
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 10));
  auto* agent = GameObject::Create("Walker")->AddComponent<NavMeshAgent>();
  EXPECT_FALSE(agent->SetDestination({1, 0, 1}));
  // The refused destination left no path, so Update returns before it touches the transform.
  w.Step(3);
  EXPECT_EQ(agent->transform().position(), Vec3(0));

  // A surface added later is picked up by the next query.
  Ground();
  Surface();
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 1));
}

TEST_F(NavTest, RandomPointAroundStaysWithinTheDistanceAndOffTheBlock) {
  Ground();
  Block();
  Surface();
  int drawn = 0;
  for (int i = 0; i < 100; ++i) {
    // The circle spans x from 0.5 to 6.5 and so overlaps the block, whose walkable surroundings
    // begin near 2.5. Few draws may fail, but none may land inside.
    Vec3 p;
    if (!NavMesh::RandomPointAround({3.5f, 0, 0}, 3, p)) continue;
    ++drawn;
    EXPECT_LE(glm::length(Vec2(p.x - 3.5f, p.z)), 3.0001f);
    EXPECT_FALSE(InsideBlock(p));
    EXPECT_NEAR(p.y, 0, 0.3f);
  }
  EXPECT_GT(drawn, 90);
  Vec3 p;
  EXPECT_FALSE(NavMesh::RandomPointAround({50, 0, 50}, 3, p)) << "far off the area";

  // Points come from the walkable area joined to the centre's, not from the circle: a
  // second ground beyond a gap, well inside the radius, is never drawn from.
  GameObject* island = Ground();
  // The island spans x from 11 to 17, 1 m from the first ground, while the circle below reaches x
  // = 14.5. Picking by distance alone would therefore land on it.
  island->transform().SetPosition({14, -0.5f, 0});
  island->GetComponent<BoxCollider>()->size = {6, 1, 6};
  // Adding a surface makes the next query build again, now with the island included.
  Surface();
  // Splits the draws at x = 6, which is 2.5 m from the centre; a sampler that stayed close to the
  // centre would leave far almost empty.
  int near = 0, far = 0;
  for (int i = 0; i < 200; ++i) {
    if (!NavMesh::RandomPointAround({8.5f, 0, 0}, 6, p)) continue;
    EXPECT_LT(p.x, 10.01f) << "drawn from the unconnected ground at x " << p.x;
    EXPECT_LE(std::abs(p.z), 10.01f);
    (p.x < 6 ? far : near)++;
  }
  EXPECT_GT(near, 20);
  EXPECT_GT(far, 20) << "the whole joined area within the radius is drawn from";
}

TEST_F(NavTest, SurfaceSizeLimitsTheBuiltArea) {
  Ground();
  NavMeshSurface* s = Surface();
  s->transform().SetPosition({5, 0, 5});
  // Centred on (5, 0, 5), the box covers 1 to 9 on x and z. The ground at (5, 0, -3) exists but
  // lies 4 m outside it.
  s->size = {8, 10, 8};
  s->BuildNavMesh();
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 5}, hit, 0.5f));
  EXPECT_TRUE(NavMesh::SamplePosition({8, 0, 8}, hit, 0.5f));
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, -5}, hit, 0.5f)) << "outside the surface's box";
  EXPECT_FALSE(NavMesh::SamplePosition({5, 0, -3}, hit, 0.5f));
}

TEST(NavMeshDataTest, RandomPointsLieOnTheArea) {
  testing::World w(7);
  NavMeshData data;
  // Two separate 4 x 4 squares, 10 m apart.
  std::vector<Vec3> v = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {10, 0, 0}, {14, 0, 0}, {14, 0, 4}, {10, 0, 4}};
  // Each triangle is wound so that its normal points up: 0, 2, 1 gives (4, 0, 4) x (4, 0, 0) = (0,
  // 16, 0). Recast judges walkable slope by that normal.
  std::vector<int> t = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
  ASSERT_TRUE(data.Build(v, t, {}, {}));
  EXPECT_GT(data.PolygonCount(), 0);
  int left = 0, right = 0;
  for (int i = 0; i < 200; ++i) {
    Vec3 p;
    ASSERT_TRUE(data.RandomPoint(p));
    EXPECT_TRUE((p.x >= 0 && p.x <= 4) || (p.x >= 10 && p.x <= 14)) << p.x;
    EXPECT_TRUE(p.z >= 0 && p.z <= 4) << p.z;
    (p.x < 7 ? left : right)++;
  }
  // The squares are equal in size, so a uniform choice gives each about 100 of the 200 draws; 60
  // leaves room for chance.
  EXPECT_GT(left, 60);
  EXPECT_GT(right, 60);
  NavMeshPath path;
  ASSERT_TRUE(data.CalculatePath({2, 0, 2}, {12, 0, 2}, path));
  EXPECT_FALSE(path.complete) << "the squares are not connected";
  EXPECT_LT(path.corners.back().x, 4.1f);

  // There are only eight vertices, so 99 is out of range. The failed build also has to drop the
  // area built before it, as the next check shows.
  EXPECT_FALSE(data.Build(v, {0, 1, 99}, {}, {})) << "a bad index is refused";
  EXPECT_FALSE(data.IsBuilt());
}

TEST_F(NavTest, BakedAreaStandsInOnlyForTheCollidersItWasBakedFrom) {
  Ground();
  GameObject* block = Block();
  Surface();
  NavSystem* nav = NavSystem::Current();
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("patroller-nav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  nav->SetBakedFolder(dir.string());
  nav->SetBaking(true);
  ASSERT_NE(nav->Data(), nullptr);
  EXPECT_FALSE(nav->IsFromBaked());
  const std::vector<unsigned char> built = nav->Data()->Save();
  const std::string file = (dir / (nav->CollectSources().scene + ".nav")).string();
  ASSERT_TRUE(std::filesystem::exists(file));

  // With baking off and the area marked dirty, the next Data has to look at the file just written.
  nav->SetBaking(false);
  nav->MarkDirty();
  ASSERT_NE(nav->Data(), nullptr);
  EXPECT_TRUE(nav->IsFromBaked());
  EXPECT_EQ(nav->Data()->Save(), built);
  // A build from the same sources has to agree with the file; -1 stands for a failed build and can
  // match no count.
  EXPECT_EQ(nav->Data()->PolygonCount(), [&] {
    NavMeshData fresh;
    const NavSources src = nav->CollectSources();
    return fresh.Build(src.vertices, src.triangles, src.obstacles, src.settings) ? fresh.PolygonCount() : -1;
  }());
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, path));
  for (const Vec3& p : Trace(path.corners)) EXPECT_FALSE(InsideBlock(p)) << p.x << "," << p.z;

  // The block moved: the baked area no longer fits, so it is built again round the block.
  block->transform().SetPosition({0, 1.5f, 6});
  nav->MarkDirty();
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f)) << "where the block stood";
  EXPECT_FALSE(nav->IsFromBaked());
  // The block now covers z from 2 to 10, so the origin is free, while the nearest walkable point
  // to (0, 0, 6) is about 2.5 m to the side.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 6}, hit, 1));
  std::filesystem::remove_all(dir);
}

TEST(NavBakedTest, DamagedOrForeignFilesAreRefused) {
  NavMeshData data;
  std::vector<Vec3> v = {{0, 0, 0}, {8, 0, 0}, {8, 0, 8}, {0, 0, 8}};
  std::vector<int> t = {0, 2, 1, 0, 3, 2};
  ASSERT_TRUE(data.Build(v, t, {}, {}));
  const std::string file =
      (std::filesystem::temp_directory_path() / ("patroller-nav-" + std::to_string(::getpid()) + ".nav")).string();
  ASSERT_TRUE(NavSystem::WriteBaked(file, 42, data));
  std::vector<char> good;
  {
    // The inner scope closes the file before the cases below overwrite it.
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  NavMeshData back;
  ASSERT_TRUE(NavSystem::ReadBaked(file, 42, back));
  EXPECT_EQ(back.Save(), data.Save());
  EXPECT_EQ(back.PolygonCount(), data.PolygonCount());

  struct Case {
    const char* what;
    std::function<void(std::vector<char>&)> damage;
    uint64_t key;
  };
  // Each case damages a fresh copy of the good bytes, so a refusal is due to that one change. The
  // first leaves the bytes alone and asks for key 43 instead of 42.
  const Case cases[] = {
      {"another key", [](std::vector<char>&) {}, 43},
      {"empty", [](std::vector<char>& b) { b.clear(); }, 42},
      {"cut short", [](std::vector<char>& b) { b.resize(b.size() - 1); }, 42},
      {"a byte more", [](std::vector<char>& b) { b.push_back(0); }, 42},
      {"a flipped byte in the area", [](std::vector<char>& b) { b[b.size() / 2] ^= 1; }, 42},
      {"another magic", [](std::vector<char>& b) { b[0] = 'X'; }, 42},
      {"a size past the end", [](std::vector<char>& b) { b[18] = 1; }, 42},
  };
  for (const Case& c : cases) {
    std::vector<char> bytes = good;
    c.damage(bytes);
    {
      // Closing the stream at the end of this scope writes out its buffer; ReadBaked could
      // otherwise see an incomplete file and refuse it for the wrong reason.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A new object for each case, so IsBuilt can't be true from an earlier load.
    NavMeshData d;
    EXPECT_FALSE(NavSystem::ReadBaked(file, c.key, d)) << c.what;
    EXPECT_FALSE(d.IsBuilt()) << c.what;
  }
  EXPECT_FALSE(NavSystem::ReadBaked(file + ".missing", 42, back));
  std::filesystem::remove(file);

  // Bytes Detour does not take for an area, whatever the file around them said.
  std::vector<unsigned char> area = data.Save();
  area[0] ^= 0xff;
  EXPECT_FALSE(back.Load(area));
  EXPECT_FALSE(back.IsBuilt());
  EXPECT_FALSE(back.Load(std::vector<unsigned char>(area.begin(), area.begin() + 8)));
  // A sound header over too few bytes: its counts would have Detour read past them.
  const std::vector<unsigned char> whole = data.Save();
  EXPECT_FALSE(back.Load(std::vector<unsigned char>(whole.begin(), whole.end() - 4)));
  EXPECT_FALSE(back.IsBuilt());
  // The same object that refused the earlier bytes still takes a whole area afterwards.
  EXPECT_TRUE(back.Load(whole));
}

}  // namespace
}  // namespace engine

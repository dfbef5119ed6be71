// A projectile hit on a busy battlefield (break, kill and damage passes) against the two
// bare sphere overlaps it is made of. Read the ratio: the rest of a hit should cost little.
// And a snow scene's walkable area at its first query: built by Recast against read from
// its baked file, which is what the game does now.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "battle/data_manager.h"
#include "battle/global_data.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/world.h"
#include "testing/game_world.h"
#include "world/bullet.h"
#include "world/enemy.h"
#include "world/enemy_target.h"

using namespace engine;

namespace {

constexpr int kHits = 50;

struct Battlefield {
  engine::testing::World w;
  PhysicsWorld& physics = InstallPhysics(w.runtime());
  patroller::GlobalData global;
  patroller::Bullet* shot = nullptr;

  static GameObject* Make(const char* name, const Vec3& pos, const char* layer) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(pos);
    g->SetLayer(LayerMask::NameToLayer(layer));
    return g;
  }
  Battlefield() {
    LayerMask::Load(std::string(PATROLLER_SOURCE_DIR) + "/content/settings/layers.json");
    GameObject::Create("SYS Data Manager")->AddComponent<patroller::DataManager>()->globalData = &global;
    Make("Ground", {0, -0.5f, 0}, "Ground")->AddComponent<BoxCollider>()->size = {400, 1, 400};
    // 300 building pieces in 12 houses, 40 soldiers, 10 trucks with hit points to spare.
    for (int i = 0; i < 300; ++i) {
      GameObject* g =
          Make("Piece", {float(i % 60) - 30, float(i / 60) + 0.5f, float((i / 25) % 12) * 6 - 33}, "Building");
      g->AddComponent<Rigidbody>()->SetIsKinematic(true);
      g->AddComponent<BoxCollider>();
    }
    for (int i = 0; i < 40; ++i) {
      GameObject* g = Make("Enemy", {float(i % 8) * 5 - 20, 0, float(i / 8) * 5 - 10}, "Default");
      g->AddComponent<patroller::Enemy>();
      GameObject* body = Make("Body", g->transform().position() + Vec3(0, 0.9f, 0), "Enemy");
      body->transform().SetParent(&g->transform());
      body->AddComponent<CapsuleCollider>();
    }
    for (int i = 0; i < 10; ++i) {
      GameObject* g = Make("Truck", {float(i) * 7 - 35, 1, 20}, "Enemy Vehicle");
      g->AddComponent<Rigidbody>()->SetIsKinematic(true);
      g->AddComponent<BoxCollider>()->size = {2, 2, 4};
      g->AddComponent<patroller::EnemyTarget>()->maxHp = 1e9f;
    }
    shot = Make("Shot", {0, 30, -30}, "Bullet")->AddComponent<patroller::Bullet>();
    shot->damage = 1;
    // Both queries run, yet no piece comes loose: every iteration sees the same scene.
    shot->breakChance = 1e-9f;
    shot->killRadius = 3;
    shot->breakRadius = 3;
    w.Step(1);
    physics.Sync();
  }
  ~Battlefield() { LayerMask::ResetToDefaults(); }
  static Vec3 HitAt(int i) { return {float(i % 10) * 7 - 35, 1, float(i / 10) * 8 - 16}; }
};

void WorldHit(benchmark::State& state) {
  Battlefield b;
  for (auto _ : state)
    for (int i = 0; i < kHits; ++i) b.shot->ProcessDestruction(Battlefield::HitAt(i));
}
BENCHMARK(WorldHit)->Unit(benchmark::kMicrosecond);

void WorldHitBareOverlaps(benchmark::State& state) {
  Battlefield b;
  size_t found = 0;
  for (auto _ : state)
    for (int i = 0; i < kHits; ++i) {
      found += Physics::OverlapSphere(Battlefield::HitAt(i), 3).size();
      found += Physics::OverlapSphere(Battlefield::HitAt(i), 3).size();
    }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(WorldHitBareOverlaps)->Unit(benchmark::kMicrosecond);

// The snow scene's colliders a frame after its load.
NavSources SnowSceneSources() {
  patroller::testing::GameWorld game(std::string(PATROLLER_SOURCE_DIR) + "/content");
  game.LoadScene("SC Camp II");
  game.Step();
  return NavSystem::Current()->CollectSources();
}

void NavAreaBuilt(benchmark::State& state) {
  const NavSources src = SnowSceneSources();
  for (auto _ : state) {
    NavMeshData data;
    if (!data.Build(src.vertices, src.triangles, src.obstacles, src.settings)) state.SkipWithError("no area");
  }
}
BENCHMARK(NavAreaBuilt)->Unit(benchmark::kMicrosecond);

// The key is taken from the sources each time, as the game does before it reads.
void NavAreaReadBaked(benchmark::State& state) {
  const NavSources src = SnowSceneSources();
  NavMeshData built;
  built.Build(src.vertices, src.triangles, src.obstacles, src.settings);
  const std::string file = (std::filesystem::temp_directory_path() / "patroller-bench-snow.nav").string();
  NavSystem::WriteBaked(file, src.Key(), built);
  for (auto _ : state) {
    NavMeshData data;
    if (!NavSystem::ReadBaked(file, src.Key(), data)) state.SkipWithError("the baked file was not read");
  }
  std::filesystem::remove(file);
}
BENCHMARK(NavAreaReadBaked)->Unit(benchmark::kMicrosecond);

}  // namespace

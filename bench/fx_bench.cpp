// Effects and scenery: a building's hole against the same hole with the vertex transform
// done per hit, and a frame with 500 live particles against the same frame without them.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/testing/world.h"
#include "fx/fx_utils.h"
#include "world/building.h"

using namespace engine;
using patroller::Building;

namespace {
// A 20,000-vertex wall, 100 x 20 m, standing at (50, 0, 0) and turned.
Building* MakeWall() {
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vec3> v;
  v.reserve(20000);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) v.push_back({x * 0.5f - 50, y * 0.2f, 0});
  mesh->SetVertices(std::move(v));
  GameObject* g = GameObject::Create("Wall");
  g->transform().SetPosition({50, 0, 0});
  g->transform().SetEulerAngles({0, 30, 0});
  g->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  return g->AddComponent<Building>();
}

// Hit points spread over the wall, drawn once so both benchmarks see the same hits.
std::vector<Vec3> Hits(const Building& b) {
  Random::InitState(3);
  std::vector<Vec3> out;
  for (int i = 0; i < 256; ++i) out.push_back(b.vertices()[static_cast<size_t>(Random::Range(0, 20000))]);
  return out;
}
}  // namespace

// One hit with a break radius of 0.3 (a hole of 2.45 m); a fresh wall every 256 hits.
static void BM_BuildingHide20k(benchmark::State& state) {
  engine::testing::World w;
  Building* b = MakeWall();
  w.Step();
  auto hits = Hits(*b);
  size_t i = 0;
  for (auto _ : state) {
    b->Hide(hits[i], 0.3f);
    if (++i == hits.size()) {
      state.PauseTiming();
      i = 0;
      Destroy(&b->gameObject());
      b = MakeWall();
      w.Step();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildingHide20k);

// The same hole, transforming every vertex by the building's matrix at each hit.
static void BM_BuildingHide20kTransformPerHit(benchmark::State& state) {
  engine::testing::World w;
  Building* b = MakeWall();
  w.Step();
  auto hits = Hits(*b);
  Mesh* mesh = b->mesh();
  std::vector<Color32> colors(20000);
  size_t i = 0;
  for (auto _ : state) {
    const Mat4 m = b->transform().localToWorldMatrix();
    const float r = 1.5f * 0.3f + 2;
    const auto& local = mesh->vertices();
    for (size_t k = 0; k < local.size(); ++k) {
      Vec3 d = Vec3(m * Vec4(local[k], 1)) - hits[i];
      if (glm::dot(d, d) < r * r) colors[k].a = 0;
    }
    mesh->SetColors32(colors);
    if (++i == hits.size()) {
      state.PauseTiming();
      i = 0;
      colors.assign(20000, Color32{});
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildingHide20kTransformPerHit);

// A small battle scene (100 spinning effects, 60 bodies, 40 of them falling and tumbling
// on a ground), with or without 500 live particles (10 emitters of 50).
static void BM_FrameParticles(benchmark::State& state) {
  const bool particles = state.range(0) != 0;
  engine::testing::World w;
  InstallPhysics(w.runtime());
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
  for (int k = 0; k < 100; ++k) {
    auto* fx = GameObject::Create("Spinner")->AddComponent<patroller::FXUtils>();
    fx->enableRotation = true;
    fx->rotationSpeed = {0, 90, 0};
  }
  for (int k = 0; k < 60; ++k) {
    GameObject* g = GameObject::Create("Crate");
    g->transform().SetPosition({(k % 10) * 3.f, 0.5f + (k < 40 ? 20.f * (k / 10 + 1) : 0.f), (k / 10) * 3.f});
    g->AddComponent<BoxCollider>();
    g->AddComponent<Rigidbody>();
  }
  std::vector<ParticleSystem*> systems;
  if (particles)
    for (int k = 0; k < 10; ++k) {
      auto* ps = GameObject::Create("Smoke")->AddComponent<ParticleSystem>();
      ps->startLifetime = {1, 1};
      ps->emission.rateOverTime = 50;
      ps->startSpeed = {1, 3};
      ps->gravityModifier = -0.1f;
      ps->sizeOverLifetime = Curve::Linear(0, 0.5f, 1, 2);
      systems.push_back(ps);
    }
  w.StepSeconds(1.5);  // up to the steady count
  for (auto _ : state) w.Step();
  int live = 0;
  for (ParticleSystem* ps : systems) live += ps->particleCount();
  state.counters["particles"] = live;
}
BENCHMARK(BM_FrameParticles)->Arg(0)->Arg(1);

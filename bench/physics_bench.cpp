// One fixed step of a busy scene with its queries, through our physics layer against the
// same work done on bare Bullet. Read the ratio of the two.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {

// These counts go with the layouts below: 50 x 40 tiles make 2000, 10 x 10 x 5 boxes make 500, and
// the rays and overlaps are 10 x 10 grids. Changing a count alone alters the shape of its grid.
constexpr int kStatic = 2000, kDynamic = 500, kRays = 100, kOverlaps = 100;
// Equal iterations for both, from the same start: the boxes fall onto the tiles and are
// still moving at the end, so neither side gets to run with everything asleep.
constexpr int kSteps = 150;

// A floor of 50 x 40 tiles and a 10 x 10 x 5 block of boxes above its middle.
Vec3 TilePos(int i) { return {static_cast<float>(i % 50) * 2 - 49, 0, static_cast<float>(i / 50) * 2 - 39}; }
// Tiles sit 2 apart and are 1.8 wide, which leaves a gap of 0.2 between neighbours. Bare repeats
// this size as half extents (0.9, 0.5, 0.9), so the two must change together.
const Vec3 kTileSize(1.8f, 1, 1.8f);
// The units digit of i picks x, the tens digit z and the hundreds the layer. Box 237 has x = 7 *
// 1.5 - 7 = 3.5, y = 4 + 2 * 2.5 = 9 and z = 3 * 1.5 - 7 = -2.5.
Vec3 BoxPos(int i) {
  return {static_cast<float>(i % 10) * 1.5f - 7, 4 + static_cast<float>(i / 100) * 2.5f,
          static_cast<float>((i / 10) % 10) * 1.5f - 7};
}
// Starts at height 30, above the top layer of boxes at 14, and covers -14 to 13 in x and z, so
// rays cast straight down cross the block and the floor around it.
Vec3 RayFrom(int i) { return {static_cast<float>(i % 10) * 3 - 14, 30, static_cast<float>(i / 10) * 3 - 14}; }
// With a radius of 2 a sphere here spans heights -1 to 3, so it reaches the tiles, whose tops are
// at 0.5, and boxes that have landed.
Vec3 OverlapAt(int i) { return {static_cast<float>(i % 10) * 4 - 18, 1, static_cast<float>(i / 10) * 4 - 18}; }

void Ours(benchmark::State& state) {
  engine::testing::World w;
  PhysicsWorld& physics = InstallPhysics(w.runtime());
  for (int i = 0; i < kStatic; ++i) {
    GameObject* g = GameObject::Create("Tile");
    g->transform().SetPosition(TilePos(i));
    g->AddComponent<BoxCollider>()->size = kTileSize;
  }
  for (int i = 0; i < kDynamic; ++i) {
    GameObject* g = GameObject::Create("Box");
    g->transform().SetPosition(BoxPos(i));
    g->AddComponent<Rigidbody>();
    g->AddComponent<BoxCollider>();
  }
  // Called before the loop, so its work on the 2500 new objects is not charged to the first timed
  // step.
  physics.Sync();
  size_t found = 0;
  for (auto _ : state) {
    physics.OnFixedStep(0.02f);
    RaycastHit hit;
    for (int i = 0; i < kRays; ++i) found += Physics::Raycast(RayFrom(i), {0, -1, 0}, hit, 100.f);
    for (int i = 0; i < kOverlaps; ++i) found += Physics::OverlapSphere(OverlapAt(i), 2.f).size();
  }
  benchmark::DoNotOptimize(found);
  // Average hits per step. Bare reports the same counter, so a large difference between the two
  // means they did not do the same query work.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// Gathers the objects touching the probe. Bullet calls back once per contact point, so one object
// can appear several times in hits, and the caller has to remove the duplicates.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  std::vector<const btCollisionObject*> hits;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // A positive distance means the surfaces are still apart; only touching or penetrating pairs
    // count. The probe can arrive as either a or b, so the other one is stored.
    if (cp.getDistance() <= 0)
      hits.push_back(a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject());
    return 0;
  }
};

void Bare(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  // Solver settings are a line of a bare user's code too (the early exit): the same as ours.
  world.getSolverInfo() = PhysicsWorld().impl().world->getSolverInfo();
  world.setGravity(btVector3(0, -9.81f, 0));
  // Bullet then refreshes bounding boxes for active objects only, which spares the 2000 sleeping
  // tiles on every step.
  world.setForceUpdateAllAabbs(false);
  // Bullet keeps raw pointers to shapes and objects, so these vectors own them and must hold them
  // for as long as the world uses them.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  auto at = [](const Vec3& p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); };
  for (int i = 0; i < kStatic; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.5f, 0.9f)));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(at(TilePos(i)));
    o->setFriction(0.6f);  // our layer's default material
    world.addCollisionObject(o.get());
    // Puts the tile to sleep once it has been added, so it counts as inactive and its bounding box
    // is not recomputed each step.
    o->forceActivationState(ISLAND_SLEEPING);
    objects.push_back(std::move(o));
  }
  for (int i = 0; i < kDynamic; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btVector3 inertia;
    // For mass 1 and a unit cube this gives 1/6 about each axis. Without it the body would have no
    // proper rotational inertia.
    shapes.back()->calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
    info.m_startWorldTransform = at(BoxPos(i));
    info.m_friction = 0.6f;
    auto b = std::make_unique<btRigidBody>(info);
    world.addRigidBody(b.get());
    objects.push_back(std::move(b));
  }
  size_t found = 0;
  btSphereShape sphere(2.f);
  // Never added to the world: contactTest takes it as an argument, so it neither collides with the
  // boxes nor shows up in the rays.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  for (auto _ : state) {
    // With 0 as the substep limit Bullet takes a single step of exactly the time passed, with no
    // accumulation or interpolation, matching one OnFixedStep(0.02f).
    world.stepSimulation(0.02f, 0, 0.02f);
    for (int i = 0; i < kRays; ++i) {
      Vec3 from = RayFrom(i);
      btVector3 a(from.x, from.y, from.z), b(from.x, from.y - 100, from.z);
      btCollisionWorld::ClosestRayResultCallback cb(a, b);
      world.rayTest(a, b, cb);
      found += cb.hasHit();
    }
    for (int i = 0; i < kOverlaps; ++i) {
      probe.setWorldTransform(at(OverlapAt(i)));
      OverlapCollector cb;
      cb.probe = &probe;
      world.contactTest(&probe, cb);
      // Sorting by address puts repeats side by side for unique to drop: hits of {T, B, T} count
      // as 2 objects, not 3.
      std::sort(cb.hits.begin(), cb.hits.end());
      cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end()), cb.hits.end());
      found += cb.hits.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  // The objects were declared after the world and are destroyed before it, so they are taken out
  // first; otherwise the world would be left with dangling pointers.
  for (auto& o : objects) world.removeCollisionObject(o.get());
}

}  // namespace

// 150 steps of 0.02 s simulate 3 seconds. Each repetition calls the function again and so starts
// from a freshly built scene.
BENCHMARK(Ours)->Name("BM_PhysicsStep_Ours")->Iterations(kSteps)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Bare)->Name("BM_PhysicsStep_BareBullet")->Iterations(kSteps)->Repetitions(5)->Unit(benchmark::kMillisecond);

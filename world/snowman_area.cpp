#include "world/snowman_area.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "tween/vector_utils.h"

namespace patroller {

void SnowmanArea::Awake() { instance = this; }

void SnowmanArea::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SnowmanArea::Start() {
  StartRoutine(BatchSpawn(batchSpawnCount));
  spawnTime_ = VectorUtils::Random(spawnTimeRange);
}

void SnowmanArea::Update() {
  spawnTime_ -= engine::Time::deltaTime;
  if (spawnTime_ <= 0) {
    spawnTime_ = VectorUtils::Random(spawnTimeRange);
    // Admits a spawn at y itself, so single spawns can reach y + 1.
    if (snowmanCountRange.y >= static_cast<float>(snowmanCount_)) SpawnSnowman();
  }
}

void SnowmanArea::SetSnowmanCount(int v) {
  snowmanCount_ = v;
  // A scene going away takes its snowmen with it: that is no reason to breed new ones.
  if (v <= 0 && IsActiveAndEnabled() && !engine::Runtime::Get().IsBeingDestroyed(*this))
    StartRoutine(BatchSpawn(batchSpawnCount));
}

engine::Vec3 SnowmanArea::RandomPos() {
  if (!sc_) sc_ = GetComponent<engine::SphereCollider>();
  const float radius = sc_ ? sc_->radius : 0;
  const engine::Vec3 p = engine::Random::InsideUnitSphere() * radius;
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(p, hit, 1)) return {hit.position.x, 0, hit.position.z};
  return {p.x, 0, p.z};
}

void SnowmanArea::SpawnSnowman() {
  if (snowmanPrefabs.empty()) return;
  const engine::Prefab& prefab =
      snowmanPrefabs[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(snowmanPrefabs.size())))];
  if (!prefab) return;
  engine::Instantiate(prefab, RandomPos(), engine::Quat(1, 0, 0, 0));
  ++snowmanCount_;  // directly: the setter's batch rule is for removals
}

engine::Routine SnowmanArea::BatchSpawn(int count) {
  for (int i = 0; i < count; ++i) {
    SpawnSnowman();
    co_await engine::WaitSeconds(batchSpawnInterval);
  }
}

}  // namespace patroller

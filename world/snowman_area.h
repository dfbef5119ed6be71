#pragma once
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class SphereCollider;
}

namespace patroller {

// The scene's population of wandering snowmen: one batch at start, single spawns every
// drawn `spawnTime` while the population is at most `snowmanCountRange.y`, and a new
// batch whenever it falls to 0. Positions are drawn around the world origin within the
// radius of the area's sphere collider.
class SnowmanArea : public engine::Component {
 public:
  static inline engine::Ref<SnowmanArea> instance;

  std::vector<engine::Prefab> snowmanPrefabs;  // chosen uniformly
  int batchSpawnCount = 3;
  float batchSpawnInterval = 1;  // seconds between two snowmen of a batch
  engine::Vec2 spawnTimeRange{5, 10};
  engine::Vec2 snowmanCountRange{3, 6};  // only y is read

  int SnowmanCount() const { return snowmanCount_; }
  // 0 or less starts a new batch.
  void SetSnowmanCount(int v);
  engine::Vec3 RandomPos();
  void SpawnSnowman();
  engine::Routine BatchSpawn(int count);

  float spawnTime() const { return spawnTime_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::SphereCollider> sc_;
  int snowmanCount_ = 0;
  float spawnTime_ = 0;
};

}  // namespace patroller

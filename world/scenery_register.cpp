/*
 * Ties the scenery components to string names in the registry, listing for each the fields and
 * methods that can be reached by name. BreakableLight offers none.
 */
#include "world/scenery_register.h"

#include "world/breakable_light.h"
#include "world/building.h"
#include "world/debris_area.h"
#include "world/snowman.h"
#include "world/snowman_area.h"

namespace patroller {

void RegisterScenery(engine::Registry& r) {
  r.Component<Building>("Building")
      .Field("hideRadiusMultiplier", &Building::hideRadiusMultiplier)
      .Field("hideRadiusAdder", &Building::hideRadiusAdder);
  r.Component<DebrisArea>("DebrisArea").Field("tick", &DebrisArea::tick).Method("GC", &DebrisArea::GC);
  r.Component<BreakableLight>("BreakableLight");
  r.Component<Snowman>("Snowman").Field("switchPosTimeRange", &Snowman::switchPosTimeRange);
  // Only batchSpawnCount is given limits, 0 to 1000; at 0 the loop in BatchSpawn ends without
  // spawning. SpawnSnowman takes no arguments and checks for an empty list itself.
  r.Component<SnowmanArea>("SnowmanArea")
      .Field("snowmanPrefabs", &SnowmanArea::snowmanPrefabs)
      .Field("batchSpawnCount", &SnowmanArea::batchSpawnCount, 0, 1000)
      .Field("batchSpawnInterval", &SnowmanArea::batchSpawnInterval)
      .Field("spawnTimeRange", &SnowmanArea::spawnTimeRange)
      .Field("snowmanCountRange", &SnowmanArea::snowmanCountRange)
      .Method("SpawnSnowman", &SnowmanArea::SpawnSnowman);
}

}  // namespace patroller

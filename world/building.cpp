#include "world/building.h"

namespace patroller {

void Building::Hide(const engine::Vec3& worldPos, float radius) {
  ++hideCount;
  lastHidePos = worldPos;
  lastHideRadius = radius;
}

}  // namespace patroller

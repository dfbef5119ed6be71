#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

// A breakable building: the parent of its pieces. Hide punches the part of the mesh
// around a world point out of sight; the mesh work comes with the scenery.
class Building : public engine::Component {
 public:
  virtual void Hide(const engine::Vec3& worldPos, float radius);

  // Last hole asked for (the scenery's mesh work reads these too).
  int hideCount = 0;
  engine::Vec3 lastHidePos{0};
  float lastHideRadius = 0;
};

}  // namespace patroller

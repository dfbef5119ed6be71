#pragma once
#include "engine/core/math.h"

namespace engine {

// What a camera needs from the rig: where it is, where it looks, how wide (vertical degrees).
struct CameraPose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  float fieldOfView = 60;

  // t in [0, 1]: positions and field of view linearly, rotation along the shorter arc.
  static CameraPose Lerp(const CameraPose& a, const CameraPose& b, float t) {
    return {a.position + (b.position - a.position) * t, glm::slerp(a.rotation, b.rotation, t),
            a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t};
  }
};

}  // namespace engine

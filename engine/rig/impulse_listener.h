#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Feels the impulses and shakes the view: a small offset and tilt that settle back to
// zero. On an object with a CameraBrain the brain adds it to its output; alone, it moves
// its own transform and takes the previous frame's shake off first. Limits keep every
// shake gentle; gain 0 turns shaking off.
class ImpulseListener : public Component {
 public:
  float gain = 1;
  float maxOffset = 0.5f;  // metres
  float maxAngle = 2;  // degrees per axis

  struct Shake {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};  // applied in the view's own frame
  };
  // The shake for a view at `position` turned by `rotation`, now.
  Shake Sample(const Vec3& position, const Quat& rotation) const;

  void LateUpdate() override;
  void OnDisable() override;

 private:
  Shake applied_;  // what LateUpdate put on the transform, taken off next frame
};

}  // namespace engine

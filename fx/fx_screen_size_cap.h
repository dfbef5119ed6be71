#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

// Keeps a small fast thing (an enemy tracer) from filling the screen as it passes the
// camera: closer than `fullSizeDistance` it shrinks in step with the distance, so its size on
// screen stays what it was at that distance. Put it on the visible part only; colliders on
// the same object would shrink too.
class FXScreenSizeCap : public engine::Component {
 public:
  float fullSizeDistance = 12;  // world units from the main camera
  float minScale = 0.05f;

  void Start() override;
  void LateUpdate() override;

 private:
  engine::Vec3 baseScale_{1};
  bool drawn_ = true;
};

}  // namespace patroller

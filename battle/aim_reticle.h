#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

// A small ring where the shots go, shown only while fire is held: drawn into the world a
// few metres in front of the camera under the pointer, sized to a constant share of the
// screen's height. Needs a LineRenderer on the same object.
class AimReticle : public engine::Component {
 public:
  float distance = 10;  // world units in front of the camera
  float screenSize = 0.035f;  // radius as a share of the screen's height
  int segments = 24;

  void LateUpdate() override;

 private:
  std::vector<engine::Vec2> circle_;  // cos and sin of each segment's angle
};

}  // namespace patroller

#pragma once
#include "engine/core/component.h"

namespace patroller::app {

// Draws the physics colliders as thin wire lines (--show-colliders): boxes as their
// edges, spheres as three rings. A pool of line renderers follows the shape list.
class ColliderView final : public engine::Component {
 public:
  float width = 0.04f;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> pool_;
};

}  // namespace patroller::app

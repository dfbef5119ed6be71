#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/layer_mask_field.h"

namespace patroller {

// Pushes the rigid bodies around it away (a fresh force drawn per collider in the blast)
// and shakes the camera through the object's impulse source.
class FXExplosion : public engine::Component {
 public:
  engine::LayerMaskField layerMask{engine::LayerMask::kAllLayers};
  bool explodeOnStart = false;
  engine::Vec3 offset{0};  // blast centre, local space
  float radius = 5;
  engine::Vec2 forceRange{500, 1000};  // drawn per collider
  float upward = 1;  // upwards modifier of the explosion force
  bool enableCameraImpulse = true;

  void Explode();
  engine::Vec3 Centre() const;
  // What the editor view draws for a selected explosion: a red wire sphere of the blast and
  // a small one marking its centre.
  std::vector<engine::DebugShape> Gizmos() const;
  void Start() override;
};

}  // namespace patroller

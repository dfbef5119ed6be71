#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace patroller {

// The muzzle effect shown while fire is held: trails the muzzle softly and swings towards
// the latest shot direction. The battle controller sets `muzzle` and writes `aimDir`.
class FXWeaponFiring : public engine::Component {
 public:
  float lerpSpeed = 1;  // follow and turn rate per second
  engine::Ref<engine::Transform> muzzle;
  engine::Vec3 aimDir{0, 0, 1};

  // Removes the effect at once.
  void Destroy();
  void Start() override;
  void LateUpdate() override;
};

}  // namespace patroller

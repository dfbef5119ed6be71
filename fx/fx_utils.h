#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace patroller {

// The general controller of an effect object (trails, explosions, muzzle effects).
// Destroy() stops it and removes its object after `destroyDelay` seconds of game time,
// so a trail left behind can fade out.
class FXUtils : public engine::Component {
 public:
  float destroyDelay = 1.0f;
  bool IsPlaying() const { return isPlaying_; }
  virtual void SetIsPlaying(bool on) { isPlaying_ = on; }
  virtual void Destroy();

 protected:
  bool isPlaying_ = true;
  bool destroyed_ = false;
};

// The muzzle effect alive while fire is held; `aimDir` turns it along the last shot.
class FXWeaponFiring : public FXUtils {
 public:
  engine::Vec3 aimDir{0, 0, 1};
};

void RegisterFx(engine::Registry& r);

}  // namespace patroller

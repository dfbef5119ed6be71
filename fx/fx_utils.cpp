#include "fx/fx_utils.h"

#include "engine/core/game_object.h"

namespace patroller {

void FXUtils::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  SetIsPlaying(false);
  engine::Destroy(&gameObject(), destroyDelay);
}

void RegisterFx(engine::Registry& r) {
  r.Component<FXUtils>("FXUtils").Field("destroyDelay", &FXUtils::destroyDelay);
  r.Component<FXWeaponFiring>("FXWeaponFiring").Base<FXUtils>().Field("aimDir", &FXWeaponFiring::aimDir);
}
}  // namespace patroller

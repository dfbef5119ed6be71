/*
 * Enters the battle's components in the engine's registry, binding each field name to the C++
 * member that holds its value. Some types have their own register functions, which are called from
 * here, and the rest are described in place.
 */
#include "battle/controller_register.h"

#include "audio/audio_data.h"
#include "battle/aim_reticle.h"
#include "battle/camera_manager.h"
#include "battle/game_manager.h"
#include "battle/haptic_center.h"
#include "battle/hit_vignette.h"
#include "engine/render/effects.h"
#include "battle/patroller.h"
#include "battle/time_manager.h"
#include "engine/rig/virtual_camera.h"

namespace patroller {

void RegisterBattleController(engine::Registry& r) {
  RegisterGameManager(r);
  // The strings are the registered names and stand apart from the member names: renaming a member
  // does not rename its field, and a new member stays unbound until it is listed.
  r.Component<Patroller>("Patroller")
      .Field("vcam", &Patroller::vcam)
      .Field("muzzle", &Patroller::muzzle)
      .Field("muzzleL", &Patroller::muzzleL)
      .Field("muzzleR", &Patroller::muzzleR)
      .Field("startHeight", &Patroller::startHeight)
      .Field("heightLerpSpeed", &Patroller::heightLerpSpeed)
      .Field("audioBulletFlyby", &Patroller::audioBulletFlyby);
  RegisterTimeManager(r);
  RegisterCameraManager(r);
  RegisterHapticCenter(r);
  r.Component<AimReticle>("AimReticle")
      .Field("distance", &AimReticle::distance)
      .Field("screenSize", &AimReticle::screenSize)
      .Field("segments", &AimReticle::segments);
  r.Component<HitVignette>("HitVignette")
      .Field("volume", &HitVignette::volume)
      .Field("duration", &HitVignette::duration)
      .Field("peak", &HitVignette::peak);
}
}  // namespace patroller

/*
 * Binds the effect components to the content registry under text names. RegisterFx takes the
 * component types one after another, and each chain pairs strings with pointers to the fields and
 * methods they stand for; no component is created or changed here. The compiler checks the
 * pointers but not the strings, so renaming a member leaves its string, and content written
 * against it, on the old name.
 */
#include "fx/register.h"

#include "engine/anim/animator.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "fx/fx_explosion.h"
#include "fx/fx_line_renderer_circle.h"
#include "fx/fx_ragdoll.h"
#include "fx/fx_screen_size_cap.h"
#include "fx/fx_utils.h"
#include "fx/fx_weapon_firing.h"

namespace patroller {

void RegisterFx(engine::Registry& r) {
  // The strings repeat the members' spelling letter for letter, alphaCurveMutiplier included; a
  // new spelling has to reach the string, the member and the content that refers to it.
  r.Component<FXUtils>("FXUtils")
      .Field("enablePlaybackControl", &FXUtils::enablePlaybackControl)
      .Field("playbackObjects", &FXUtils::playbackObjects)
      .Field("particleSystems", &FXUtils::particleSystems)
      .Field("isPlaying", &FXUtils::isPlaying)
      .Field("enableAutoDestroy", &FXUtils::enableAutoDestroy)
      .Field("autoDestroyTime", &FXUtils::autoDestroyTime)
      .Field("autoDestroyDelay", &FXUtils::autoDestroyDelay)
      .Field("enableAutoEnable", &FXUtils::enableAutoEnable)
      .Field("autoEnableTime", &FXUtils::autoEnableTime)
      .Field("enableRotation", &FXUtils::enableRotation)
      .Field("rotationSpeed", &FXUtils::rotationSpeed)
      .Field("enableScaleCurve", &FXUtils::enableScaleCurve)
      .Field("scaleCurve", &FXUtils::scaleCurve)
      .Field("scaleCurveDuration", &FXUtils::scaleCurveDuration)
      .Field("scaleCurveLoop", &FXUtils::scaleCurveLoop)
      .Field("scaleCurveRandomStartPos", &FXUtils::scaleCurveRandomStartPos)
      .Field("enableAlphaCurve", &FXUtils::enableAlphaCurve)
      .Field("alphaCurve", &FXUtils::alphaCurve)
      .Field("alphaCurveDuration", &FXUtils::alphaCurveDuration)
      .Field("alphaCurveLoop", &FXUtils::alphaCurveLoop)
      .Field("alphaCurveMutiplier", &FXUtils::alphaCurveMutiplier)
      .Method("Destroy", &FXUtils::Destroy)
      .Method("PlayOnce", &FXUtils::PlayOnce);
  r.Component<FXExplosion>("FXExplosion")
      .Field("layerMask", &FXExplosion::layerMask)
      .Field("explodeOnStart", &FXExplosion::explodeOnStart)
      .Field("offset", &FXExplosion::offset)
      .Field("radius", &FXExplosion::radius)
      .Field("forceRange", &FXExplosion::forceRange)
      .Field("upward", &FXExplosion::upward)
      .Field("enableCameraImpulse", &FXExplosion::enableCameraImpulse)
      .Method("Explode", &FXExplosion::Explode);
  // lerpSpeed times the frame time, clamped to 0..1, is the share of the remaining gap closed in a
  // frame: 10 at 0.02 s closes a fifth, 50 snaps, 0 leaves the effect where Start put it. Destroy
  // takes the whole game object, not just this component.
  r.Component<FXWeaponFiring>("FXWeaponFiring")
      .Field("lerpSpeed", &FXWeaponFiring::lerpSpeed)
      .Field("muzzle", &FXWeaponFiring::muzzle)
      .Field("aimDir", &FXWeaponFiring::aimDir)
      .Method("Destroy", &FXWeaponFiring::Destroy);
  r.Component<FXScreenSizeCap>("FXScreenSizeCap")
      .Field("fullSizeDistance", &FXScreenSizeCap::fullSizeDistance)
      .Field("minScale", &FXScreenSizeCap::minScale);
  r.Component<FXLineRendererCircle>("FXLineRendererCircle")
      .Field("vertexCount", &FXLineRendererCircle::vertexCount, 0, 10000)
      .Field("lineWidth", &FXLineRendererCircle::lineWidth)
      .Field("radius", &FXLineRendererCircle::radius)
      .Method("UpdateLineRenderer", &FXLineRendererCircle::UpdateLineRenderer);
  r.Component<FXRagdoll>("FXRagdoll")
      .Field("animator", &FXRagdoll::animator)
      .Field("rigBuilder", &FXRagdoll::rigBuilder)
      .Field("rigidbodies", &FXRagdoll::rigidbodies)
      .Field("detachableObjects", &FXRagdoll::detachableObjects)
      .Field("rigRoot", &FXRagdoll::rigRoot)
      .Method("FindObjects", &FXRagdoll::FindObjects)
      .Method("RemoveAll", &FXRagdoll::RemoveAll);
  // No header above bears this type's name; its declaration comes in through another include, so
  // dropping one that looks unrelated can break this line.
  r.Component<FXCharacter>("FXCharacter").Field("animator", &FXCharacter::animator);
}

}  // namespace patroller

/*
 * Ties the rig's component types to the names content uses for them, so that data can set their
 * fields and call a method by name. Each entry pairs a string with a member pointer. The strings
 * are keys in content: renaming a member only needs a new pointer here, while changing a string
 * breaks the data that uses it.
 */
#include "engine/rig/register.h"

#include "engine/content/registry.h"
#include "engine/rig/camera_brain.h"
#include "engine/rig/impulse_listener.h"
#include "engine/rig/impulse_source.h"
#include "engine/rig/virtual_camera.h"

namespace engine {

void RegisterRig(Registry& r) {
  // Registered ahead of CameraBrain, whose blendStyle field has this type.
  r.Enum<CameraBrain::BlendStyle>(
      "BlendStyle", {{"EaseInOut", CameraBrain::BlendStyle::EaseInOut}, {"Linear", CameraBrain::BlendStyle::Linear}});
  r.Component<VirtualCamera>("VirtualCamera")
      .Field("priority", &VirtualCamera::priority)
      .Field("fieldOfView", &VirtualCamera::fieldOfView)
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("followOffset", &VirtualCamera::followOffset)
      .Field("offsetInTargetSpace", &VirtualCamera::offsetInTargetSpace)
      .Field("followDamping", &VirtualCamera::followDamping)
      .Field("lookAtDamping", &VirtualCamera::lookAtDamping);
  r.Component<CameraBrain>("CameraBrain")
      .Field("blendTime", &CameraBrain::blendTime)
      .Field("blendStyle", &CameraBrain::blendStyle)
      .Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale)
      .Field("minHorizontalFieldOfView", &CameraBrain::minHorizontalFieldOfView);
  // GenerateImpulse is overloaded, so the cast at the end picks the form without arguments; a bare
  // member pointer would be ambiguous.
  r.Component<ImpulseSource>("ImpulseSource")
      .Field("amplitude", &ImpulseSource::amplitude)
      .Field("defaultVelocity", &ImpulseSource::defaultVelocity)
      .Field("duration", &ImpulseSource::duration)
      .Field("frequency", &ImpulseSource::frequency)
      .Field("rotationScale", &ImpulseSource::rotationScale)
      .Field("impactRadius", &ImpulseSource::impactRadius)
      .Field("dissipationDistance", &ImpulseSource::dissipationDistance)
      .Method("GenerateImpulse", static_cast<void (ImpulseSource::*)()>(&ImpulseSource::GenerateImpulse));
  r.Component<ImpulseListener>("ImpulseListener")
      .Field("gain", &ImpulseListener::gain)
      .Field("maxOffset", &ImpulseListener::maxOffset)
      .Field("maxAngle", &ImpulseListener::maxAngle);
}

}  // namespace engine

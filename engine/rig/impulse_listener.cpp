/*
 * Turns the summed impulse signal at a view into a limited offset and tilt. Where an enabled
 * CameraBrain shares the object, both callbacks leave the transform alone. Otherwise LateUpdate
 * keeps a fixed order: take the stored shake off, sample at the restored pose, then store and
 * apply the new shake.
 */
#include "engine/rig/impulse_listener.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/rig/camera_brain.h"
#include "engine/rig/impulse_source.h"

namespace engine {

ImpulseListener::Shake ImpulseListener::Sample(const Vec3& position, const Quat& rotation) const {
  ImpulseManager::Signal s = ImpulseManager::Sample(position, Time::unscaledTime);
  Shake out;
  float g = std::max(0.f, gain);
  Vec3 d = s.displacement * g;
  float len = glm::length(d);
  // Scales the whole vector so its direction stays: with maxOffset 0.5, a length of 2 is
  // multiplied by 0.25.
  if (len > maxOffset) d *= maxOffset / len;
  out.position = d;
  // Tilt in the view's frame: vertical motion pitches, sideways motion yaws, along rolls.
  Vec3 local = glm::inverse(rotation) * (s.tilt * g);
  auto lim = [this](float a) { return std::clamp(a, -maxAngle, maxAngle); };
  out.rotation = math::Euler({lim(-local.y), lim(local.x), lim(local.z * 0.5f)});
  return out;
}

void ImpulseListener::LateUpdate() {
  if (CameraBrain* b = GetComponent<CameraBrain>(); b && b->IsEnabled()) return;
  Transform& t = transform();
  Vec3 base = t.position() - applied_.position;
  // The inverse goes on the right because the shake was multiplied on the right.
  Quat baseRot = t.rotation() * glm::inverse(applied_.rotation);
  applied_ = Sample(base, baseRot);
  t.SetPositionAndRotation(base + applied_.position, baseRot * applied_.rotation);
}

void ImpulseListener::OnDisable() {
  if (CameraBrain* b = GetComponent<CameraBrain>(); b && b->IsEnabled()) return;
  Transform& t = transform();
  t.SetPositionAndRotation(t.position() - applied_.position, t.rotation() * glm::inverse(applied_.rotation));
  applied_ = {};
}

}  // namespace engine

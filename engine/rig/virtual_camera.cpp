/*
 * Keeps the list of enabled virtual cameras and moves a camera towards its targets when
 * UpdateState is called. Enabling takes a new serial, so a camera switched off and on again counts
 * as the newest. UpdateState moves first and turns second, so that it aims from the new position,
 * and ends by storing the pose that State returns.
 */
#include "engine/rig/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/rig/camera_brain.h"

namespace engine {
namespace {
std::vector<Ref<VirtualCamera>>& Enabled() {
  static std::vector<Ref<VirtualCamera>> list;
  return list;
}
uint64_t nextSerial = 1;

// With dt equal to damping this gives 1 - 1/e, about 0.63. Two half steps leave the same remainder
// as one whole step.
float Follow(float dt, float damping) { return damping <= 0 ? 1.f : 1.f - std::exp(-dt / damping); }
}  // namespace

void VirtualCamera::OnEnable() {
  serial_ = nextSerial++;
  Enabled().push_back(this);
}

void VirtualCamera::OnDisable() {
  std::erase_if(Enabled(), [this](const Ref<VirtualCamera>& r) { return !r || r.Get() == this; });
}

std::vector<VirtualCamera*> VirtualCamera::Candidates() {
  std::vector<VirtualCamera*> out;
  for (const auto& r : Enabled())
    if (VirtualCamera* v = r.Get(); v && v->IsActiveAndEnabled()) out.push_back(v);
  return out;
}

bool VirtualCamera::IsLive() const {
  for (CameraBrain* b : CameraBrain::All())
    if (b->IsLive(*this)) return true;
  return false;
}

void VirtualCamera::UpdateState(float dt, bool snap) {
  Transform& t = transform();
  if (Transform* target = follow.Get()) {
    Vec3 offset = offsetInTargetSpace ? target->rotation() * followOffset : followOffset;
    Vec3 desired = target->position() + offset;
    Vec3 p = snap ? desired : glm::mix(t.position(), desired, Follow(dt, followDamping));
    t.SetPosition(p);
  }
  if (Transform* target = lookAt.Get()) {
    Vec3 dir = target->position() - t.position();
    // A target at the camera's own position gives no direction, so the rotation stays.
    if (glm::length(dir) > 1e-5f) {
      Quat desired = math::LookRotation(dir);
      t.SetRotation(snap ? desired : glm::slerp(t.rotation(), desired, Follow(dt, lookAtDamping)));
    }
  }
  state_ = {t.position(), t.rotation(), fieldOfView};
}

}  // namespace engine

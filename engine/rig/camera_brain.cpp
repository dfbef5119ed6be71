/*
 * Each LateUpdate picks the best virtual camera, updates it, mixes its pose with the outgoing one
 * while a blend runs, and writes the result to the object's transform and Camera. `pose_` holds
 * the view before any shake and is where a new blend starts; Apply derives `output_` from it.
 * Enabled brains sit in one process-wide list, which All reads.
 */
#include "engine/rig/camera_brain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/rig/impulse_listener.h"
#include "engine/rig/virtual_camera.h"

namespace engine {
namespace {
std::vector<Ref<CameraBrain>>& Brains() {
  static std::vector<Ref<CameraBrain>> list;
  return list;
}

// Ties go to the latest activation: priorities 10, 10, 5 with serials 1, 2, 3 pick the second.
// Null without candidates.
VirtualCamera* Best() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCamera::Candidates())
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activationSerial() > best->activationSerial()))
      best = v;
  return best;
}
}  // namespace

void CameraBrain::OnEnable() { Brains().push_back(this); }
void CameraBrain::OnDisable() {
  std::erase_if(Brains(), [this](const Ref<CameraBrain>& r) { return !r || r.Get() == this; });
}

std::vector<CameraBrain*> CameraBrain::All() {
  std::vector<CameraBrain*> out;
  for (const auto& r : Brains())
    if (CameraBrain* b = r.Get()) out.push_back(b);
  return out;
}

bool CameraBrain::IsLive(const VirtualCamera& v) const {
  return active_.Get() == &v || (blending_ && from_.Get() == &v);
}

void CameraBrain::LateUpdate() {
  const float dt = ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime;
  VirtualCamera* best = Best();
  VirtualCamera* current = active_.Get();
  if (!best) {
    // Nothing to show: leave the camera alone so that a later camera can cut in cleanly.
    active_ = nullptr;
    from_ = nullptr;
    blending_ = false;
    hasPose_ = false;
    return;
  }
  if (best != current) {
    // Read before `active_` changes, after which the incoming camera would count as live.
    bool wasLive = best->IsLive();
    if (hasPose_ && blendTime > 0) {
      // From the outgoing camera if nothing else is mixed in, else from the view as it is.
      from_ = blending_ ? nullptr : current;
      fromPose_ = pose_;
      blendElapsed_ = 0;
      blendDuration_ = blendTime;
      blending_ = true;
    } else {
      blending_ = false;  // a cut, or the first camera
      from_ = nullptr;
    }
    active_ = best;
    best->UpdateState(dt, !wasLive);
  } else {
    best->UpdateState(dt, false);
  }

  CameraPose target = best->State();
  if (blending_) {
    if (VirtualCamera* f = from_.Get(); f && f->IsActiveAndEnabled() && f != best) {
      f->UpdateState(dt, false);
      fromPose_ = f->State();
    } else {
      // Not picked up again if it returns; the blend goes on from the last `fromPose_`.
      from_ = nullptr;
    }
    blendElapsed_ += dt;
    float u = static_cast<float>(std::clamp(blendElapsed_ / blendDuration_, 0.0, 1.0));
    // The tolerance absorbs rounding in the summed steps, which could otherwise stretch the blend
    // by a frame.
    if (blendElapsed_ >= blendDuration_ - 1e-6) {
      blending_ = false;
      from_ = nullptr;
      pose_ = target;
    } else {
      float w = blendStyle == BlendStyle::EaseInOut ? u * u * (3 - 2 * u) : u;
      pose_ = CameraPose::Lerp(fromPose_, target, w);
    }
  } else {
    pose_ = target;
  }
  Apply();
}

void CameraBrain::Apply() {
  hasPose_ = true;
  output_ = pose_;
  if (ImpulseListener* l = GetComponent<ImpulseListener>(); l && l->IsEnabled()) {
    ImpulseListener::Shake s = l->Sample(pose_.position, pose_.rotation);
    output_.position += s.position;
    // Multiplied on the right, so the shake turns about the camera's own axes.
    output_.rotation = output_.rotation * s.rotation;
  }
  transform().SetPositionAndRotation(output_.position, output_.rotation);
  if (Camera* cam = GetComponent<Camera>()) {
    float fov = output_.fieldOfView;
    if (minHorizontalFieldOfView > 0 && cam->aspect() > 0) {
      // Half the angle across, held below 90 degrees where the tangent blows up. For 90 across at
      // aspect 0.5: tan 45 / 0.5 = 2, atan 2 = 63.4, so 126.9 degrees high.
      float half = std::min(minHorizontalFieldOfView, 179.f) * 0.5f * math::kDeg2Rad;
      fov = std::max(fov, 2 * std::atan(std::tan(half) / cam->aspect()) * math::kRad2Deg);
    }
    cam->fieldOfView = std::min(fov, 170.f);
  }
}

}  // namespace engine

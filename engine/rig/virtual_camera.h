#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/rig/camera_pose.h"

namespace engine {

// A camera position the rig can cut or blend to. While enabled on an active object it is a
// candidate; the camera brain shows the one with the highest priority (the most recently
// enabled wins a tie). With a follow target it moves itself to the target plus
// `followOffset`; with a look-at target it turns towards it; otherwise its own transform
// is the pose. Damping values are time constants in seconds (0: no lag): after one
// constant about two thirds of the way is covered, whatever the frame rate.
class VirtualCamera : public Component {
 public:
  int priority = 10;
  float fieldOfView = 60;
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  Vec3 followOffset{0};
  bool offsetInTargetSpace = false;  // the offset turns with the follow target
  float followDamping = 0;
  float lookAtDamping = 0;

  // Shown by a camera brain, or the camera a running blend starts from.
  bool IsLive() const;
  // The pose after the latest update by a brain.
  const CameraPose& State() const { return state_; }

  // Moves towards the targets by dt seconds; `snap` skips the damping (a fresh camera).
  void UpdateState(float dt, bool snap);

  void OnEnable() override;
  void OnDisable() override;

  // Enabled virtual cameras on active objects, in the order they were enabled.
  static std::vector<VirtualCamera*> Candidates();
  uint64_t activationSerial() const { return serial_; }

 private:
  CameraPose state_;
  uint64_t serial_ = 0;
};

}  // namespace engine

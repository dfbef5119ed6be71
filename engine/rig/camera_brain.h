#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/rig/camera_pose.h"

namespace engine {

class VirtualCamera;

// Sits on the main camera and drives its transform and its Camera's field of view from
// the virtual cameras, after all movement (LateUpdate). When the shown virtual camera
// changes it blends over `blendTime` seconds (0: cut); a change during a blend starts a
// new blend from wherever the view is. The first camera ever shown is cut to. With no
// candidate the camera is left where it is. An ImpulseListener on the same object shakes
// the output; the shake never feeds back into blends.
class CameraBrain : public Component {
 public:
  enum class BlendStyle { EaseInOut, Linear };
  float blendTime = 0.5f;
  BlendStyle blendStyle = BlendStyle::EaseInOut;
  bool ignoreTimeScale = false;  // blend and damp on real time (bullet time, pauses)
  // Degrees across, 0 for none: a narrow (portrait) screen opens the vertical view until the
  // width shows at least this much; a wide one keeps the virtual camera's view and sees more.
  float minHorizontalFieldOfView = 0;

  VirtualCamera* ActiveVirtualCamera() const { return active_.Get(); }
  bool IsBlending() const { return blending_; }
  bool IsLive(const VirtualCamera& v) const;
  // The pose before any shake, and the pose given to the camera.
  const CameraPose& pose() const { return pose_; }
  const CameraPose& output() const { return output_; }

  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  static std::vector<CameraBrain*> All();

 private:
  void Apply();
  Ref<VirtualCamera> active_;
  Ref<VirtualCamera> from_;  // the outgoing camera while it stays a candidate
  CameraPose fromPose_;  // where the blend starts when `from_` is gone
  CameraPose pose_, output_;
  double blendElapsed_ = 0, blendDuration_ = 0;
  bool blending_ = false;
  bool hasPose_ = false;  // something was shown since the last time there was nothing
};

}  // namespace engine

#pragma once
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace engine {
class Camera;
class VirtualCamera;
}  // namespace engine

namespace patroller {

// The scene's main camera and the rig's virtual cameras by name; the active one's object
// is the only one switched on.
class CameraManager : public engine::Component {
 public:
  struct CameraInfo {
    std::string name;
    engine::Ref<engine::VirtualCamera> cam;
  };
  static inline engine::Ref<CameraManager> instance;

  engine::Ref<engine::Camera> main;
  std::vector<CameraInfo> vcams;
  std::string curVCamName;
  engine::Ref<engine::VirtualCamera> curVCam;

  const std::string& CurVCamName() const { return curVCamName; }
  void SetCurVCamName(const std::string& n);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace patroller

/*
 * Switches between named virtual cameras by turning their objects on and off. Start matches the
 * scene to curVCamName, and later changes go through SetCurVCamName.
 */
#include "battle/camera_manager.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/rig/virtual_camera.h"

namespace patroller {

void CameraManager::Awake() {
  instance = this;
  if (!main) main = engine::Camera::main();
}
void CameraManager::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

void CameraManager::Start() {
  for (CameraInfo& info : vcams) {
    engine::VirtualCamera* cam = info.cam.Get();
    if (!cam) continue;
    bool on = info.name == curVCamName;
    cam->gameObject().SetActive(on);
    if (on) curVCam = cam;
  }
}

void CameraManager::SetCurVCamName(const std::string& n) {
  curVCamName = n;
  for (CameraInfo& info : vcams) {
    if (info.name != n) continue;
    // Off comes before on, so choosing the current camera again leaves it on. An unknown name
    // leaves the old camera running.
    if (engine::VirtualCamera* cur = curVCam.Get()) cur->gameObject().SetActive(false);
    curVCam = info.cam;
    if (engine::VirtualCamera* next = curVCam.Get()) next->gameObject().SetActive(true);
    return;
  }
}

}  // namespace patroller

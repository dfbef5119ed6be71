#include "fx/fx_screen_size_cap.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace patroller {

void FXScreenSizeCap::Start() { baseScale_ = transform().localScale(); }

void FXScreenSizeCap::LateUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || fullSizeDistance <= 0) return;
  float d = glm::distance(cam->transform().position(), transform().position());
  float s = std::clamp(d / fullSizeDistance, std::clamp(minScale, 0.f, 1.f), 1.f);
  transform().SetLocalScale(baseScale_ * s);
}

}  // namespace patroller

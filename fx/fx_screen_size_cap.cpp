#include "fx/fx_screen_size_cap.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

namespace patroller {

void FXScreenSizeCap::Start() {
  baseScale_ = transform().localScale();
  // Its only effect is the size on screen: under the null renderer nothing is drawn.
  engine::RenderSystem* rs = engine::RenderSystem::Get();
  drawn_ = !rs || rs->HasRenderer();
}

void FXScreenSizeCap::LateUpdate() {
  if (!drawn_) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam || fullSizeDistance <= 0) return;
  float d = glm::distance(cam->transform().position(), transform().position());
  float s = std::clamp(d / fullSizeDistance, std::clamp(minScale, 0.f, 1.f), 1.f);
  transform().SetLocalScale(baseScale_ * s);
}

}  // namespace patroller

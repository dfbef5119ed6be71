/*
 * Draws a ring in the world around the ray through the aim point while the battle controller is
 * firing, and switches the line off otherwise. Unit-circle offsets are cached by segment count,
 * then turned each frame by the camera's right and up vectors so that the ring faces the screen.
 */
#include "battle/aim_reticle.h"

#include <cmath>
#include <vector>

#include "battle/camera_manager.h"
#include "battle/game_manager.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"

namespace patroller {

void AimReticle::LateUpdate() {
  auto* line = GetComponent<engine::LineRenderer>();
  if (!line) return;
  GameManager* gm = GameManager::instance.Get();
  engine::Camera* cam = CameraManager::instance ? CameraManager::instance->main.Get() : engine::Camera::main();
  const bool show = gm && cam && gm->IsFiring();
  line->SetEnabled(show);
  if (!show) return;
  const engine::Ray ray = cam->ScreenPointToRay(gm->AimScreenPoint());
  const engine::Vec3 centre = ray.origin + ray.direction * distance;
  // Twice distance × tan(half the view angle) is the height seen at that depth: 60 degrees at 10
  // units gives 11.55, and a share of 0.035 a radius of 0.40.
  const float radius = distance * std::tan(cam->fieldOfView * engine::math::kDeg2Rad * 0.5f) * 2 * screenSize;
  const engine::Vec3 right = cam->transform().right(), up = cam->transform().up();
  const int n = segments < 3 ? 3 : segments;
  // The ring's shape only changes with its segment count: the angles are worked out once,
  // and the points are written over last frame's.
  if (circle_.size() != static_cast<size_t>(n)) {
    circle_.clear();
    for (int i = 0; i < n; ++i) {
      float a = 2 * engine::math::kPi * float(i) / float(n);
      circle_.emplace_back(std::cos(a), std::sin(a));
    }
  }
  std::vector<engine::Vec3>& pts = line->positions;
  pts.resize(circle_.size());
  for (size_t i = 0; i < circle_.size(); ++i) pts[i] = centre + (right * circle_[i].x + up * circle_[i].y) * radius;
  line->useWorldSpace = true;
  line->loop = true;
  line->startWidth = line->endWidth = radius * 0.22f;
}

}  // namespace patroller

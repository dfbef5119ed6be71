/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * Enabling a camera appends it to the list and disabling or destroying it takes it out, with each
 * camera remembering its own index. The projecting methods go through Matrices(), which remakes
 * the view or projection only when the values behind it have changed. Going back from viewport to
 * world needs no matrix inverse: it scales by the field of view and aspect, then applies the
 * camera's transform.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"

namespace engine {

std::vector<Camera*>& Camera::List() {
  static std::vector<Camera*> list;
  return list;
}

const std::vector<Camera*>& Camera::allCameras() { return List(); }

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : List()) {
    if (!c->IsActiveAndEnabled()) continue;
    if (c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

void Camera::OnEnable() {
  if (listSlot_.index != RosterSlot::kNone) return;
  listSlot_.index = List().size();
  List().push_back(this);
}
void Camera::Unlist() {
  if (listSlot_.index == RosterSlot::kNone) return;
  // Keep creation order: main() picks the first one.
  auto& l = List();
  l.erase(l.begin() + static_cast<std::ptrdiff_t>(listSlot_.index));
  // Cameras after the gap moved down one, so their stored index must follow: with slot 1 of three
  // erased, the camera at 2 becomes 1. A stale index would make a later Unlist erase another
  // camera.
  for (size_t i = listSlot_.index; i < l.size(); ++i) l[i]->listSlot_.index = i;
  listSlot_.index = RosterSlot::kNone;
}
void Camera::OnDisable() { Unlist(); }
Camera::~Camera() { Unlist(); }

int Camera::pixelWidth() const { return Screen::width; }
int Camera::pixelHeight() const { return Screen::height; }
float Camera::aspect() const { return Screen::height > 0 ? float(Screen::width) / float(Screen::height) : 1.f; }

const Camera::Made& Camera::Matrices() const {
  const Transform& t = transform();
  const Vec3 p = t.position();
  const Quat r = t.rotation();
  const float a = aspect();
  // Written although the method is const, so calls on one camera must not overlap across threads.
  Made& m = made_;
  if (p != m.position || r != m.rotation) {
    m.position = p;
    m.rotation = r;
    m.view = glm::inverse(math::TRS(p, r, Vec3(1)));
  }
  if (fieldOfView != m.fieldOfView || a != m.aspect || nearClipPlane != m.nearClip || farClipPlane != m.farClip) {
    m.fieldOfView = fieldOfView;
    m.aspect = a;
    m.nearClip = nearClipPlane;
    m.farClip = farClipPlane;
    m.projection = glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, a, nearClipPlane, farClipPlane);
  }
  return m;
}

Mat4 Camera::projectionMatrix() const { return Matrices().projection; }
Mat4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  return math::TRS(t.position(), t.rotation(), Vec3(1));
}
Mat4 Camera::worldToCameraMatrix() const { return Matrices().view; }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Made& m = Matrices();
  Vec4 view = m.view * Vec4(world, 1);
  Vec4 clip = m.projection * view;
  // A point on the camera's plane has no projection; keep it finite.
  float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  // Dividing by w gives -1 to 1 across the view; halving and adding 0.5 moves that to 0 to 1. z
  // stays the view-space distance, which ViewportToWorldPoint needs to undo this.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  float tanHalf = std::tan(fieldOfView * math::kDeg2Rad * 0.5f);
  // At distance z the view reaches z * tanHalf above and below the centre. With a 90 degree field
  // of view, aspect 1 and v = (1, 0.5, 10) this gives (10, 0, 10).
  Vec3 view((v.x * 2 - 1) * tanHalf * aspect() * v.z, (v.y * 2 - 1) * tanHalf * v.z, v.z);
  return Vec3(cameraToWorldMatrix() * Vec4(view, 1));
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const { return {v.x * pixelWidth(), v.y * pixelHeight(), v.z}; }
Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  return {pixelWidth() > 0 ? s.x / pixelWidth() : 0, pixelHeight() > 0 ? s.y / pixelHeight() : 0, s.z};
}
Vec3 Camera::WorldToScreenPoint(const Vec3& w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }
Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vec2& v) const {
  Vec3 a = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  Vec3 b = ViewportToWorldPoint({v.x, v.y, farClipPlane});
  return {a, math::Normalized(b - a)};
}
Ray Camera::ScreenPointToRay(const Vec2& s) const {
  Vec3 v = ScreenToViewportPoint({s.x, s.y, 0});
  return ViewportPointToRay({v.x, v.y});
}

}  // namespace engine

#include "engine/core/math.h"

namespace engine::math {

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalized(forward);
  if (f == Vec3(0)) return Quat(1, 0, 0, 0);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along `up`: pick any perpendicular right.
    r = glm::cross(std::abs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Vec3 EulerAngles(const Quat& q) {
  // R = Ry * Rx * Rz; recover x from the forward vector's y, then y and z.
  glm::mat3 m = glm::mat3_cast(q);
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.f);
    return deg < 0 ? deg + 360.f : deg;
  };
  return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}
}  // namespace engine::math

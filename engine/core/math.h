#pragma once
// Space: left-handed, Y up, Z forward, X right; metres, seconds, degrees for Euler angles
// (applied Z, then X, then Y).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // x, y, z, w
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  Vec4 ToVec4() const { return {r, g, b, a}; }
  static Color FromVec4(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
  bool operator==(const Color&) const = default;
};

inline Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

inline Vec3 Forward() { return {0, 0, 1}; }
inline Vec3 Up() { return {0, 1, 0}; }
inline Vec3 Right() { return {1, 0, 0}; }

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Euler angles in degrees, applied Z, then X, then Y.
inline Quat Euler(const Vec3& deg) {
  Quat qx = glm::angleAxis(deg.x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(deg.y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(deg.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

// Inverse of Euler(), angles in [0, 360).
Vec3 EulerAngles(const Quat& q);

// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up());

// Unit vector, or zero when the vector is shorter than 1e-5.
inline Vec3 Normalized(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0);
}

inline Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1);
  return m;
}
}  // namespace math
}  // namespace engine

#pragma once
#include "engine/core/math.h"

namespace patroller {

// 2-vector angle and magnitude helpers, and a 2-vector used as a range (x min, y max).
class VectorUtils {
 public:
  static float GetRad(const engine::Vec2& v);  // (-pi, pi]
  static float GetDeg(const engine::Vec2& v);
  static void ClampMag(engine::Vec2& v, float mag);
  static void SetMag(engine::Vec2& v, float mag);  // the zero vector points along +x
  static void SetRad(engine::Vec2& v, float rad);
  static void SetDeg(engine::Vec2& v, float deg);
  static void SetRadMag(engine::Vec2& v, float rad, float mag);
  // Uniform in [v.x, v.y], both ends included, from the engine's random source.
  static float Random(const engine::Vec2& v);
  // Not clamped; a zero-width range divides by zero.
  static float PercentOf(const engine::Vec2& v, float value);
  static float PercentBy(const engine::Vec2& v, float percent);
};

}  // namespace patroller

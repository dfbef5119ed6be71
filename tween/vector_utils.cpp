/*
 * Turns and resizes vectors by rebuilding them from an angle and a length, and treats a vector as
 * a range for random picks and percentages. Angles are in radians except in the Deg forms.
 */
#include "tween/vector_utils.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace patroller {

float VectorUtils::GetRad(const engine::Vec2& v) { return std::atan2(v.y, v.x); }
float VectorUtils::GetDeg(const engine::Vec2& v) { return std::atan2(v.y, v.x) * 57.29578f; }

void VectorUtils::ClampMag(engine::Vec2& v, float mag) {
  float angle = std::atan2(v.y, v.x);
  // The shorter length wins: (3, 4) has length 5, so a limit of 2 gives (1.2, 1.6). A zero vector
  // stays zero because its length is 0.
  float m = std::min(mag, std::sqrt(v.x * v.x + v.y * v.y));
  v = {std::cos(angle) * m, std::sin(angle) * m};
}

void VectorUtils::SetMag(engine::Vec2& v, float mag) {
  float angle = std::atan2(v.y, v.x);
  v = {std::cos(angle) * mag, std::sin(angle) * mag};
}

void VectorUtils::SetRad(engine::Vec2& v, float rad) {
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  v = {std::cos(rad) * len, std::sin(rad) * len};
}

void VectorUtils::SetDeg(engine::Vec2& v, float deg) { SetRad(v, deg * 0.017453292f); }

void VectorUtils::SetRadMag(engine::Vec2& v, float rad, float mag) { v = {std::cos(rad) * mag, std::sin(rad) * mag}; }

float VectorUtils::Random(const engine::Vec2& v) { return engine::Random::Range(v.x, v.y); }

// PercentBy is the inverse: in the range (2, 6), 5 gives 0.75 and 0.75 gives 5.
float VectorUtils::PercentOf(const engine::Vec2& v, float value) { return (value - v.x) / (v.y - v.x); }
float VectorUtils::PercentBy(const engine::Vec2& v, float percent) { return v.x + (v.y - v.x) * percent; }

}  // namespace patroller

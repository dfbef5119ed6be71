/*
 * Moves numbers, 2D vectors and angles toward a target, a bit per frame. The timer forms turn
 * elapsed time into a fraction from 0 to 1, shape it with a curve and apply it between fixed
 * endpoints. The LerpDis forms instead expect the caller to pass the last result back as a, so
 * each step covers a share of the gap that remains.
 */
#include "tween/lerp.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace patroller {

namespace {
constexpr float kPi = 3.1415927f;

// Only the fraction is clamped; the caller's timer keeps growing and must be set back to start
// over. A timer of 0.4 with a frame of 0.1 and a duration of 2 gives 0.25.
float Advance(float& timer, float time) {
  timer += engine::Time::deltaTime;
  return std::clamp(timer / time, 0.f, 1.f);
}
// A quarter sine wave: quick at first, slowing to a stop, with about 0.71 reached at half time.
float Sin(float t) { return std::sin(t * kPi / 2); }
// The slope is zero at both ends, so motion starts and stops gently: 0.25 maps to about 0.10.
float Smootherstep(float t) { return t * t * t * (t * (6 * t - 15) + 10); }
}  // namespace

float Lerp::LerpLinear(float a, float b, float& timer, float time) {
  float t = Advance(timer, time);
  return a + (b - a) * t;
}

engine::Vec2 Lerp::LerpLinear(engine::Vec2 a, engine::Vec2 b, float& timer, float time) {
  float t = Advance(timer, time);
  return a + (b - a) * t;
}

float Lerp::LerpSin(float a, float b, float& timer, float time) {
  float t = Advance(timer, time);
  return a + (b - a) * Sin(t);
}

engine::Vec2 Lerp::LerpSin(engine::Vec2 a, engine::Vec2 b, float& timer, float time) {
  float t = Advance(timer, time);
  return a + (b - a) * Sin(t);
}

engine::Vec2 Lerp::LerpSmootherstep(engine::Vec2 a, engine::Vec2 b, float& timer, float time) {
  float t = Advance(timer, time);
  return a + (b - a) * Smootherstep(t);
}

// The result stays between a and b as long as speed times the frame time is at most 1.
float Lerp::LerpDis(float a, float b, float speed) { return a + (b - a) * speed * engine::Time::deltaTime; }

int64_t Lerp::LerpDis(int64_t a, int64_t b, float speed) {
  // The difference is taken in integers before the conversion, so two large, close counts do not
  // lose it to rounding.
  float step = engine::Time::deltaTime * speed * static_cast<float>(b - a);
  // The sum in double keeps large counts exact; a float sum would lose their low digits.
  return static_cast<int64_t>(static_cast<double>(a) + static_cast<double>(step));
}

engine::Vec2 Lerp::LerpDis(engine::Vec2 a, engine::Vec2 b, float speed) {
  return a + (b - a) * speed * engine::Time::deltaTime;
}

float Lerp::LerpDisAngle(float a, float b, float speed) {
  float diff = b - a;
  // Wraps the difference into 0 to 360; the next line turns anything above 180 into a negative
  // turn. From 350 to 10 the difference of -340 becomes 20, and from 10 to 350 it becomes 340 and
  // then -20. The returned angle itself is not wrapped.
  float d = std::clamp(diff - std::floor(diff / 360.f) * 360.f, 0.f, 360.f);
  if (d > 180.f) d -= 360.f;
  return a + d * speed * engine::Time::deltaTime;
}

}  // namespace patroller

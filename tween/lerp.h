#pragma once
#include <cstdint>

#include "engine/core/math.h"

namespace patroller {

// Interpolation driven by the frame time (Time::deltaTime, scaled: it slows in bullet
// time). In the timer forms `timer` is the caller's elapsed time, advanced before use;
// `time` is the duration. Once timer >= time the result stays at b.
class Lerp {
 public:
  static float LerpLinear(float a, float b, float& timer, float time);
  static engine::Vec2 LerpLinear(engine::Vec2 a, engine::Vec2 b, float& timer, float time);
  static float LerpSin(float a, float b, float& timer, float time);
  static engine::Vec2 LerpSin(engine::Vec2 a, engine::Vec2 b, float& timer, float time);
  static engine::Vec2 LerpSmootherstep(engine::Vec2 a, engine::Vec2 b, float& timer, float time);
  // One step of an exponential approach; no timer.
  static float LerpDis(float a, float b, float speed = 1);
  static int64_t LerpDis(int64_t a, int64_t b, float speed = 1);
  static engine::Vec2 LerpDis(engine::Vec2 a, engine::Vec2 b, float speed = 1);
  // Along the shortest way round, in degrees.
  static float LerpDisAngle(float a, float b, float speed);
};

}  // namespace patroller

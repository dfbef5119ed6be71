#pragma once
#include <cstdint>

namespace engine {

// The engine's clocks. Written by the frame loop, read by everyone.
// The game clock is kept in integer ticks so that it never drifts: thirty frames of
// 1/60 s are exactly 0.5 s.
struct Time {
  static constexpr int64_t kTicksPerSecond = 3'600'000;  // 1/60 s = 60,000 ticks

  static inline float deltaTime = 0;  // scaled, seconds
  static inline float unscaledDeltaTime = 0;  // seconds
  static inline float fixedDeltaTime = 0.02f;  // game seconds per fixed step
  static inline float timeScale = 1;  // global; 0 pauses game time
  static inline double time = 0;  // game clock, scaled, seconds since start
  static inline double unscaledTime = 0;
  static inline double realtimeSinceStartup = 0;
  static inline int64_t frameCount = 0;
  static inline int targetFrameRate = -1;  // -1: as fast as allowed (vsync in a window)
  static inline bool inFixedStep = false;

  // Tick clocks behind `time` and `unscaledTime`.
  static inline int64_t gameTicks = 0;
  static inline int64_t realTicks = 0;

  static int64_t SecondsToTicks(double s) { return static_cast<int64_t>(s * kTicksPerSecond + (s >= 0 ? 0.5 : -0.5)); }
  static double TicksToSeconds(int64_t t) { return static_cast<double>(t) / kTicksPerSecond; }
  static void Reset();
};

}  // namespace engine

#pragma once
#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace engine {

// The engine's one random source. Every game draw goes through it, so a seeded run repeats.
class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t Seed() { return seed_; }
  // Uniform in [0, 1], both ends included.
  static float Value();
  // Float range: both ends included. Order of the bounds does not matter.
  static float Range(float min, float max);
  // Integer range: max excluded; returns min when max <= min.
  static int Range(int min, int max);
  static Vec3 InsideUnitSphere();
  static Vec3 OnUnitSphere();
  static Vec2 InsideUnitCircle();
  static uint32_t NextU32();

 private:
  static inline std::mt19937_64 engine_{12345};
  static inline uint64_t seed_ = 12345;
};

}  // namespace engine

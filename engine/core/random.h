#pragma once
#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace engine {

// One sequence of random draws.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  uint32_t NextU32() { return static_cast<uint32_t>(engine_() >> 32); }
  // Uniform in [0, 1], both ends included.
  float Value() { return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0); }
  // Float range: both ends included. Order of the bounds does not matter.
  float Range(float min, float max) { return min + (max - min) * Value(); }
  // Integer range: max excluded; returns min when max <= min.
  int Range(int min, int max);
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();

 private:
  std::mt19937_64 engine_;
};

// The engine's random source. Every game draw goes through it, so a seeded run repeats.
// Draws whose only result is on screen (particles) take Effects(), a sequence of its own
// seeded alongside: the game then plays the same whether or not anything is drawn.
class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t Seed() { return seed_; }
  static float Value() { return game_.Value(); }
  static float Range(float min, float max) { return game_.Range(min, max); }
  static int Range(int min, int max) { return game_.Range(min, max); }
  static Vec3 InsideUnitSphere() { return game_.InsideUnitSphere(); }
  static Vec3 OnUnitSphere() { return game_.OnUnitSphere(); }
  static Vec2 InsideUnitCircle() { return game_.InsideUnitCircle(); }
  static uint32_t NextU32() { return game_.NextU32(); }
  static RandomStream& Effects() { return effects_; }

 private:
  static constexpr uint64_t kEffectsSalt = 0x9E3779B97F4A7C15ull;
  static inline RandomStream game_{12345};
  static inline RandomStream effects_{12345 ^ kEffectsSalt};
  static inline uint64_t seed_ = 12345;
};

}  // namespace engine

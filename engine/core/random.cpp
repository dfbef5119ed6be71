/*
 * Resets the shared clock values and implements seeding, the integer range and the shape draws,
 * which retry float draws until a point fits.
 */
#include "engine/core/random.h"

#include "engine/core/time.h"

namespace engine {

void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0;
  fixedDeltaTime = 0.02f;
  timeScale = 1;
  time = unscaledTime = realtimeSinceStartup = 0;
  frameCount = 0;
  targetFrameRate = -1;
  inFixedStep = false;
  gameTicks = realTicks = 0;
}

void Random::InitState(uint64_t seed) {
  seed_ = seed;
  game_.Seed(seed);
  effects_.Seed(seed ^ kEffectsSalt);
}

int RandomStream::Range(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits so the subtraction cannot overflow int: -2 and 3 give a span of 5 and
  // results from -2 to 2.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(engine_() % span));
}

Vec3 RandomStream::InsideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

Vec3 RandomStream::OnUnitSphere() {
  for (;;) {
    Vec3 p = InsideUnitSphere();
    float len = glm::length(p);
    // Points this close to the centre are drawn again, since the division needs a usable length.
    if (len > 1e-4f) return p / len;
  }
}

Vec2 RandomStream::InsideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}
}  // namespace engine

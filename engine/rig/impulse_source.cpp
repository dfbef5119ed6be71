/*
 * Keeps the running impulses in one static list and sums them on request. Every way of generating
 * an impulse ends in ImpulseManager::Add, which copies the source's settings, so later edits to
 * the source don't change a shake in flight. Sample first drops finished entries, then adds two
 * sine waves per impulse, one along the velocity and one across it, scaled by age and distance.
 * Entries leave the list only in Sample and Clear, so ActiveCount can include finished ones.
 */
#include "engine/rig/impulse_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {
namespace {
struct Impulse {
  Vec3 origin, velocity, side;
  double start;
  float duration, frequency, rotationScale, radius, dissipation;
  float phase, sidePhase;
};

struct Store {
  std::vector<Impulse> live;
};

// Copies the bit pattern, since reading a float through an integer pointer would be undefined
// behaviour.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
Store& S() {
  static Store s;
  return s;
}

// Phases from the impulse itself, so that shakes from different places or moments do not
// line up and a run repeats exactly without drawing from the game's random source.
float Phase(uint32_t n, uint32_t salt) {
  uint32_t h = (n ^ salt) * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  return static_cast<float>(h % 10000u) / 10000.f * 2.f * math::kPi;
}

// u is the share of the duration gone by. The result climbs straight to 1 at u = 0.1 and then
// falls as a square: u = 0.55 gives d = 0.5, so 0.25.
float Envelope(float u) {
  constexpr float kAttack = 0.1f;
  if (u < kAttack) return u / kAttack;
  float d = 1.f - (u - kAttack) / (1.f - kAttack);
  return d * d;
}

// With radius 10 and dissipation 100, a distance of 50 gives 1 - 40 / 100 = 0.6. The zero test
// comes first to keep the division valid.
float Attenuation(const Impulse& i, const Vec3& where) {
  float d = glm::distance(where, i.origin);
  if (d <= i.radius) return 1;
  if (i.dissipation <= 0) return 0;
  return std::max(0.f, 1.f - (d - i.radius) / i.dissipation);
}
}  // namespace

void ImpulseSource::GenerateImpulse() { GenerateImpulse(defaultVelocity); }
void ImpulseSource::GenerateImpulse(float force) { GenerateImpulse(defaultVelocity * force); }
void ImpulseSource::GenerateImpulse(const Vec3& velocity) { GenerateImpulseAt(transform().position(), velocity); }
void ImpulseSource::GenerateImpulseAt(const Vec3& position, const Vec3& velocity) {
  ImpulseManager::Add(*this, position, velocity);
}

void ImpulseManager::Add(const ImpulseSource& src, const Vec3& position, const Vec3& velocity) {
  Vec3 v = velocity * src.amplitude;
  // The negated comparison turns away NaN lengths too.
  if (src.duration <= 0 || !(glm::length(v) > 1e-6f)) return;
  Store& s = S();
  // An axis parallel to v would make the cross product zero and its normalization invalid, so a
  // nearly vertical v takes the other axis.
  Vec3 axis = std::abs(glm::normalize(v).y) < 0.9f ? math::Up() : math::Right();
  Impulse i{};
  i.origin = position;
  i.velocity = v;
  i.side = glm::normalize(glm::cross(axis, v)) * glm::length(v) * 0.35f;
  i.start = Time::unscaledTime;
  i.duration = src.duration;
  i.frequency = src.frequency;
  i.rotationScale = src.rotationScale;
  i.radius = src.impactRadius;
  i.dissipation = src.dissipationDistance;
  uint32_t key = static_cast<uint32_t>(Time::realTicks);
  for (float f : {position.x, position.y, position.z, v.x, v.y, v.z}) key = key * 31u + Bits(f);
  i.phase = Phase(key, 0x1234567u);
  i.sidePhase = Phase(key, 0x7654321u);
  s.live.push_back(i);
}

ImpulseManager::Signal ImpulseManager::Sample(const Vec3& where, double now) {
  Store& s = S();
  // An impulse from the future belongs to an earlier run's clock.
  std::erase_if(s.live, [now](const Impulse& i) { return i.start > now || now - i.start >= i.duration; });
  Signal out;
  for (const Impulse& i : s.live) {
    float t = static_cast<float>(now - i.start);
    float k = Envelope(t / i.duration) * Attenuation(i, where);
    if (k <= 0) continue;
    float w = 2.f * math::kPi * i.frequency * t;
    // The 1.37 ratio keeps the two waves from swinging in step.
    Vec3 d = i.velocity * (k * std::sin(w + i.phase)) + i.side * (k * std::sin(1.37f * w + i.sidePhase));
    out.displacement += d;
    out.tilt += d * i.rotationScale;
  }
  return out;
}

size_t ImpulseManager::ActiveCount() { return S().live.size(); }
void ImpulseManager::Clear() { S().live.clear(); }

}  // namespace engine

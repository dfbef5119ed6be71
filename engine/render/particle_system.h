#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/render/gradient.h"
#include "engine/render/material.h"
#include "engine/render/roster.h"

namespace engine {

class MeshRenderer;

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;
  int cycles = 1;  // 0: every `interval` for the rest of the cycle
  float interval = 0.01f;
};

struct ParticleEmission {
  bool enabled = true;
  float rateOverTime = 10;  // particles per second of game time
  std::vector<ParticleBurst> bursts;
};

enum class ParticleShapeType { Sphere, Hemisphere, Cone, Box, MeshSurface };
enum class ParticleSimulationSpace { Local, World };

struct ParticleShape {
  bool enabled = true;
  ParticleShapeType shapeType = ParticleShapeType::Cone;
  float radius = 1;  // sphere, hemisphere, cone base
  float angle = 25;  // cone: degrees between the axis (+Z) and the edge
  Vec3 boxSize{1};  // box
  Ref<MeshRenderer> meshRenderer;  // mesh surface: emits from this renderer's triangles
};

// CPU particles, drawn as camera-facing quads with the material's blend (additive or
// alpha). Simulated in Update with the frame's scaled delta time; every random draw takes
// Random::Effects(), so a seeded run repeats exactly and the game's own draws do not depend
// on how many particles there were. Under the null renderer Update leaves them alone
// (nothing would draw them); Simulate still runs when called.
//
// A cycle lasts `duration`; a looping system starts the next at once, a single one stops
// emitting and stops playing when its last particle has died. Stop() ends emission and
// lets the particles live out their lives; Clear() removes them.
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position{0};  // in the simulation space
    Vec3 velocity{0};
    float startSize = 1;
    float lifetime = 1;  // total, seconds
    float remaining = 1;  // seconds left
    Color startColor = Color::White();
    float Age01() const { return lifetime > 0 ? 1 - remaining / lifetime : 1; }
  };

  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  Vec2 startLifetime{5, 5};  // range, seconds
  Vec2 startSpeed{5, 5};  // range, metres per second
  Vec2 startSize{1, 1};  // range, metres
  Color startColor = Color::White();
  float gravityModifier = 0;  // times 9.81 m/s² downwards in world space
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  int maxParticles = 1000;
  ParticleEmission emission;
  ParticleShape shape;
  Curve sizeOverLifetime;  // multiplier over the particle's age 0..1; empty: 1
  Gradient colorOverLifetime;  // multiplier over age; no keys: white
  Material* material = nullptr;  // null: a soft additive white

  void Play();
  void Stop();  // no more emission; live particles play out
  void Clear();  // remove every particle
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  bool IsEmitting() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Seconds into the current cycle.
  float time() const { return static_cast<float>(cycleTime_); }
  // The particle's position in world space, its current size and colour.
  Vec3 WorldPosition(const Particle& p) const;
  float CurrentSize(const Particle& p) const;
  Color CurrentColor(const Particle& p) const;

  // Advances by `dt` seconds (Update calls it with the frame's delta time).
  void Simulate(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  ~ParticleSystem() override;
  RosterSlot rosterSlot_;

 private:
  void EmitOne();
  void EmitSpan(double from, double to);  // emission over [from, to) of the cycle
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  bool simulated_ = true;  // false under the null renderer
  double cycleTime_ = 0;
  double delayLeft_ = 0;
  double rateAccumulator_ = 0;
  std::vector<double> areas_;  // running triangle areas of the emitting mesh
  std::vector<size_t> areaTris_;  // the triangle behind each entry
  uint64_t areaMeshId_ = 0, areaMeshVersion_ = 0;
};

}  // namespace engine

/*
 * Simulates particles on the CPU and works out their current position, size and colour. OnEnable
 * registers the system for drawing and may start it; Update then calls Simulate, which moves the
 * living particles and passes slices of cycle time to EmitSpan, which counts the births and has
 * Emit create them. Two flags carry the state: emitting_ ends with the cycle, while playing_
 * normally lasts until the last particle has died.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/render_lists.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {

void ParticleSystem::Awake() {}
// As effects expect: a play-on-awake system starts again each time its object is switched on.
void ParticleSystem::OnEnable() {
  // Particles are only ever seen: under the null renderer nothing would draw them.
  RenderSystem* rs = RenderSystem::Get();
  simulated_ = !rs || rs->HasRenderer();
  RenderLists::Get().particleSystems.Add(this);
  if (playOnAwake) Play();
}
void ParticleSystem::OnDisable() { RenderLists::Get().particleSystems.Remove(this); }
// Repeats the removal so that the list keeps no pointer to a destroyed system.
ParticleSystem::~ParticleSystem() { RenderLists::Get().particleSystems.Remove(this); }

void ParticleSystem::Play() {
  // A running system is not restarted. One that has finished emitting but still has live particles
  // starts a new cycle and keeps them.
  if (playing_ && emitting_) return;
  playing_ = emitting_ = true;
  cycleTime_ = 0;
  delayLeft_ = std::max(0.f, startDelay);
  rateAccumulator_ = 0;
}

// Ends emission only. Particles already in the air live on, because Simulate ages them before it
// looks at playing_.
void ParticleSystem::Stop() { playing_ = emitting_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

bool ParticleSystem::IsEmitting() const { return playing_ && emitting_; }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // At the limit new particles are dropped rather than replacing old ones. A negative limit counts
  // as 0.
  if (static_cast<int>(particles_.size()) >= std::max(0, maxParticles)) return;
  RandomStream& rng = Random::Effects();
  // The fallback is the object's origin, heading along +Z. It is used when the shape is disabled
  // or the mesh surface has nothing to pick from.
  Vec3 pos(0), dir(0, 0, 1);
  bool worldFromShape = false;  // the mesh surface gives world positions directly
  if (shape.enabled) {
    switch (shape.shapeType) {
      case ParticleShapeType::Sphere: {
        Vec3 p = rng.InsideUnitSphere();
        pos = p * shape.radius;
        dir = math::Normalized(p);
        // A point at the very centre has no direction of its own, so a random one is taken.
        if (dir == Vec3(0)) dir = rng.OnUnitSphere();
        break;
      }
      case ParticleShapeType::Hemisphere: {
        Vec3 p = rng.InsideUnitSphere();
        // Folds the lower half of the sphere onto the upper one, around the +Z axis.
        p.z = std::abs(p.z);
        pos = p * shape.radius;
        dir = math::Normalized(p);
        if (dir == Vec3(0)) dir = {0, 0, 1};
        break;
      }
      case ParticleShapeType::Cone: {
        // From a disc of `radius` at the base, spreading out to `angle` at the rim.
        Vec2 d = rng.InsideUnitCircle();
        pos = Vec3(d.x, d.y, 0) * shape.radius;
        // The clamp keeps the tangent finite. At 45 degrees spread is 1, so a particle at the rim
        // leaves along (1, 0, 1), and one at the centre goes straight ahead.
        float spread = std::tan(std::clamp(shape.angle, 0.f, 89.f) * math::kDeg2Rad);
        dir = math::Normalized(Vec3(d.x * spread, d.y * spread, 1));
        break;
      }
      case ParticleShapeType::Box: {
        Vec3 h = shape.boxSize * 0.5f;
        pos = {rng.Range(-h.x, h.x), rng.Range(-h.y, h.y), rng.Range(-h.z, h.z)};
        dir = {0, 0, 1};
        break;
      }
      case ParticleShapeType::MeshSurface: {
        MeshRenderer* mr = shape.meshRenderer.Get();
        MeshFilter* mf = mr ? mr->GetComponent<MeshFilter>() : nullptr;
        // The conditional makes a temporary shared_ptr that this reference keeps alive, so the
        // mesh is held until the end of the case.
        const std::shared_ptr<Mesh>& mesh = mf ? mf->sharedMesh() : nullptr;
        if (!mesh || mesh->triangles().size() < 3) break;
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        // A triangle by area, then a uniform point on it. The area table is kept per mesh
        // version: a burst of many particles must not rescan a large mesh each time.
        size_t tris = t.size() / 3;
        if (areaMeshId_ != mesh->id() || areaMeshVersion_ != mesh->version()) {
          areaMeshId_ = mesh->id();
          areaMeshVersion_ = mesh->version();
          areas_.clear();
          areaTris_.clear();
          double total = 0;
          for (size_t i = 0; i < tris; ++i) {
            // Triangles that name a missing vertex or have no area are never picked.
            if (std::max({t[3 * i], t[3 * i + 1], t[3 * i + 2]}) >= v.size()) continue;
            // This is twice the area, which does no harm as only the proportions count.
            double area = glm::length(glm::cross(v[t[3 * i + 1]] - v[t[3 * i]], v[t[3 * i + 2]] - v[t[3 * i]]));
            if (area <= 0) continue;
            total += area;
            // Stores running totals. Areas 1 and 3 give 1 and 4, so a pick of 0.5 chooses the
            // first triangle and 2 the second, which wins three times in four.
            areas_.push_back(total);
            areaTris_.push_back(i);
          }
        }
        if (areas_.empty()) break;
        double pick = rng.Value() * areas_.back();
        // The cap covers a pick equal to the total, for which upper_bound returns the end.
        size_t k = std::min(areas_.size() - 1,
                            static_cast<size_t>(std::upper_bound(areas_.begin(), areas_.end(), pick) - areas_.begin()));
        size_t tri = areaTris_[k];
        float a = rng.Value(), b = rng.Value();
        // Points in the far half of the parallelogram are mirrored back into the triangle: (0.8,
        // 0.6) becomes (0.2, 0.4). This keeps the spread even.
        if (a + b > 1) {
          a = 1 - a;
          b = 1 - b;
        }
        Vec3 p0 = v[t[3 * tri]], p1 = v[t[3 * tri + 1]], p2 = v[t[3 * tri + 2]];
        Vec3 local = p0 + (p1 - p0) * a + (p2 - p0) * b;
        // The order of the factors follows the clockwise winding, so the normal points outwards.
        Vec3 n = math::Normalized(glm::cross(p2 - p0, p1 - p0));
        const Transform& mt = mr->transform();
        Vec3 world = mt.TransformPoint(local);
        Vec3 wdir = math::Normalized(mt.TransformDirection(n));
        if (simulationSpace == ParticleSimulationSpace::World) {
          pos = world;
          dir = wdir;
          worldFromShape = true;
        } else {
          // The mesh may belong to another object, so the point goes through world space into this
          // system's own.
          pos = transform().InverseTransformPoint(world);
          dir = transform().InverseTransformDirection(wdir);
        }
        break;
      }
    }
  }
  Particle p;
  float speed = rng.Range(startSpeed.x, startSpeed.y);
  // The floor keeps the lifetime above zero even when the range allows 0.
  p.lifetime = p.remaining = std::max(1e-4f, rng.Range(startLifetime.x, startLifetime.y));
  p.startSize = rng.Range(startSize.x, startSize.y);
  p.startColor = startColor;
  if (simulationSpace == ParticleSimulationSpace::World && !worldFromShape) {
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

// Covers cycle times from `from` up to but not including `to`, so a burst on the border of two
// spans fires once.
void ParticleSystem::EmitSpan(double from, double to) {
  if (!emission.enabled) return;
  rateAccumulator_ += std::max(0.f, emission.rateOverTime) * (to - from);
  // The fraction is carried over: at rate 10, a span of 0.25 s emits 2 and leaves 0.5. The tiny
  // addition counts a sum that rounding left just under a whole number.
  int n = static_cast<int>(std::floor(rateAccumulator_ + 1e-9));
  rateAccumulator_ -= n;
  for (const ParticleBurst& b : emission.bursts) {
    // With no cycle count, a burst with an interval repeats up to a very high limit, in practice
    // until the span ends; without an interval it fires once.
    int cycles = b.cycles > 0 ? b.cycles : (b.interval > 0 ? 1 << 20 : 1);
    for (int k = 0; k < cycles; ++k) {
      double at = b.time + k * static_cast<double>(std::max(0.f, b.interval));
      if (at >= to) break;
      if (at >= from) n += b.count;
      if (b.interval <= 0) break;
    }
  }
  Emit(n);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what is there first: a particle born this frame starts at age 0.
  Vec3 g = Vec3(0, -9.81f, 0) * gravityModifier;
  // Gravity is a world direction, so local particles need it turned into the object's space.
  if (simulationSpace == ParticleSimulationSpace::Local && g != Vec3(0)) g = transform().InverseTransformDirection(g);
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.remaining -= dt;
    if (p.remaining <= 0) continue;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    // Survivors are packed towards the front in their old order, and the resize below cuts off the
    // rest.
    particles_[kept++] = p;
  }
  particles_.resize(kept);

  if (!playing_) return;
  double left = dt;
  if (delayLeft_ > 0) {
    // The delay uses up only its share of the frame: with 0.1 s left and a step of 0.25 s, the
    // remaining 0.15 s goes to emission.
    double d = std::min(delayLeft_, left);
    delayLeft_ -= d;
    left -= d;
  }
  while (emitting_ && left > 0) {
    // A step is cut at the end of the cycle. With duration 1, time 0.9 and 0.3 s left, it covers
    // 0.9 to 1 and then, when looping, 0 to 0.2, so bursts at time 0 fire again.
    double span = duration > 0 ? std::min(left, duration - cycleTime_) : left;
    EmitSpan(cycleTime_, cycleTime_ + span);
    cycleTime_ += span;
    left -= span;
    // Without a duration, one span is emitted and emission ends, even when looping, since the loop
    // could otherwise never advance.
    if (duration <= 0 || cycleTime_ >= duration - 1e-9) {
      if (looping && duration > 0) {
        cycleTime_ = 0;
      } else {
        emitting_ = false;
        cycleTime_ = std::max(0.f, duration);
      }
    }
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
  if (simulated_) {
    Simulate(Time::deltaTime);
  } else {
    Component::Update();  // the base's Update takes this one off the tick list for good
  }
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  // Local particles go through the object's present transform, so they move along with it.
  return simulationSpace == ParticleSimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}
float ParticleSystem::CurrentSize(const Particle& p) const {
  // An empty curve means the size stays as it was at birth.
  return p.startSize * (sizeOverLifetime.IsEmpty() ? 1.f : sizeOverLifetime.Evaluate(p.Age01()));
}
Color ParticleSystem::CurrentColor(const Particle& p) const {
  Color m = colorOverLifetime.Evaluate(p.Age01());
  return {p.startColor.r * m.r, p.startColor.g * m.g, p.startColor.b * m.b, p.startColor.a * m.a};
}

}  // namespace engine

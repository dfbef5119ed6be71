#pragma once
#include <cstddef>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// The shake emitter of the camera rig. Each impulse is a short, gentle wobble along its
// velocity (peak displacement in metres, before `amplitude`), rising for the first tenth
// of `duration` and easing out to exactly zero at its end. Listeners within
// `impactRadius` of the source feel all of it; beyond, it fades to nothing over
// `dissipationDistance` (0: nothing beyond the radius). Impulses run on real time, so a
// shake always settles, in bullet time and in a pause alike.
class ImpulseSource : public Component {
 public:
  float amplitude = 1;
  Vec3 defaultVelocity{0, -0.1f, 0};
  float duration = 0.3f;  // seconds
  float frequency = 12;  // wobbles per second
  float rotationScale = 8;  // degrees of tilt per metre of displacement
  float impactRadius = 100;  // metres
  float dissipationDistance = 100;  // metres

  void GenerateImpulse();  // along defaultVelocity
  void GenerateImpulse(float force);  // defaultVelocity × force
  void GenerateImpulse(const Vec3& velocity);
  void GenerateImpulseAt(const Vec3& position, const Vec3& velocity);
};

// The impulses in flight, shared by every listener of the run.
class ImpulseManager {
 public:
  struct Signal {
    Vec3 displacement{0};  // metres, world space
    Vec3 tilt{0};  // degrees per axis, world space, before the listener's limits
  };
  static void Add(const ImpulseSource& source, const Vec3& position, const Vec3& velocity);
  // The sum of the impulses felt at `where` at real time `now`; drops the finished ones.
  static Signal Sample(const Vec3& where, double now);
  static size_t ActiveCount();
  static void Clear();
};

}  // namespace engine

/*
 * Applies a one-off blast: Explode finds the colliders around Centre, pushes the rigid body behind
 * each, then fires the camera impulse if enabled and an impulse source is present. Centre also
 * feeds Gizmos, so the drawn sphere and the blast share one position.
 */
#include "fx/fx_explosion.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/impulse_source.h"
#include "tween/vector_utils.h"

namespace patroller {

engine::Vec3 FXExplosion::Centre() const { return transform().TransformPoint(offset); }

std::vector<engine::DebugShape> FXExplosion::Gizmos() const {
  const engine::Vec3 c = Centre();
  const engine::Color red(1, 0, 0, 1);
  // Size is a diameter, hence the doubling: radius 5 draws a sphere 10 across.
  engine::DebugShape blast{engine::DebugShape::Kind::Sphere, c, engine::Quat(1, 0, 0, 0), engine::Vec3(radius * 2),
                           red};
  engine::DebugShape mark{engine::DebugShape::Kind::Sphere, c, engine::Quat(1, 0, 0, 0), engine::Vec3(0.04f), red};
  return {blast, mark};
}

void FXExplosion::Start() {
  if (explodeOnStart) Explode();
}

void FXExplosion::Explode() {
  const engine::Vec3 centre = Centre();
  // The overlap yields colliders, not bodies, so a body with two colliders in range is pushed
  // twice, each time with a new draw.
  for (engine::Collider* c : engine::Physics::OverlapSphere(centre, radius, layerMask.value)) {
    engine::Rigidbody* rb = c->attachedRigidbody();
    if (!rb) continue;
    // The designer ranges (hundreds) are forces over one physics step, not impulses.
    rb->AddExplosionForce(VectorUtils::Random(forceRange), centre, radius, upward, engine::ForceMode::Force);
  }
  if (enableCameraImpulse)
    if (auto* impulse = GetComponent<engine::ImpulseSource>()) impulse->GenerateImpulse();
}

}  // namespace patroller

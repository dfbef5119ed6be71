#include "fx/fx_explosion.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/impulse_source.h"
#include "tween/vector_utils.h"

namespace patroller {

engine::Vec3 FXExplosion::Centre() const { return transform().TransformPoint(offset); }

void FXExplosion::Start() {
  if (explodeOnStart) Explode();
}

void FXExplosion::Explode() {
  const engine::Vec3 centre = Centre();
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

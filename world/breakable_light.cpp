#include "world/breakable_light.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace patroller {

// The fitting's own body, or the piece's it is mounted on.
void BreakableLight::Start() { rb_ = GetComponentInParent<engine::Rigidbody>(); }

void BreakableLight::Update() {
  engine::Rigidbody* rb = rb_.Get();
  if (rb && !rb->isKinematic && !gameObject().IsMarkedForDestroy()) engine::Destroy(&gameObject());
}

}  // namespace patroller

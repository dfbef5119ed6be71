#include "world/breakable_light.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace patroller {

// Only the fitting's own body counts: a fitting without one stays for good.
void BreakableLight::Start() { rb_ = GetComponent<engine::Rigidbody>(); }

void BreakableLight::Update() {
  engine::Rigidbody* rb = rb_.Get();
  if (rb && !rb->IsKinematic() && !gameObject().IsMarkedForDestroy()) engine::Destroy(&gameObject());
}

}  // namespace patroller

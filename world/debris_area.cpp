#include "world/debris_area.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"

namespace patroller {

void DebrisArea::Update() {
  tickTimer_ += engine::Time::deltaTime;
  if (tickTimer_ > tick) {
    GC();
    tickTimer_ = 0;
  }
}

void DebrisArea::GC() {
  engine::Transform& t = transform();
  const int n = t.childCount();
  if (n == 0) return;
  engine::Transform* piece = t.GetChild(engine::Random::Range(0, n));
  if (!piece) return;
  // Every piece should carry a body; one without is left alone rather than trusted.
  engine::Rigidbody* rb = piece->GetComponent<engine::Rigidbody>();
  if (rb && rb->IsSleeping()) engine::Destroy(&piece->gameObject());
}

}  // namespace patroller

#include "fx/fx_weapon_firing.h"

#include "battle/game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace patroller {

namespace {
// Component-wise blend along the shorter arc, renormalised. Not a slerp: a step covers a
// little less than its share of a large remaining turn.
engine::Quat NLerp(const engine::Quat& a, const engine::Quat& b, float t) {
  const engine::Quat target = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(a * (1 - t) + target * t);
}
}  // namespace

void FXWeaponFiring::Destroy() { engine::Destroy(&gameObject()); }

void FXWeaponFiring::Start() {
  engine::Transform& t = transform();
  if (engine::Transform* m = muzzle.Get()) t.SetPosition(m->position());
  if (GameManager* gm = GameManager::instance.Get()) {
    engine::Vec3 dir = gm->PlayerAimDir();
    if (glm::length(dir) > 1e-5f) t.SetRotation(engine::math::LookRotation(dir));
  }
}

void FXWeaponFiring::LateUpdate() {
  engine::Transform& t = transform();
  const float k = engine::math::Clamp01(lerpSpeed * engine::Time::deltaTime);
  if (engine::Transform* m = muzzle.Get()) t.SetPosition(glm::mix(t.position(), m->position(), k));
  if (glm::length(aimDir) > 1e-5f) t.SetRotation(NLerp(t.rotation(), engine::math::LookRotation(aimDir), k));
}

}  // namespace patroller

/*
 * Forwards the gunship's physics contacts to the current GameManager, with the object hit for a
 * collision and nothing for a trigger; without a GameManager they are dropped.
 */
#include "battle/patroller.h"

#include "battle/game_manager.h"
#include "engine/physics/collision.h"

namespace patroller {

void Patroller::OnCollisionEnter(const engine::Collision& collision) {
  GameManager* gm = GameManager::instance.Get();
  engine::GameObject* other = collision.gameObject.Get();
  if (gm && other) gm->OnPatrollerCollision(*other);
}

void Patroller::OnTriggerEnter(engine::Collider&) {
  if (GameManager* gm = GameManager::instance.Get()) gm->OnPatrollerTrigger();
}
}  // namespace patroller

// Until the battle controller's own source lands: the few members the combat world calls,
// with their documented meaning, and a gunship that stays where a test puts it.
#include <cmath>

#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/core/game_object.h"

namespace patroller {

patroller::Patroller* GameManager::Patroller() { return GetComponentInChildren<patroller::Patroller>(); }
float GameManager::HoverLinearSpeed() const { return hoverRadius * std::sin(hoverSpeed); }
void GameManager::SetEnemyKillCount(int v) { enemyKillCount = v; }
void GameManager::SetVehicleDestroyCount(int v) { vehicleDestroyCount = v; }
void GameManager::Awake() { instance = this; }
void GameManager::Start() {}
void GameManager::Update() {}
void GameManager::OnDestroy() {}
void Patroller::OnCollisionEnter(const engine::Collision&) {}
void Patroller::OnTriggerEnter(engine::Collider&) {}

}  // namespace patroller

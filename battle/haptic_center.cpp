/*
 * Creates the haptic service on first demand and forwards patterns to the engine. Instance keeps
 * one object across scenes and returns it on later calls.
 */
#include "battle/haptic_center.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/services/haptics.h"

namespace patroller {

HapticCenter* HapticCenter::Instance() {
  if (HapticCenter* h = instance.Get()) return h;
  engine::Prefab p = engine::Resources::Load("SYS Haptic Center");
  engine::GameObject* g = p ? engine::Instantiate(p) : nullptr;
  HapticCenter* h = g ? g->GetComponent<HapticCenter>() : nullptr;
  if (!h) {
    // Without its template the service still works; the content check reports the gap.
    engine::log::Warn("HapticCenter: template \"SYS Haptic Center\" missing; using a bare service");
    // A template that loads without the component keeps its object, so only the component is
    // added.
    if (!g) g = engine::GameObject::Create("SYS Haptic Center");
    h = g->AddComponent<HapticCenter>();
  }
  engine::DontDestroyOnLoad(g);
  instance = h;
  return h;
}

void HapticCenter::Trigger(int pattern) {
  // Disabling the component mutes every pattern without destroying the service.
  if (!IsEnabled()) return;
  engine::services::Haptics::Play(pattern);
}

void HapticCenter::OnDestroy() {
  // The check keeps a stray second copy from clearing the reference to the registered one.
  if (instance.Get() == this) instance = nullptr;
}

}  // namespace patroller

#include "battle/hit_vignette.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/effects.h"
#include "progression/player_manager.h"

namespace patroller {

void HitVignette::Start() {
  if (engine::PostProcessVolume* v = volume.Get()) v->weight = 0;
  PlayerManager::reduceHPSubject().Subscribe([this](const int&) { left_ = duration; }).AddTo(gameObject());
}

void HitVignette::Update() {
  engine::PostProcessVolume* v = volume.Get();
  if (!v) return;
  // Real time: the flash is as short in bullet time as out of it.
  left_ = std::max(0.f, left_ - static_cast<float>(engine::Time::unscaledDeltaTime));
  const float t = duration > 0 ? left_ / duration : 0;
  v->weight = peak * t * t;
}

}  // namespace patroller

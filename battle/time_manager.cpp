/*
 * Runs bullet time: StartBulletTime arms it, then Update drives the engine's time scale from the
 * curve until the interval has passed.
 */
#include "battle/time_manager.h"

#include "engine/core/time.h"
#include "engine/render/effects.h"

namespace patroller {

void TimeManager::Awake() { instance = this; }
void TimeManager::OnDestroy() {
  // Bullet time ends with its scene: the next one must not start in slow motion.
  if (inBulletTime) SetTimeScale(1);
  inBulletTime = false;
  if (instance.Get() == this) instance = nullptr;
}

void TimeManager::SetTimeScale(float v) {
  timeScale = v;
  engine::Time::timeScale = v;
}

void TimeManager::StartBulletTime() {
  // A call during bullet time restarts the curve from its beginning.
  inBulletTime = true;
  bulletTimeTimer = 0;
}

void TimeManager::Update() {
  if (!inBulletTime) return;
  // Scaled time would let the slowdown stretch its own duration.
  bulletTimeTimer += engine::Time::unscaledDeltaTime;
  if (bulletTimeTimer >= bulletTimeInterval) {
    SetTimeScale(1);
    inBulletTime = false;
    if (auto* v = ppvBulletTime.Get()) v->weight = 0;
    return;
  }
  // With the defaults, 1.25 s of 2.5 s gives a scale of 0.575 and a volume weight of 0.425.
  float a = bulletTimeCurve.Evaluate(bulletTimeInterval > 0 ? bulletTimeTimer / bulletTimeInterval : 1.f);
  SetTimeScale(a);
  if (auto* v = ppvBulletTime.Get()) v->weight = 1 - a;
}

}  // namespace patroller

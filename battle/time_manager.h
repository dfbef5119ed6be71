#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"

namespace engine {
class PostProcessVolume;
}

namespace patroller {

// Bullet time: after the last target falls the time scale follows a curve over a number
// of real seconds and always ends at normal speed.
class TimeManager : public engine::Component {
 public:
  static inline engine::Ref<TimeManager> instance;

  engine::Curve bulletTimeCurve = engine::Curve::Linear(0, 0.15f, 1, 1);
  float bulletTimeInterval = 2.5f;  // real seconds
  engine::Ref<engine::PostProcessVolume> ppvBulletTime;  // optional
  bool inBulletTime = false;
  float bulletTimeTimer = 0;
  float timeScale = 1;

  float TimeScale() const { return timeScale; }
  void SetTimeScale(float v);
  void StartBulletTime();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace patroller

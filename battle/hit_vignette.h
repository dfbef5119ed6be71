#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class PostProcessVolume;
}

namespace patroller {

// A brief red edge on the screen when the gunship loses hit points: raises `volume`'s weight
// to `peak` at each loss and lets it fall back to 0 over `duration` seconds of real time.
class HitVignette : public engine::Component {
 public:
  engine::Ref<engine::PostProcessVolume> volume;
  float duration = 0.45f;
  float peak = 1;

  void Start() override;
  void Update() override;
  float Remaining() const { return left_; }

 private:
  float left_ = 0;
};

}  // namespace patroller

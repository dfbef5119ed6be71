#pragma once
#include "engine/core/component.h"

namespace patroller {

// Receives the pieces broken off buildings and clears them slowly: every `tick` seconds
// it looks at one random piece and removes it if its body has come to rest. One piece per
// check, so clean-up never costs a scan of all pieces.
class DebrisArea : public engine::Component {
 public:
  float tick = 0.5f;  // seconds between checks

  // One check.
  void GC();
  void Update() override;

 private:
  float tickTimer_ = 0;
};

}  // namespace patroller

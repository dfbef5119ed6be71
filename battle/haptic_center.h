#pragma once
#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace patroller {

// Plays haptic patterns while its component is enabled (the player's haptic switch).
// Patterns: 0 selection ... 8 soft impact, 9 none.
class HapticCenter : public engine::Component {
 public:
  static inline engine::Ref<HapticCenter> instance;
  // Created from the "SYS Haptic Center" template on first use and kept across scenes.
  static HapticCenter* Instance();
  void Trigger(int pattern);
  void OnDestroy() override;
};

}  // namespace patroller

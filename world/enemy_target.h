#pragma once
#include <string>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "world/combat_ui.h"

namespace patroller {

class AudioData;

// Anything with hit points and a bar: vehicles, gun nests, launchers, enemy missiles.
// Blows up once at 0 hit points; a counted target adds to the battle's vehicle count.
class EnemyTarget : public engine::Component {
 public:
  float maxHp = 0;
  engine::Prefab debrisPrefab;
  int score = 0;  // nothing reads it
  std::string type = "vehicle";
  engine::Vec3 hpOffset{0};
  float hpWidth = 0;
  bool countedAsLevelTarget = true;
  AudioData* audioHit = nullptr;
  AudioData* audioExplode = nullptr;
  engine::Event onDestroyed;
  bool destroyed = false;

  float HP() const { return hp_; }
  // A loss shows the hit; reaching 0 destroys the target once.
  void SetHP(float v);
  void Destroy();
  TargetHealthBar& uiHealthBar() { return bar_; }

  void Start() override;

 private:
  float hp_ = 0;
  TargetHealthBar bar_;
};

}  // namespace patroller

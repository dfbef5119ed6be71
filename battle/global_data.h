#pragma once
#include <vector>

#include "battle/buff_data.h"
#include "battle/level_data.h"
#include "battle/weapon_data.h"
#include "engine/content/asset.h"
#include "engine/physics/layer_mask_field.h"

namespace patroller {

// The one global tuning asset: the level sequence, the weapon catalogues, the buffs.
class GlobalData : public engine::Asset {
 public:
  enum class BloodType : int { Default = 0, Green = 1, None = 2 };

  std::vector<LevelData> Levels;  // play order; the level flow's A list
  std::vector<WeaponData*> initialWeapons;  // owned from the start; at least three
  std::vector<WeaponData*> coinWeapons;  // offer order
  std::vector<WeaponData*> debrisWeapons;  // piece weapons, award order
  std::vector<BuffData*> buffs;
  bool debugMode = false;
  engine::LayerMaskField playerAimLayerMask{~0u};  // what the player's aim ray hits
  BloodType bloodType = BloodType::Default;
};

}  // namespace patroller

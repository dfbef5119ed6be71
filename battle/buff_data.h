#pragma once
#include <string>
#include <vector>

#include "engine/content/asset.h"

namespace engine {
namespace ui {
class Sprite;
}
class Material;
}  // namespace engine

namespace patroller {

class WeaponData;

// A modifier held until the next boss stage is won. Its identity is the asset's own name.
class BuffData : public engine::Asset {
 public:
  engine::ui::Sprite* sprite = nullptr;
  std::string desc;
  std::string key;  // designer note; nothing reads it
  float addDamage = 0;  // 0.5 adds half of the damage, truncated
  engine::Material* bulletMaterial = nullptr;  // optional
  bool largeBullet = false;  // break radius × 1.5
  bool doubleShooter = false;
  float addShootSpeed = 0;  // reloadTime and fireInterval × (1 − addShootSpeed)

  // Weapon-side buffs, applied to a per-stage copy when the game page opens.
  static void ApplyToWeapon(WeaponData& copy, const std::vector<BuffData*>& buffs);
  // Bullet-side buffs, applied in held order: each damage buff raises the already raised value.
  static int BuffedDamage(int damage, const std::vector<BuffData*>& buffs);
  static float BuffedBreakRadius(float radius, const std::vector<BuffData*>& buffs);
  // The last held buff's material, or null.
  static engine::Material* BuffedMaterial(const std::vector<BuffData*>& buffs);
};

}  // namespace patroller

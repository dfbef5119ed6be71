/*
 * Folds the held buffs into weapon and bullet values. Weapon buffs are written into the WeaponData
 * passed in, so callers hand over a copy, while the bullet functions return a new value. Null
 * entries are skipped.
 */
#include "battle/buff_data.h"

#include <cmath>

#include "battle/weapon_data.h"

namespace patroller {

void BuffData::ApplyToWeapon(WeaponData& copy, const std::vector<BuffData*>& buffs) {
  for (const BuffData* b : buffs) {
    if (!b) continue;
    if (b->doubleShooter) copy.doubleShooter = true;
    if (b->addShootSpeed > 0) {
      // Two buffs of 0.5 leave a quarter of both times.
      copy.reloadTime *= 1 - b->addShootSpeed;
      copy.fireInterval *= 1 - b->addShootSpeed;
    }
  }
}

int BuffData::BuffedDamage(int damage, const std::vector<BuffData*>& buffs) {
  // With damage 5, two 0.5 buffs give 7, then 10.
  for (const BuffData* b : buffs)
    if (b && b->addDamage > 0) damage += static_cast<int>(std::trunc(b->addDamage * static_cast<float>(damage)));
  return damage;
}

float BuffData::BuffedBreakRadius(float radius, const std::vector<BuffData*>& buffs) {
  for (const BuffData* b : buffs)
    if (b && b->largeBullet) radius = radius + radius * 0.5f;
  return radius;
}

engine::Material* BuffData::BuffedMaterial(const std::vector<BuffData*>& buffs) {
  engine::Material* m = nullptr;
  for (const BuffData* b : buffs)
    if (b && b->bulletMaterial) m = b->bulletMaterial;
  return m;
}

}  // namespace patroller

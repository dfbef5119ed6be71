#pragma once
#include <string>
#include <vector>

#include "battle/weapon_data.h"

namespace patroller {

// Which weapons exist and which the player owns. A weapon's level is stored at
// "Weapon_" + name: 0 not owned, 1 owned, 2 upgraded, -1 pieces complete and waiting for
// the unlock advertisement. Initial weapons always read 1. Nothing is cached.
// Null weapons read level 0 and are ignored by the unlock operations.
class WeaponManager {
 public:
  static std::vector<WeaponData*> initialWeapons();  // a new list
  static const std::vector<WeaponData*>& coinWeapons();
  static const std::vector<WeaponData*>& debrisWeapons();

  static int GetWeaponLevel(const WeaponData* weapon);
  // Searches coin, then piece, then initial weapons; null when none has the name.
  static WeaponData* GetWeapon(const std::string& name);

  static std::vector<WeaponData*> GetUnacquiredCoinWeapons();
  static std::vector<WeaponData*> GetAcquiredCoinWeapons();
  static std::vector<WeaponData*> GetLv1CoinWeapons();
  // Unowned coin weapons, then piece weapons of level 0.
  static std::vector<WeaponData*> GetUnacquiredWeapons();
  // The first unowned coin weapon at position `offset` or later.
  static WeaponData* GetCurrentCoinWeapon(int offset = 0);
  // The piece weapon being collected: the first one of level 0.
  static WeaponData* GetCurrentPieceWeapon();

  static void UnlockWeapon(const WeaponData* weapon);  // level <= 0 → 1
  static void UnlockPieceWeapon(const WeaponData* weapon);  // level 0 → -1
  static void UpgradeWeapon(const WeaponData* weapon);  // level 1 → 2

 private:
  static void SetLevel(const WeaponData* weapon, int level);
};

}  // namespace patroller

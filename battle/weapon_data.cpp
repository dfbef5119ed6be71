/*
 * Classifies a weapon by looking it up in GlobalData's coin and debris lists; without a GlobalData
 * both answers are false.
 */
#include "battle/weapon_data.h"

#include <algorithm>

#include "battle/data_manager.h"

namespace patroller {

namespace {
// Comparing names rather than pointers lets a per-stage copy match its catalogue entry.
bool ListHasName(const std::vector<WeaponData*>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const WeaponData* w) { return w && w->name == name; });
}
}  // namespace

bool WeaponData::IsCoinWeapon() const {
  const GlobalData* g = DataManager::GlobalData();
  return g && ListHasName(g->coinWeapons, name);
}

bool WeaponData::IsPieceWeapon() const {
  const GlobalData* g = DataManager::GlobalData();
  return g && ListHasName(g->debrisWeapons, name);
}

}  // namespace patroller

/*
 * Works out which weapons the player owns from the weapon lists in the global data and one integer
 * per weapon in the profile store. GetWeaponLevel is the single place that reads a level, and the
 * list queries and the unlock operations build on it. Each unlock operation checks the current
 * level before writing, so repeating one changes nothing further.
 */
#include "progression/weapon_manager.h"

#include <algorithm>

#include "battle/data_manager.h"
#include "progression/profile_store.h"

namespace patroller {

namespace {
// The name is the whole identity of a weapon in the store: copies share one level, and renaming a
// weapon leaves its stored level behind under the old key.
std::string LevelKey(const WeaponData* w) { return "Weapon_" + w->name; }

// Keeps the order of the list and drops null entries. The predicate is a plain function pointer,
// so a lambda passed here cannot capture anything.
std::vector<WeaponData*> Filter(const std::vector<WeaponData*>& list, bool (*keep)(int level)) {
  std::vector<WeaponData*> out;
  for (WeaponData* w : list)
    if (w && keep(WeaponManager::GetWeaponLevel(w))) out.push_back(w);
  return out;
}

WeaponData* FindByName(const std::vector<WeaponData*>& list, const std::string& name) {
  for (WeaponData* w : list)
    if (w && w->name == name) return w;
  return nullptr;
}
}  // namespace

// The weapon's own view of its level lives with the catalogue that owns the levels.
int WeaponData::CurrentLevel() const { return WeaponManager::GetWeaponLevel(this); }

std::vector<WeaponData*> WeaponManager::initialWeapons() { return DataManager::GlobalData()->initialWeapons; }
const std::vector<WeaponData*>& WeaponManager::coinWeapons() { return DataManager::GlobalData()->coinWeapons; }
const std::vector<WeaponData*>& WeaponManager::debrisWeapons() { return DataManager::GlobalData()->debrisWeapons; }

int WeaponManager::GetWeaponLevel(const WeaponData* weapon) {
  if (!weapon) return 0;
  // Checked before the store, so a stored value cannot override it. The match is by name, not
  // address, so that a copy of an initial weapon counts too.
  if (FindByName(DataManager::GlobalData()->initialWeapons, weapon->name)) return 1;
  return ProfileStore().GetInt(LevelKey(weapon), 0);
}

WeaponData* WeaponManager::GetWeapon(const std::string& name) {
  const GlobalData* g = DataManager::GlobalData();
  if (WeaponData* w = FindByName(g->coinWeapons, name)) return w;
  if (WeaponData* w = FindByName(g->debrisWeapons, name)) return w;
  return FindByName(g->initialWeapons, name);
}

std::vector<WeaponData*> WeaponManager::GetUnacquiredCoinWeapons() {
  // Tests for exactly 0, so a weapon at -1 is in neither this list nor the acquired one.
  return Filter(coinWeapons(), [](int l) { return l == 0; });
}
std::vector<WeaponData*> WeaponManager::GetAcquiredCoinWeapons() {
  return Filter(coinWeapons(), [](int l) { return l > 0; });
}
std::vector<WeaponData*> WeaponManager::GetLv1CoinWeapons() {
  return Filter(coinWeapons(), [](int l) { return l == 1; });
}

std::vector<WeaponData*> WeaponManager::GetUnacquiredWeapons() {
  std::vector<WeaponData*> out = GetUnacquiredCoinWeapons();
  std::vector<WeaponData*> pieces = Filter(debrisWeapons(), [](int l) { return l == 0; });
  out.insert(out.end(), pieces.begin(), pieces.end());
  return out;
}

WeaponData* WeaponManager::GetCurrentCoinWeapon(int offset) {
  int counter = 0;
  for (WeaponData* w : coinWeapons()) {
    // The counter stops at offset, so every entry from that position on is tested. With offset 1
    // and levels 0, 1, 0, the first entry only moves the counter, the second is owned, and the
    // third is returned.
    if (counter == offset && w && GetWeaponLevel(w) == 0) return w;
    if (counter < offset) ++counter;
  }
  return nullptr;
}

WeaponData* WeaponManager::GetCurrentPieceWeapon() {
  for (WeaponData* w : debrisWeapons())
    if (w && GetWeaponLevel(w) == 0) return w;
  return nullptr;
}

// Needs a non-null weapon, since the key is built from its name; the callers below check first.
void WeaponManager::SetLevel(const WeaponData* weapon, int level) { ProfileStore().SetInt(LevelKey(weapon), level); }

void WeaponManager::UnlockWeapon(const WeaponData* weapon) {
  // Accepts -1 as well as 0, so it also finishes a piece weapon that is pending.
  if (weapon && GetWeaponLevel(weapon) <= 0) SetLevel(weapon, 1);
}
void WeaponManager::UnlockPieceWeapon(const WeaponData* weapon) {
  // Only level 0 may become pending; a looser test could take an owned weapon back to -1.
  if (weapon && GetWeaponLevel(weapon) == 0) SetLevel(weapon, -1);
}
void WeaponManager::UpgradeWeapon(const WeaponData* weapon) {
  if (weapon && GetWeaponLevel(weapon) == 1) SetLevel(weapon, 2);
}

}  // namespace patroller

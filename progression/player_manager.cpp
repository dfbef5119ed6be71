/*
 * Turns profile properties into reads and writes of named keys in the profile store. Values are
 * not cached here, so a change made directly in the store shows at the next read. Setters that
 * publish write the store first, so a subscriber that calls the getter sees the new value. Weapons
 * and buffs are stored by name and looked up in the loaded data at each read, so the global data
 * must be set before they are read.
 */
#include "progression/player_manager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "battle/data_manager.h"
#include "progression/profile_store.h"
#include "progression/weapon_manager.h"

namespace patroller {

namespace {
bool GetBool(const char* key, bool def) { return ProfileStore().GetInt(key, def ? 1 : 0) > 0; }
void SetBool(const char* key, bool on) { ProfileStore().SetInt(key, on ? 1 : 0); }
// SlotKey("currentWeapon", 2) gives "currentWeapon2". Saved profiles hold these keys, so changing
// the form would lose their loadouts.
std::string SlotKey(const char* base, int i) { return base + std::to_string(i); }
}  // namespace

engine::Subject<int>& PlayerManager::coinSubject() {
  static engine::Subject<int> s;
  return s;
}
engine::Subject<int>& PlayerManager::currentShieldCountSubject() {
  static engine::Subject<int> s;
  return s;
}
engine::Subject<int>& PlayerManager::currentHPSubject() {
  static engine::Subject<int> s;
  return s;
}
engine::Subject<int>& PlayerManager::reduceHPSubject() {
  static engine::Subject<int> s;
  return s;
}

int PlayerManager::coin() { return ProfileStore().GetInt("coin", 0); }
void PlayerManager::SetCoin(int value) {
  ProfileStore().SetInt("coin", value);
  coinSubject().OnNext(value);
}

void PlayerManager::AddCoin(long long amount) {
  // lo - hi and hi - lo are the widest steps between two ints, so clamping to them never changes
  // the final result. With 2147483600 coins and 700 added, the sum 2147484300 fits a long long and
  // is then cut to 2147483647.
  constexpr long long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Clamp the addend first: the sum of an int and a clamped addend cannot overflow.
  amount = std::clamp(amount, lo - hi, hi - lo);
  SetCoin(static_cast<int>(std::clamp(coin() + amount, lo, hi)));
}

int PlayerManager::currentPieceCount() { return ProfileStore().GetInt("pieceCount", 0); }
void PlayerManager::SetCurrentPieceCount(int value) { ProfileStore().SetInt("pieceCount", value); }

int PlayerManager::currentShieldCount() { return ProfileStore().GetInt("currentShieldCount", 0); }
void PlayerManager::SetCurrentShieldCount(int value) {
  ProfileStore().SetInt("currentShieldCount", value);
  currentShieldCountSubject().OnNext(value);
}

int PlayerManager::maxHP() { return ProfileStore().GetInt("maxHP", 500); }
void PlayerManager::SetMaxHP(int value) { ProfileStore().SetInt("maxHP", value); }

int PlayerManager::currentHP() { return ProfileStore().GetInt("currentHP", 500); }
void PlayerManager::SetCurrentHP(int value) {
  // Has to be read before the write below, or the value would be compared with itself. With
  // nothing stored the old value counts as 500, so a first write of 420 is a reduction.
  bool lower = value < currentHP();
  ProfileStore().SetInt("currentHP", value);
  if (lower) reduceHPSubject().OnNext(value);
  currentHPSubject().OnNext(value);
}

std::vector<WeaponData*> PlayerManager::CurrentWeapons() {
  const GlobalData* g = DataManager::GlobalData();
  std::vector<WeaponData*> slots(maxWeaponCount, nullptr);
  for (int i = 0; i < maxWeaponCount; ++i) {
    WeaponData* w = WeaponManager::GetWeapon(ProfileStore().GetString(SlotKey(kCurrentWeaponKey, i), ""));
    // The slot stays null when the initial weapons are fewer than three and its stored name finds
    // nothing.
    if (!w && i < static_cast<int>(g->initialWeapons.size())) w = g->initialWeapons[i];
    slots[i] = w;
  }
  // Only the returned list changes; the stored slot 0 keeps its name and shows again once the
  // trial is cleared.
  if (WeaponData* trial = CurrentTryWeapon()) slots[0] = trial;
  return slots;
}

void PlayerManager::SetCurrentWeapons(const std::vector<WeaponData*>& weapons) {
  // Checked before the batch starts, so a refused loadout leaves all the slots as they were, and
  // weapons[i] below stays in range.
  if (weapons.size() != maxWeaponCount)
    throw std::out_of_range("PlayerManager: a loadout holds exactly 3 weapons, not " + std::to_string(weapons.size()));
  engine::Store& store = ProfileStore();
  store.Batch([&] {
    for (int i = 0; i < maxWeaponCount; ++i)
      store.SetString(SlotKey(kCurrentWeaponKey, i), weapons[i] ? weapons[i]->name : std::string());
  });
}

void PlayerManager::SetWeapon(WeaponData* weapon, int index) {
  if (index < 0 || index >= maxWeaponCount)
    throw std::out_of_range("PlayerManager: weapon slot " + std::to_string(index) + " is outside 0..2");
  // Starts from the loadout as read, fallbacks included. Setting slot 1 on a fresh profile
  // therefore also stores the initial weapons' names in slots 0 and 2.
  std::vector<WeaponData*> slots = CurrentWeapons();
  slots[index] = weapon;
  SetCurrentWeapons(slots);
}

WeaponData* PlayerManager::CurrentTryWeapon() {
  std::string name = ProfileStore().GetString("CurrentTryWeapon", "");
  return name.empty() ? nullptr : WeaponManager::GetWeapon(name);
}
void PlayerManager::SetCurrentTryWeapon(const WeaponData* weapon) {
  ProfileStore().SetString("CurrentTryWeapon", weapon ? weapon->name : std::string());
}
void PlayerManager::ClearTryWeapons() { SetCurrentTryWeapon(nullptr); }

// Keeps the order of the stored text, not of the buff table, and adds a buff once for each time
// its name appears.
std::vector<BuffData*> PlayerManager::CurrentBuffs() {
  std::string stored = ProfileStore().GetString(kCurrentBuffKey, "");
  const std::vector<BuffData*>& table = DataManager::GlobalData()->buffs;
  std::vector<BuffData*> out;
  size_t start = 0;
  // The end is tested after the piece is handled, so text without a comma still gives one piece.
  // "Damage,,Large" gives "Damage", an empty piece and "Large".
  while (true) {
    size_t comma = stored.find(',', start);
    std::string piece = stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Names are compared exactly, case included, and the first table entry with the name wins.
    for (BuffData* b : table)
      if (b && b->name == piece) {
        out.push_back(b);
        break;
      }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// CurrentBuffs splits at every comma, so a buff's name must not contain one.
void PlayerManager::SetCurrentBuffs(const std::vector<BuffData*>& buffs) {
  std::string joined;
  for (size_t i = 0; i < buffs.size(); ++i) {
    if (i) joined += ',';
    if (buffs[i]) joined += buffs[i]->name;
  }
  ProfileStore().SetString(kCurrentBuffKey, joined);
}
void PlayerManager::ClearBuffs() { SetCurrentBuffs({}); }

bool PlayerManager::hasSound() { return GetBool(kSoundSwitchKey, true); }
void PlayerManager::SetHasSound(bool on) { SetBool(kSoundSwitchKey, on); }
bool PlayerManager::hasHaptic() { return GetBool(kHapticSwitchKey, true); }
void PlayerManager::SetHasHaptic(bool on) { SetBool(kHapticSwitchKey, on); }
bool PlayerManager::enabledGreenScreen() { return GetBool(kGreenScreenSwitchKey, false); }
void PlayerManager::SetEnabledGreenScreen(bool on) { SetBool(kGreenScreenSwitchKey, on); }
bool PlayerManager::isShowGuide() { return GetBool(kShowGuideKey, true); }
void PlayerManager::SetIsShowGuide(bool on) { SetBool(kShowGuideKey, on); }

}  // namespace patroller

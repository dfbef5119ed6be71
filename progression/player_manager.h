#pragma once
// The player's profile, read from and written to the store at every access.
//
// Static properties: the getter carries the property's name (`coin()`, `currentHP()`,
// `CurrentWeapons()`), the setter is "Set" + the name with its first letter in upper
// case (`SetCoin(int)`, `SetCurrentHP(int)`, `SetCurrentWeapons(...)`). Subjects are
// reached through functions of their own name (`coinSubject()`); each is made on first
// use and lives for the whole run. Booleans are stored as 1 and 0 and read as true when
// the stored integer is above 0.
#include <string>
#include <vector>

#include "battle/buff_data.h"
#include "battle/weapon_data.h"
#include "engine/rx/subject.h"

namespace patroller {

class PlayerManager {
 public:
  static constexpr int maxWeaponCount = 3;

  static int coin();
  static void SetCoin(int value);  // publishes on coinSubject
  // Coins plus `amount` (which may be negative), held inside the int range instead of
  // wrapping: a rich player's reward does not make the coins negative.
  static void AddCoin(long long amount);
  static int currentPieceCount();
  static void SetCurrentPieceCount(int value);
  static int currentShieldCount();
  static void SetCurrentShieldCount(int value);  // publishes on currentShieldCountSubject
  static int maxHP();
  static void SetMaxHP(int value);
  static int currentHP();
  // Not clamped. Stores, then publishes on reduceHPSubject when lower than before, then
  // on currentHPSubject, so every subscriber reads the new value.
  static void SetCurrentHP(int value);

  // Three slots; a slot whose stored name matches no weapon falls back to the initial
  // weapon of the same index. A trial weapon takes slot 0. A new list on every read.
  static std::vector<WeaponData*> CurrentWeapons();
  // Throws std::out_of_range unless given exactly three weapons; writes nothing then.
  static void SetCurrentWeapons(const std::vector<WeaponData*>& weapons);
  // Throws std::out_of_range for a slot outside 0..2. Writes all three slots, so an
  // active trial weapon's name lands in slot 0.
  static void SetWeapon(WeaponData* weapon, int index);

  static WeaponData* CurrentTryWeapon();  // null when none
  static void SetCurrentTryWeapon(const WeaponData* weapon);
  static void ClearTryWeapons();

  // Stored as buff names joined by ","; names that match no buff are skipped.
  static std::vector<BuffData*> CurrentBuffs();
  static void SetCurrentBuffs(const std::vector<BuffData*>& buffs);
  static void ClearBuffs();

  static bool hasSound();
  static void SetHasSound(bool on);
  static bool hasHaptic();
  static void SetHasHaptic(bool on);
  static bool enabledGreenScreen();
  static void SetEnabledGreenScreen(bool on);
  static bool isShowGuide();
  static void SetIsShowGuide(bool on);

  static inline bool isLoadBonusBoss = false;  // run-time only
  static int bonusboss() { return 1; }
  static void SetBonusboss(int) {}  // no effect by design: the debug choice is fixed

  static engine::Subject<int>& coinSubject();
  static engine::Subject<int>& currentShieldCountSubject();
  static engine::Subject<int>& currentHPSubject();
  static engine::Subject<int>& reduceHPSubject();

 private:
  static constexpr const char* kCurrentWeaponKey = "currentWeapon";
  static constexpr const char* kCurrentBuffKey = "currentBuff";
  static constexpr const char* kShowGuideKey = "showGuide";
  static constexpr const char* kSoundSwitchKey = "soundSwitch";
  static constexpr const char* kHapticSwitchKey = "hapticSwitch";
  static constexpr const char* kGreenScreenSwitchKey = "greenScreenSwitch";
};

}  // namespace patroller

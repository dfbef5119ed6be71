/*
 * Checks the weapon catalogue by writing levels straight into the in-memory store, calling
 * WeaponManager, and comparing either the returned pointers or the raw stored value. The weapons
 * and lists come from the Profile fixture. Cases in a table share one store, so each case first
 * writes the levels it depends on.
 */
#include "progression/weapon_manager.h"

#include "testing/profile_fixture.h"

using namespace patroller;
using namespace patroller::testing;

namespace {

// The key is spelled out here and not taken from the manager, so a change of key format, which
// would orphan saved levels, makes these tests fail. Stored also goes around GetWeaponLevel and
// its rule for initial weapons.
struct Catalogue : Profile {
  void Level(const WeaponData& w, int level) { store->SetInt("Weapon_" + w.name, level); }
  int Stored(const WeaponData& w) { return store->GetInt("Weapon_" + w.name, 0); }
};

TEST_F(Catalogue, InitialWeaponsAlwaysReadOwned) {
  // Whatever the store holds, even the pending value -1, an initial weapon reads 1.
  for (int stored : {0, 2, -1}) {
    Level(i1, stored);
    EXPECT_EQ(WeaponManager::GetWeaponLevel(&i1), 1) << stored;
    EXPECT_EQ(i1.CurrentLevel(), 1);
  }
  WeaponData copy = i1;  // a per-stage copy matches by name
  EXPECT_EQ(WeaponManager::GetWeaponLevel(&copy), 1);
  EXPECT_EQ(WeaponManager::GetWeaponLevel(&coinA), 0);
  EXPECT_EQ(WeaponManager::GetWeaponLevel(nullptr), 0);
  // A weapon in none of the lists still gets its level from the store under its name.
  WeaponData stranger;
  stranger.name = "Stranger";
  Level(stranger, 2);
  EXPECT_EQ(WeaponManager::GetWeaponLevel(&stranger), 2);
}

TEST_F(Catalogue, UnlocksOnlyActFromTheirLevel) {
  // Here from is the level before each operation, and the other columns are the stored level after
  // that operation alone. In the row for -1, UnlockWeapon completes the weapon to 1 while the
  // other two leave it at -1.
  struct Case {
    int from;
    int unlock, unlockPiece, upgrade;
  } cases[] = {
      {0, 1, -1, 0},
      {-1, 1, -1, -1},
      {1, 1, 1, 2},
      {2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    Level(coinB, c.from);
    WeaponManager::UnlockWeapon(&coinB);
    EXPECT_EQ(Stored(coinB), c.unlock) << "unlock from " << c.from;
    // Written again because the previous operation may have changed the level.
    Level(coinB, c.from);
    WeaponManager::UnlockPieceWeapon(&coinB);
    EXPECT_EQ(Stored(coinB), c.unlockPiece) << "piece unlock from " << c.from;
    Level(coinB, c.from);
    WeaponManager::UpgradeWeapon(&coinB);
    EXPECT_EQ(Stored(coinB), c.upgrade) << "upgrade from " << c.from;
  }
  WeaponManager::UnlockWeapon(nullptr);  // ignored, no crash
}

TEST_F(Catalogue, CurrentCoinWeaponSkipsTheFirstOffsetEntries) {
  // The columns at0 to at2 are the results for offsets 0 to 2. With levels 0, 1, 0, offset 0 gives
  // A, while offset 1 starts at B, finds it owned and moves on to C. With -1, 0, 2, A is pending
  // and C upgraded, so offset 2 finds nothing.
  struct Case {
    std::vector<int> levels;  // A, B, C
    const WeaponData* at0;
    const WeaponData* at1;
    const WeaponData* at2;
  } cases[] = {
      {{0, 0, 0}, &coinA, &coinB, &coinC},   {{1, 0, 0}, &coinB, &coinB, &coinC},
      {{1, 1, 0}, &coinC, &coinC, &coinC},   {{0, 1, 0}, &coinA, &coinC, &coinC},
      {{-1, 0, 2}, &coinB, &coinB, nullptr}, {{1, 1, 1}, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Level(coinA, c.levels[0]), Level(coinB, c.levels[1]), Level(coinC, c.levels[2]);
    EXPECT_EQ(WeaponManager::GetCurrentCoinWeapon(), c.at0);
    EXPECT_EQ(WeaponManager::GetCurrentCoinWeapon(1), c.at1);
    EXPECT_EQ(WeaponManager::GetCurrentCoinWeapon(2), c.at2);
    // Offset 3 is the length of the list, so no entry is left to test, whatever the levels are.
    EXPECT_EQ(WeaponManager::GetCurrentCoinWeapon(3), nullptr);
  }
}

TEST_F(Catalogue, CoinListsByLevel) {
  Level(coinA, 2), Level(coinB, 1), Level(coinC, 0);
  using L = std::vector<WeaponData*>;
  // The lists hold pointers, so these comparisons check both the identity of the weapons and their
  // catalogue order.
  EXPECT_EQ(WeaponManager::GetAcquiredCoinWeapons(), (L{&coinA, &coinB}));
  EXPECT_EQ(WeaponManager::GetLv1CoinWeapons(), (L{&coinB}));
  EXPECT_EQ(WeaponManager::GetUnacquiredCoinWeapons(), (L{&coinC}));
  // P and Q were never written, so they read the default 0 and follow the coin weapons.
  EXPECT_EQ(WeaponManager::GetUnacquiredWeapons(), (L{&coinC, &pieceP, &pieceQ}));
  EXPECT_EQ(WeaponManager::initialWeapons(), (L{&i0, &i1, &i2}));
  // Comparing addresses shows that the getter hands out the global list itself and not a copy.
  EXPECT_EQ(&WeaponManager::coinWeapons(), &global.coinWeapons);
}

TEST_F(Catalogue, APendingPieceWeaponLetsTheNextOneCollect) {
  EXPECT_EQ(WeaponManager::GetCurrentPieceWeapon(), &pieceP);
  WeaponManager::UnlockPieceWeapon(&pieceP);
  EXPECT_EQ(Stored(pieceP), -1);
  EXPECT_EQ(WeaponManager::GetCurrentPieceWeapon(), &pieceQ);
  // P has left the list although it is not owned yet, because only level 0 counts as unacquired.
  EXPECT_EQ(WeaponManager::GetUnacquiredWeapons(), (std::vector<WeaponData*>{&coinA, &coinB, &coinC, &pieceQ}));
  WeaponManager::UnlockWeapon(&pieceP);  // the unlock advertisement
  EXPECT_EQ(Stored(pieceP), 1);
  Level(pieceQ, -1);
  EXPECT_EQ(WeaponManager::GetCurrentPieceWeapon(), nullptr);
}

TEST_F(Catalogue, GetWeaponSearchesCoinThenPieceThenInitial) {
  // The same name in both the piece list and the initial list shows which one is searched first.
  WeaponData dupPiece, dupInitial;
  dupPiece.name = dupInitial.name = "Dup";
  global.debrisWeapons.push_back(&dupPiece);
  global.initialWeapons.push_back(&dupInitial);
  EXPECT_EQ(WeaponManager::GetWeapon("Dup"), &dupPiece);
  EXPECT_EQ(WeaponManager::GetWeapon("I2"), &i2);
  EXPECT_EQ(WeaponManager::GetWeapon("B"), &coinB);
  EXPECT_EQ(WeaponManager::GetWeapon("b"), nullptr);  // ordinal
  EXPECT_EQ(WeaponManager::GetWeapon(""), nullptr);
}

}  // namespace

/*
 * Checks the player's profile from both sides: what the getters return, and what actually lies in
 * the store under each key. Several tests write the store directly, to stand for profiles with odd
 * or outdated content. Others subscribe to the subjects and record what arrives and in which
 * order. The subjects are static and outlast a test, so subscriptions that capture locals are
 * ended before those locals go away in the tests that dispose of them by hand.
 */
#include "progression/player_manager.h"

#include <limits>
#include <stdexcept>

#include "testing/profile_fixture.h"

using namespace patroller;
using namespace patroller::testing;

namespace {

using PlayerProfile = Profile;
using Loadout = std::vector<WeaponData*>;

TEST_F(PlayerProfile, FreshInstallDefaults) {
  EXPECT_EQ(PlayerManager::coin(), 0);
  EXPECT_EQ(PlayerManager::currentShieldCount(), 0);
  EXPECT_EQ(PlayerManager::currentPieceCount(), 0);
  EXPECT_EQ(PlayerManager::currentHP(), 500);
  EXPECT_EQ(PlayerManager::maxHP(), 500);
  // No slot has a stored name yet, so each one falls back to the initial weapon of its index.
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&i0, &i1, &i2}));
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), nullptr);
  EXPECT_TRUE(PlayerManager::CurrentBuffs().empty());
  EXPECT_TRUE(PlayerManager::hasSound());
  EXPECT_TRUE(PlayerManager::hasHaptic());
  EXPECT_FALSE(PlayerManager::enabledGreenScreen());
  EXPECT_TRUE(PlayerManager::isShowGuide());
  EXPECT_FALSE(PlayerManager::isLoadBonusBoss);
  EXPECT_EQ(PlayerManager::bonusboss(), 1);
  PlayerManager::SetBonusboss(2);
  EXPECT_EQ(PlayerManager::bonusboss(), 1);
}

TEST_F(PlayerProfile, AddedCoinsStopAtTheEdgesOfTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  constexpr long long kHuge = std::numeric_limits<long long>::max();
  // Covers both edges from near and far. kMin + 3 with -10 added would pass the minimum by 7 and
  // is held at it; -kHuge - 1 is the lowest long long, where a plain sum with a negative coin
  // count would overflow.
  struct Case {
    int held;
    long long added;
    int expected;
  } cases[] = {{2147483600, 700, kMax}, {kMax, 1, kMax}, {5, kHuge, kMax},     {5, -kHuge - 1, kMin},
               {kMin + 3, -10, kMin},   {100, -30, 70},  {kMax, -kHuge, kMin}, {0, 0, 0}};
  for (const Case& c : cases) {
    PlayerManager::SetCoin(c.held);
    int published = 0;
    // Subscribed after SetCoin, so `published` records only what AddCoin sends.
    auto sub = PlayerManager::coinSubject().Subscribe([&](int v) { published = v; });
    PlayerManager::AddCoin(c.added);
    EXPECT_EQ(PlayerManager::coin(), c.expected) << c.held << " + " << c.added;
    EXPECT_EQ(published, c.expected);
  }
}

TEST_F(PlayerProfile, SwitchesAreStoredAsIntegers) {
  PlayerManager::SetHasSound(false);
  PlayerManager::SetEnabledGreenScreen(true);
  // The setters never write -9, so a missing key cannot pass for a stored 0 or 1.
  EXPECT_EQ(store->GetInt("soundSwitch", -9), 0);
  EXPECT_EQ(store->GetInt("greenScreenSwitch", -9), 1);
  // Only integers above 0 read as true, which is why 2 is on and -1 is off.
  struct Case {
    int stored;
    bool reads;
  } cases[] = {{1, true}, {2, true}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    store->SetInt("hapticSwitch", c.stored);
    store->SetInt("showGuide", c.stored);
    EXPECT_EQ(PlayerManager::hasHaptic(), c.reads) << c.stored;
    EXPECT_EQ(PlayerManager::isShowGuide(), c.reads) << c.stored;
  }
}

TEST_F(PlayerProfile, HitPointsPublishLowerValuesOnBothSubjectsReduceFirst) {
  std::vector<std::string> events;
  // Each event also records the hit points read back inside the callback. Publishing before the
  // write would show the old number, such as "reduce 420 stored 500".
  auto a = PlayerManager::reduceHPSubject().Subscribe([&](const int& v) {
    events.push_back("reduce " + std::to_string(v) + " stored " + std::to_string(PlayerManager::currentHP()));
  });
  auto b = PlayerManager::currentHPSubject().Subscribe([&](const int& v) {
    events.push_back("current " + std::to_string(v) + " stored " + std::to_string(PlayerManager::currentHP()));
  });
  // An equal value is not a reduction, so only currentHPSubject publishes; the same holds for the
  // rise to 600.
  PlayerManager::SetCurrentHP(500);  // same as the default
  PlayerManager::SetCurrentHP(420);
  PlayerManager::SetCurrentHP(600);  // not clamped to maxHP
  PlayerManager::SetCurrentHP(-30);  // nor to 0
  EXPECT_EQ(events,
            (std::vector<std::string>{"current 500 stored 500", "reduce 420 stored 420", "current 420 stored 420",
                                      "current 600 stored 600", "reduce -30 stored -30", "current -30 stored -30"}));
  // The callbacks hold a reference to the local `events`, so they must be gone before this test
  // returns.
  a.Dispose();
  b.Dispose();
}

TEST_F(PlayerProfile, CoinsAndShieldsPublishAfterTheStoreIsWritten) {
  // Each entry packs the published value and the stored one into a single number: 7 gives 7 * 1000
  // + 7 = 7007. Had the subject published before the write, the first entry would be 7000.
  std::vector<int> coins, shields;
  auto a =
      PlayerManager::coinSubject().Subscribe([&](const int& v) { coins.push_back(v * 1000 + PlayerManager::coin()); });
  auto b = PlayerManager::currentShieldCountSubject().Subscribe(
      [&](const int& v) { shields.push_back(v * 1000 + PlayerManager::currentShieldCount()); });
  PlayerManager::SetCoin(7);
  PlayerManager::SetCoin(-2);  // not clamped
  PlayerManager::SetCurrentShieldCount(3);
  PlayerManager::SetCurrentPieceCount(4);  // publishes nothing
  PlayerManager::SetMaxHP(800);
  EXPECT_EQ(coins, (std::vector<int>{7007, -2002}));
  EXPECT_EQ(shields, (std::vector<int>{3003}));
  EXPECT_EQ(store->GetInt("pieceCount", 0), 4);
  EXPECT_EQ(PlayerManager::maxHP(), 800);
  a.Dispose();
  b.Dispose();
}

TEST_F(PlayerProfile, SubscriptionsEndWithTheirObject) {
  int heard = 0;
  engine::GameObject* bar = engine::GameObject::Create("HP Bar");
  // AddTo ties the subscription to the bar, so nothing here disposes of it by hand. The second
  // SetCoin comes after the bar is destroyed and the world has stepped, and `heard` stays at 1.
  PlayerManager::coinSubject().Subscribe([&](const int&) { ++heard; }).AddTo(*bar);
  PlayerManager::SetCoin(1);
  engine::Destroy(bar);
  world.Step();
  PlayerManager::SetCoin(2);
  EXPECT_EQ(heard, 1);
}

TEST_F(PlayerProfile, LoadoutFallsBackPerSlot) {
  store->SetString("currentWeapon0", "B");  // stored weapons count whether owned or not
  store->SetString("currentWeapon1", "Gone");  // no longer in the data
  store->SetString("currentWeapon2", "P");
  // Only slot 1 falls back, and it takes i1, the initial weapon of its own index, not the first
  // one in the list.
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&coinB, &i1, &pieceP}));
  Loadout first = PlayerManager::CurrentWeapons();
  first[0] = nullptr;  // a new list on every read
  EXPECT_EQ(PlayerManager::CurrentWeapons()[0], &coinB);
}

TEST_F(PlayerProfile, TrialWeaponTakesSlotZeroUntilCleared) {
  PlayerManager::SetCurrentWeapons({&coinA, &i1, &i2});
  PlayerManager::SetCurrentTryWeapon(&pieceQ);
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), &pieceQ);
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&pieceQ, &i1, &i2}));
  EXPECT_EQ(store->GetString("currentWeapon0", ""), "A");

  PlayerManager::SetWeapon(&coinC, 1);  // writes the trial weapon into slot 0
  EXPECT_EQ(store->GetString("currentWeapon0", ""), "Q");
  EXPECT_EQ(store->GetString("currentWeapon1", ""), "C");

  PlayerManager::ClearTryWeapons();
  EXPECT_EQ(store->GetString("CurrentTryWeapon", "unset"), "");
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), nullptr);
  // Q stays in slot 0 although the trial is over, because SetWeapon stored it there; the earlier
  // weapon A does not come back.
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&pieceQ, &coinC, &i2}));

  // A trial name that matches no weapon acts as no trial, so slot 0 shows its stored weapon.
  store->SetString("CurrentTryWeapon", "Gone");
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), nullptr);
  EXPECT_EQ(PlayerManager::CurrentWeapons()[0], &pieceQ);
}

TEST_F(PlayerProfile, WrongSizedLoadoutsAreRefused) {
  // The stored loadout differs from the initial one, so a refused list that still wrote i0 into
  // slot 0 would be noticed.
  PlayerManager::SetCurrentWeapons({&coinA, &coinB, &coinC});
  for (const Loadout& bad : {Loadout{}, Loadout{&i0, &i1}, Loadout{&i0, &i1, &i2, &coinA}})
    EXPECT_THROW(PlayerManager::SetCurrentWeapons(bad), std::out_of_range) << bad.size();
  for (int slot : {-1, 3, 100}) EXPECT_THROW(PlayerManager::SetWeapon(&i0, slot), std::out_of_range) << slot;
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&coinA, &coinB, &coinC}));  // nothing written
  PlayerManager::SetWeapon(&i0, 2);
  EXPECT_EQ(PlayerManager::CurrentWeapons(), (Loadout{&coinA, &coinB, &i0}));
}

TEST_F(PlayerProfile, HeldBuffsParseTheStoredList) {
  using B = std::vector<BuffData*>;
  // Pieces that match no buff vanish without ending the parse: ",Fast," splits into an empty
  // piece, "Fast" and another empty piece, and only the middle one counts. Repeats are kept, so
  // "Damage,Gone,Damage" gives the buff twice.
  struct Case {
    const char* stored;
    B buffs;
  } cases[] = {
      {"", {}},
      {"Damage", {&damage}},
      {"Damage,,Large", {&damage, &large}},
      {"Damage,Gone,Damage", {&damage, &damage}},
      {",Fast,", {&fast}},
      {"damage", {}},  // ordinal
  };
  for (const Case& c : cases) {
    store->SetString("currentBuff", c.stored);
    EXPECT_EQ(PlayerManager::CurrentBuffs(), c.buffs) << c.stored;
  }
  PlayerManager::SetCurrentBuffs({&large, &damage, &large});
  EXPECT_EQ(store->GetString("currentBuff", ""), "Large,Damage,Large");
  EXPECT_EQ(PlayerManager::CurrentBuffs(), (B{&large, &damage, &large}));
  PlayerManager::ClearBuffs();
  // The default "unset" tells an empty stored list from a missing key: ClearBuffs writes an empty
  // string and does not remove the key.
  EXPECT_EQ(store->GetString("currentBuff", "unset"), "");
  EXPECT_TRUE(PlayerManager::CurrentBuffs().empty());
}

}  // namespace

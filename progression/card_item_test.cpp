/*
 * Checks the cards against a test profile: what the store offers as weapons run out, what a
 * purchase costs and changes, what each kind gives, and which values the random draws can take.
 * The Cards fixture builds on Profile, sets three weapon prices and seeds the random source. Tests
 * then write ownership, coins or buffs, act through CardItem, and read the outcome back through
 * the managers.
 */
#include "progression/card_item.h"

#include <set>

#include "battle/buff_data.h"
#include "engine/core/random.h"
#include "testing/profile_fixture.h"
#include "progression/weapon_manager.h"

using namespace patroller;
using namespace patroller::testing;
using Type = CardItem::CardItemType;

namespace {

struct Cards : Profile {
  Cards() {
    coinA.price = 300;
    coinB.price = 800;
    coinC.price = 1200;
    coinA.WeaponColor = CardColor::Blue;
    // The fixture is built anew for each test, so every test starts from the same seed and a
    // failing draw can be repeated.
    engine::Random::InitState(7);
  }
  // Writes the weapon's level straight to the store, so ownership is set up without going through
  // UnlockWeapon.
  void Own(const WeaponData& w) { store->SetInt("Weapon_" + w.name, 1); }
};

TEST_F(Cards, StoreFallsBackToPlainCardsWhenTheCatalogueRunsOut) {
  struct Case {
    const char* what;
    std::vector<WeaponData*> owned;
    Type first, second;
    WeaponData *firstWeapon, *secondWeapon;
  } cases[] = {
      {"all unowned", {}, Type::NewWeapon, Type::NewWeapon2, &coinA, &coinB},
      {"one unowned", {&coinA, &coinB}, Type::NewWeapon, Type::AddShield, &coinC, nullptr},
      {"all owned", {&coinA, &coinB, &coinC}, Type::AddHP, Type::AddShield, nullptr, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store, so ownership left by the previous case is cleared before this
    // case's weapons are marked.
    for (WeaponData* w : {&coinA, &coinB, &coinC}) store->SetInt("Weapon_" + w->name, 0);
    for (WeaponData* w : c.owned) Own(*w);
    auto a = CardItem::RandomWeaponStoreCardItem(Type::NewWeapon);
    auto b = CardItem::RandomWeaponStoreCardItem(Type::NewWeapon2);
    // Stops the test here if either card is missing, since the lines below dereference both.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Type, c.first);
    EXPECT_EQ(b->Type, c.second);
    EXPECT_EQ(a->Weapon, c.firstWeapon);
    EXPECT_EQ(b->Weapon, c.secondWeapon);
    if (!a->Weapon) {
      EXPECT_EQ(a->Price(), 500);
    }
    if (!b->Weapon) {
      EXPECT_EQ(b->Price(), 500);
    }
  }
  EXPECT_FALSE(CardItem::RandomWeaponStoreCardItem(Type::AddCoin));
  EXPECT_FALSE(CardItem::RandomCardItem(Type::NewWeapon));
}

TEST_F(Cards, TheSameWeaponOnBothCardsCostsNothingOnceBought) {
  // Leaves coinB and coinC unowned. Two are enough for the second card to stay a weapon card, yet
  // both cards come out as coinB.
  Own(coinA);
  auto a = CardItem::RandomWeaponStoreCardItem(Type::NewWeapon);
  auto b = CardItem::RandomWeaponStoreCardItem(Type::NewWeapon2);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Weapon, &coinB);
  ASSERT_EQ(b->Weapon, &coinB) << "the first unowned coin weapon, twice";
  PlayerManager::SetCoin(800);
  EXPECT_TRUE(a->Buy());
  EXPECT_EQ(PlayerManager::coin(), 0);
  EXPECT_EQ(WeaponManager::GetWeaponLevel(&coinB), 1);
  EXPECT_EQ(b->Price(), 0);
  // The first purchase used up all 800 coins, but the price is now 0 and 0 coins cover it.
  EXPECT_TRUE(b->Buy());
  EXPECT_EQ(PlayerManager::coin(), 0);
}

TEST_F(Cards, BuyingNeedsThePriceAndWritesNothingWithoutIt) {
  CardItem shield(Type::AddShield, 3, "+3", nullptr, nullptr, CardColor::Blue);
  // One coin short of the fixed 500 for a card without a weapon; the refusal must leave both coins
  // and shields as they were.
  PlayerManager::SetCoin(499);
  EXPECT_FALSE(shield.Buy());
  EXPECT_EQ(PlayerManager::coin(), 499);
  EXPECT_EQ(PlayerManager::currentShieldCount(), 0);
  PlayerManager::SetCoin(500);
  EXPECT_TRUE(shield.Buy());
  EXPECT_EQ(PlayerManager::coin(), 0);
  EXPECT_EQ(PlayerManager::currentShieldCount(), 3);
}

TEST_F(Cards, ApplyingEachKind) {
  PlayerManager::SetMaxHP(500);
  PlayerManager::SetCurrentHP(450);
  // A quarter of 500 is 125: from 450 that would reach 575, and from 100 further down it gives
  // 225.
  CardItem(Type::AddHP, 25, "25%", nullptr, nullptr, CardColor::Green).Apply();
  EXPECT_EQ(PlayerManager::currentHP(), 500) << "capped at the maximum, not 575";
  PlayerManager::SetCurrentHP(100);
  CardItem(Type::AddHP, 25, "25%", nullptr, nullptr, CardColor::Green).Apply();
  EXPECT_EQ(PlayerManager::currentHP(), 225);
  PlayerManager::SetCoin(2147483600);
  CardItem(Type::AddCoin, 450, "200-500", nullptr, nullptr, CardColor::Orange).Apply();
  EXPECT_EQ(PlayerManager::coin(), 2147483647) << "coins saturate instead of wrapping";
  PlayerManager::SetCurrentBuffs({&damage});
  CardItem(Type::Buff, 0, "", nullptr, &fast, CardColor::Red).Apply();
  EXPECT_EQ(PlayerManager::CurrentBuffs(), (std::vector<BuffData*>{&damage, &fast}));
  CardItem(Type::NewWeapon2, 0, "", &coinC, nullptr, CardColor::Red).Apply();
  EXPECT_EQ(WeaponManager::GetWeaponLevel(&coinC), 1);
}

TEST_F(Cards, DrawsFollowTheirBandsAndLabels) {
  std::set<std::string> hp, shields;
  bool lower = false, upper = false;
  // Each label is an even choice between two, so 400 rounds make it practically certain that both
  // turn up; the set comparisons at the end also reject any third label.
  for (int i = 0; i < 400; ++i) {
    CardItem coin = *CardItem::RandomCardItem(Type::AddCoin);
    if (coin.Info == "50-200") {
      lower = true;
      EXPECT_GE(coin.Count, 50);
      EXPECT_LT(coin.Count, 200);
      EXPECT_EQ(coin.Color, CardColor::Purple);
    } else {
      upper = true;
      EXPECT_EQ(coin.Info, "200-500");
      EXPECT_GE(coin.Count, 200);
      EXPECT_LT(coin.Count, 500);
      EXPECT_EQ(coin.Color, CardColor::Orange);
    }
    hp.insert(CardItem::RandomCardItem(Type::AddHP)->Info);
    shields.insert(CardItem::RandomCardItem(Type::AddShield)->Info);
    CardItem bought = CardItem::RandomCardItem(true, {});
    EXPECT_TRUE(bought.Type == Type::AddHP || bought.Type == Type::AddShield);
  }
  EXPECT_TRUE(lower && upper);
  EXPECT_EQ(hp, (std::set<std::string>{"25%", "100%"}));
  EXPECT_EQ(shields, (std::set<std::string>{"+1", "+3"}));
}

TEST_F(Cards, BuffsAreNeverOfferedTwiceNorWhenHeld) {
  PlayerManager::SetCurrentBuffs({&large});
  for (int round = 0; round < 50; ++round) {
    // The reward stage's deal: three cards, each buff card's buff excluded afterwards.
    std::vector<BuffData*> exclude;
    // With one buff held, two remain to be offered. Once both are in the exclude list, a further
    // buff draw comes back as a shield card and is skipped by the type check.
    for (int i = 0; i < 3; ++i) {
      CardItem c = CardItem::RandomCardItem(exclude);
      if (c.Type != Type::Buff) continue;
      ASSERT_NE(c.Buff, &large);
      for (BuffData* e : exclude) ASSERT_NE(e, c.Buff);
      exclude.push_back(c.Buff);
    }
  }
  // These three are the fixture's whole catalogue, so no buff is left and the request falls back
  // to shields.
  PlayerManager::SetCurrentBuffs({&damage, &large, &fast});
  EXPECT_EQ(CardItem::RandomCardItem(Type::Buff)->Type, Type::AddShield);
}

}  // namespace

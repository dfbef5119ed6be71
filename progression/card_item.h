#pragma once
// A reward card: what it gives (a weapon, hit points, coins, shields or a buff), how much,
// the text of its subtitle and its colour; and the generators that draw cards for the
// reward stage's pick and for the store after a won stage. Draws use the engine's shared
// random source, so a seeded run deals the same cards.
#include <optional>
#include <string>
#include <vector>

#include "battle/weapon_data.h"
#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace patroller {

class BuffData;
class AudioData;

class CardItem {
 public:
  enum class CardItemType : int32_t { NewWeapon = 0, NewWeapon2 = 1, AddHP = 2, AddCoin = 3, AddShield = 4, Buff = 5 };
  using CardColor = patroller::CardColor;

  CardItemType Type = CardItemType::AddHP;
  // Percent of maximum hit points, coins or shields; 0 on weapon and buff cards, -1 on a
  // weapon card released by an advertisement instead of coins.
  int Count = 0;
  std::string Info;  // "+1", "25%", "50-200"; empty on weapon and buff cards
  WeaponData* Weapon = nullptr;
  CardColor Color = CardColor::Red;
  BuffData* Buff = nullptr;

  CardItem() = default;
  CardItem(CardItemType type, int count, std::string info, WeaponData* weapon, BuffData* buff, CardColor color)
      : Type(type), Count(count), Info(std::move(info)), Weapon(weapon), Color(color), Buff(buff) {}

  static std::optional<CardItem> RandomCardItem(CardItemType type);
  static CardItem RandomCardItem(const std::vector<BuffData*>& excludeBuffs);
  static CardItem RandomCardItem(bool isBuy, const std::vector<BuffData*>& excludeBuffs);
  // None for the two weapon types; isBuy has no effect here.
  static std::optional<CardItem> RandomCardItem(CardItemType type, bool isBuy,
                                                const std::vector<BuffData*>& excludeBuffs);
  // A store card for NewWeapon or NewWeapon2 (falling back to a hit-point or a shield card
  // when the catalogue has no weapon for it); none for other types.
  static std::optional<CardItem> RandomWeaponStoreCardItem(CardItemType type);

  // The store's price in coins: the weapon's price, 500 without a weapon, nothing for a
  // weapon already owned. Cards with Count -1 are released by an advertisement instead.
  int Price() const;
  // Gives what the card holds, all of it in one store transaction.
  void Apply() const;
  // Takes the price and gives the card in one store transaction; false (nothing written)
  // when the coins do not reach the price.
  bool Buy() const;
};

// A bonus crate in a combat scene: its indicator turns to face away from the gunship, and
// Destroy (wired to the crate's break in content) plays its sound and pays its coins.
class BonusBox : public engine::Component {
 public:
  enum class BonusType { Weapon = 0, Money = 1 };
  engine::Ref<engine::Transform> indicator;
  AudioData* audioDestroyed = nullptr;
  BonusType type = BonusType::Money;  // a designer's note; nothing reads it
  int coins = 0;  // paid when destroyed

  void Destroy();
  void LateUpdate() override;

 private:
  bool destroyed_ = false;
};

}  // namespace patroller

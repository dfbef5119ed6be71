/*
 * Deals reward and store cards, prices them and turns them into changes to the player's saved
 * progress. The RandomCardItem overloads funnel into one switch that picks a card helper from the
 * unnamed namespace, while the store's generator counts the unowned weapons first and uses the
 * helpers as fallbacks. Buy takes the price and then leaves the giving to Apply. BonusBox pays its
 * coins through the same saturating addition.
 */
#include "progression/card_item.h"

#include <algorithm>
#include <climits>

#include "audio/audio_center.h"
#include "battle/buff_data.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "battle/patroller.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/store/store.h"
#include "progression/player_manager.h"
#include "progression/profile_store.h"
#include "progression/weapon_manager.h"
#include "ui/ui_game.h"
#include "ui/ui_pop_tip.h"

namespace patroller {

using Kind = CardItem::CardItemType;

namespace {
constexpr int kPlainCardPrice = 500;

CardItem HpCard() {
  int pick = engine::Random::Range(0, 2) == 0 ? 25 : 100;
  return CardItem(Kind::AddHP, pick, std::to_string(pick) + "%", nullptr, nullptr, CardColor::Green);
}
CardItem CoinCard() {
  // Both bands are drawn, in this order, whichever is shown.
  int a = engine::Random::Range(50, 200);
  int b = engine::Random::Range(200, 500);
  // A third draw picks the band, so a coin card uses up three draws either way. Info carries the
  // band, not the amount: a card reading "50-200" may hold 130.
  if (engine::Random::Range(0, 2) == 0)
    return CardItem(Kind::AddCoin, a, "50-200", nullptr, nullptr, CardColor::Purple);
  return CardItem(Kind::AddCoin, b, "200-500", nullptr, nullptr, CardColor::Orange);
}
CardItem ShieldCard() {
  int pick = engine::Random::Range(0, 2) == 0 ? 1 : 3;
  return CardItem(Kind::AddShield, pick, "+" + std::to_string(pick), nullptr, nullptr, CardColor::Blue);
}
// Draws evenly from the catalogue minus the buffs already held and the caller's list, matched by
// name rather than by pointer. With nothing left, or no global data, it returns a shield card, so
// a caller asking for a buff has to check Type.
CardItem BuffCard(const std::vector<BuffData*>& excludeBuffs) {
  std::vector<BuffData*> excluded = PlayerManager::CurrentBuffs();
  excluded.insert(excluded.end(), excludeBuffs.begin(), excludeBuffs.end());
  std::vector<BuffData*> eligible;
  if (GlobalData* g = DataManager::GlobalData())
    for (BuffData* b : g->buffs) {
      if (!b) continue;
      bool held = std::any_of(excluded.begin(), excluded.end(), [b](BuffData* x) { return x && x->name == b->name; });
      if (!held) eligible.push_back(b);
    }
  if (eligible.empty()) return ShieldCard();
  BuffData* pick = eligible[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(eligible.size())))];
  return CardItem(Kind::Buff, 0, "", nullptr, pick, CardColor::Red);
}

// Coins never wrap past the largest stored value.
int AddSaturated(int a, int b) {
  // Formed in 64 bits, because an int addition would overflow before the clamp could act:
  // 2147483600 + 450 gives 2147484050, which becomes 2147483647.
  long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}
}  // namespace

std::optional<CardItem> CardItem::RandomCardItem(CardItemType type) { return RandomCardItem(type, false, {}); }

CardItem CardItem::RandomCardItem(const std::vector<BuffData*>& excludeBuffs) {
  return RandomCardItem(false, excludeBuffs);
}

CardItem CardItem::RandomCardItem(bool isBuy, const std::vector<BuffData*>& excludeBuffs) {
  // The bounds 2 and 6 lean on the enum's numbering: the upper one is exclusive, so the draw
  // covers AddHP (2) to Buff (5). A weapon type drawn here would leave the line below an empty
  // optional to dereference.
  Kind type = isBuy ? (engine::Random::Range(0, 2) == 0 ? Kind::AddShield : Kind::AddHP)
                    : static_cast<Kind>(engine::Random::Range(2, 6));
  return *RandomCardItem(type, false, excludeBuffs);
}

std::optional<CardItem> CardItem::RandomCardItem(CardItemType type, bool, const std::vector<BuffData*>& excludeBuffs) {
  switch (type) {
    case Kind::AddHP: return HpCard();
    case Kind::AddCoin: return CoinCard();
    case Kind::AddShield: return ShieldCard();
    case Kind::Buff: return BuffCard(excludeBuffs);
    case Kind::NewWeapon:
    case Kind::NewWeapon2: break;
  }
  return std::nullopt;
}

std::optional<CardItem> CardItem::RandomWeaponStoreCardItem(CardItemType type) {
  const size_t unowned = WeaponManager::GetUnacquiredCoinWeapons().size();
  if (type == Kind::NewWeapon) {
    if (unowned == 0) return HpCard();
    WeaponData* w = WeaponManager::GetCurrentCoinWeapon(0);
    return CardItem(Kind::NewWeapon, 0, "", w, nullptr, w ? w->WeaponColor : CardColor::Red);
  }
  if (type == Kind::NewWeapon2) {
    // With one weapon left the first card shows it, so this card needs two. Even then both cards
    // can hold the same weapon.
    if (unowned < 2) return ShieldCard();
    WeaponData* w = WeaponManager::GetCurrentCoinWeapon(1);
    return CardItem(Kind::NewWeapon2, 0, "", w, nullptr, w ? w->WeaponColor : CardColor::Red);
  }
  return std::nullopt;
}

int CardItem::Price() const {
  if (!Weapon) return kPlainCardPrice;
  // Ownership is looked up on each call, not when the card was dealt, so a second card with the
  // same weapon drops to 0 once the first is bought.
  if (WeaponManager::GetWeaponLevel(Weapon) > 0) return 0;
  return Weapon->price;
}

void CardItem::Apply() const {
  ProfileStore().Batch([this] {
    switch (Type) {
      case Kind::NewWeapon:
      case Kind::NewWeapon2:
        if (Weapon) WeaponManager::UnlockWeapon(Weapon);
        break;
      case Kind::AddHP: {
        const int maxHp = PlayerManager::maxHP();
        // The cast drops the fraction: 25% of 130 is 32.5 and adds 32.
        const int gain = static_cast<int>(static_cast<float>(Count) / 100.f * static_cast<float>(maxHp));
        PlayerManager::SetCurrentHP(std::min(maxHp, AddSaturated(PlayerManager::currentHP(), gain)));
        break;
      }
      case Kind::AddCoin: PlayerManager::SetCoin(AddSaturated(PlayerManager::coin(), Count)); break;
      case Kind::AddShield:
        PlayerManager::SetCurrentShieldCount(AddSaturated(PlayerManager::currentShieldCount(), Count));
        break;
      case Kind::Buff: {
        if (!Buff) break;
        auto held = PlayerManager::CurrentBuffs();
        held.push_back(Buff);
        PlayerManager::SetCurrentBuffs(held);
        break;
      }
    }
  });
}

bool CardItem::Buy() const {
  // Read before the batch: once Apply has unlocked the weapon, Price would answer 0. Holding
  // exactly the price is enough.
  const int price = Price();
  if (PlayerManager::coin() < price) return false;
  ProfileStore().Batch([&] {
    if (price > 0) PlayerManager::SetCoin(PlayerManager::coin() - price);
    Apply();
  });
  return true;
}

// ---- BonusBox ----------------------------------------------------------------------------

void BonusBox::Destroy() {
  if (destroyed_) return;
  // Set before anything is paid, so a repeated call neither replays the sound nor adds the coins
  // again.
  destroyed_ = true;
  if (audioDestroyed)
    if (AudioCenter* a = AudioCenter::Instance()) a->Play(transform().position(), audioDestroyed);
  if (coins > 0) {
    PlayerManager::SetCoin(AddSaturated(PlayerManager::coin(), coins));
    engine::log::Info("BonusBox: +{} coins", coins);
    if (UIGame* ui = UIGame::instance.Get())
      if (ui->popTipGeneral) ui->popTipGeneral->AddPureText("+" + std::to_string(coins) + " coins");
  }
}

void BonusBox::LateUpdate() {
  if (!indicator) return;
  GameManager* gm = GameManager::instance.Get();
  Patroller* ship = gm ? gm->Patroller() : nullptr;
  if (!ship) return;
  engine::Vec3 dir = transform().position() - ship->transform().position();
  // Too short to normalise; with the ship on top of the crate the indicator keeps its last
  // rotation.
  if (glm::length(dir) < 1e-4f) return;
  indicator->SetRotation(engine::math::LookRotation(glm::normalize(dir)));
}

}  // namespace patroller

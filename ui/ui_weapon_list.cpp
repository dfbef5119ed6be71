/*
 * Shows the loadout slots and the weapon list, and turns taps into selecting, unlocking, buying
 * and equipping. Reload fills the slots from PlayerManager and rebuilds the entries from
 * WeaponManager; an item draws itself in UpdateUI and reports taps through selectWeaponSubject, to
 * OnSlot for slots and to OnEntry for entries. A change to the stored weapons is followed by
 * Reload, which makes it visible. Equipping takes two taps: OnEquipIt marks the slots as waiting,
 * then OnSlot puts the selected weapon into the tapped one.
 */
#include "ui/ui_weapon_list.h"

#include <algorithm>
#include <cstdio>

#include "ads/local_ad_manager.h"
#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "progression/card_item.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "tween/tween_components.h"
#include "ui/ui_game.h"
#include "ui/ui_weapon_info.h"
#include "world/bullet.h"

namespace patroller {

namespace {
void SetShown(const engine::Ref<engine::GameObject>& g, bool on) {
  if (g) g->SetActive(on);
}
// Compares names, not pointers, so a separate copy of the same weapon in the loadout also counts.
bool Equipped(const WeaponData* w) {
  if (!w) return false;
  for (WeaponData* c : PlayerManager::CurrentWeapons())
    if (c && c->name == w->name) return true;
  return false;
}
}  // namespace

// ---- UIWeaponItem --------------------------------------------------------------------------

UIWeaponItem::UIWeaponItem(const UIWeaponItem& o)
    : engine::Component(o),
      bgImage(o.bgImage),
      weaponImage(o.weaponImage),
      lockedBGSprite(o.lockedBGSprite),
      switchImage(o.switchImage),
      ad(o.ad),
      equipped(o.equipped),
      buy(o.buy),
      buyCoinText(o.buyCoinText),
      stars(o.stars),
      redBackgroundImage(o.redBackgroundImage),
      blueBackgroundImage(o.blueBackgroundImage),
      purpleBackgroundImage(o.purpleBackgroundImage),
      orangeBackgroundImage(o.orangeBackgroundImage),
      greenBackgroundImage(o.greenBackgroundImage),
      index(o.index),
      isLocked(o.isLocked),
      showAd(o.showAd),
      isEquiped_(o.isEquiped_),
      waitSwitch_(o.waitSwitch_),
      weapon_(o.weapon_) {}

void UIWeaponItem::SetWeapon(WeaponData* w) {
  weapon_ = w;
  UpdateUI();
}

void UIWeaponItem::SetWaitSwitch(bool b) {
  waitSwitch_ = b;
  UpdateUI();
}

// Redraws the whole item from its weapon, its flags and the stored level, so it can run after any
// change. Outside the equipped slots, level -1 offers an unlock by video, 0 shows a lock for a
// piece weapon or a price for a coin weapon, and 1 or 2 shows the weapon plainly. OnEntry later
// acts on the isLocked and showAd results.
void UIWeaponItem::UpdateUI() {
  SetShown(buy, false);
  WeaponData* w = weapon_;
  int starCount = 0;
  isLocked = false;
  showAd = false;
  if (w && bgImage) {
    engine::ui::Sprite* bg = nullptr;
    switch (w->WeaponColor) {
      case CardColor::Red: bg = redBackgroundImage; break;
      case CardColor::Blue: bg = blueBackgroundImage; break;
      case CardColor::Purple: bg = purpleBackgroundImage; break;
      case CardColor::Orange: bg = orangeBackgroundImage; break;
      case CardColor::Green: bg = greenBackgroundImage; break;
    }
    bgImage->SetSprite(bg);
  }
  if (!w) {
    // An empty slot shows nothing.
    if (weaponImage) weaponImage->SetColor(engine::Color(0, 0, 0, 0));
    SetShown(ad, false);
  } else if (isEquiped_) {
    if (weaponImage) {
      weaponImage->SetColor(engine::Color(1, 1, 1, 1));
      weaponImage->SetSprite(w->imageSprite);
    }
    starCount = w->starLevel;
    SetShown(ad, false);
  } else {
    const int level = WeaponManager::GetWeaponLevel(w);
    if (level == 0) {
      if (w->IsPieceWeapon()) {
        // Has to follow the colour switch above, which would otherwise overwrite the locked
        // background.
        if (bgImage) bgImage->SetSprite(lockedBGSprite);
        isLocked = true;
      } else if (w->IsCoinWeapon()) {
        SetShown(buy, true);
        if (buyCoinText) {
          buyCoinText->SetText("$" + std::to_string(w->price));
          // The exact price is enough: at a price of 500, 500 coins show green and 499 show red.
          buyCoinText->SetColor(PlayerManager::coin() >= w->price ? engine::Color(0, 1, 0, 1)
                                                                  : engine::Color(1, 0, 0, 1));
        }
      }
    }
    if (weaponImage) weaponImage->SetColor(engine::Color(1, 1, 1, 1));
    SetShown(ad, level == -1);
    if (level == 1 || level == 2) {
      if (weaponImage) weaponImage->SetSprite(w->imageSprite);
      starCount = w->starLevel;
    } else if (level == -1) {
      showAd = true;
      starCount = w->starLevel;  // the picture keeps the template's sprite
    } else if (level == 0) {
      if (w->IsPieceWeapon()) {
        if (weaponImage) {
          weaponImage->SetSprite(nullptr);
          weaponImage->SetColor(engine::Color(0, 0, 0, 0));
        }
      } else {
        if (weaponImage) weaponImage->SetSprite(w->imageSprite);
        starCount = w->starLevel;
      }
    }
  }
  if (stars) stars->SetStarCount(starCount);
  if (switchImage) switchImage->gameObject().SetActive(waitSwitch_);
  SetShown(equipped, Equipped(w));
}

void UIWeaponItem::OnSelect() { selectWeaponSubject.OnNext(this); }

// ---- UIWeaponList --------------------------------------------------------------------------

UIWeaponItem* UIWeaponList::Slot(size_t i) const {
  return i < currentWeaponItems.size() ? currentWeaponItems[i].Get() : nullptr;
}

void UIWeaponList::SetSelectedWeapon(WeaponData* w) {
  const std::string a = selectedWeapon_ ? selectedWeapon_->name : "", b = w ? w->name : "";
  // Selecting a weapon of the same name again ends here, so the info panels do not replay their
  // opening and a pending slot choice stays pending.
  if (a == b) return;
  selectedWeapon_ = w;
  if (w) {
    if (weaponImage) weaponImage->SetSprite(w->imageSprite);
    if (weaponNameText) weaponNameText->SetText(w->name);
    if (bulletDamageText) {
      // Damage is read from the bullet prefab itself, without creating a bullet; 0 is shown when
      // it has no Bullet.
      const Bullet* bullet = w->bulletPrefab.Get<Bullet>();
      bulletDamageText->SetText(std::to_string(bullet ? bullet->damage : 0));
    }
    if (fireIntervalText) {
      char buf[32];
      // Seven significant digits hide float noise: 0.1f is about 0.10000000149 as a double and
      // prints as 0.1.
      std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(w->fireInterval));
      fireIntervalText->SetText(buf);
    }
    if (selectedWeaponStars) selectedWeaponStars->SetStarCount(w->starLevel);
    if (rightInfo) rightInfo->In();
    if (leftInfo) leftInfo->In();
  } else {
    if (rightInfo) rightInfo->Out();
    if (leftInfo) leftInfo->Out();
  }
  // Ends a slot choice begun for the former weapon and decides whether the equip button suits the
  // new one.
  OnCancel();
}

void UIWeaponList::OnEnable() { Reload(); }

void UIWeaponList::Start() {
  // A second Start would subscribe to the slots again and handle each tap twice.
  if (slotsSubscribed_) return;
  slotsSubscribed_ = true;
  for (size_t i = 0; i < currentWeaponItems.size(); ++i) {
    UIWeaponItem* slot = Slot(i);
    if (!slot) continue;
    engine::Ref<UIWeaponList> self(this);
    slot->selectWeaponSubject
        .Subscribe([self](UIWeaponItem* s) {
          if (self && s) self->OnSlot(*s);
        })
        .AddTo(slot->gameObject());
  }
}

void UIWeaponList::Reload() {
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  for (size_t i = 0; i < 3; ++i) {
    UIWeaponItem* slot = Slot(i);
    if (!slot) continue;
    // Set before SetWeapon, whose redraw skips the level and price checks for an equipped slot.
    slot->SetIsEquiped(true);
    // A loadout of two weapons gives the third slot null, which empties it.
    slot->SetWeapon(i < loadout.size() ? loadout[i] : nullptr);
    slot->index = static_cast<int>(i);
    slot->SetWaitSwitch(false);
  }
  if (!weaponListContainer) return;
  // Gone from the layout now, destroyed at the frame's end.
  for (int i = 0; i < weaponListContainer->childCount(); ++i) {
    engine::GameObject& old = weaponListContainer->GetChild(i)->gameObject();
    old.SetActive(false);
    engine::Destroy(&old);
  }

  // After the initial weapons, coin and piece weapons alternate until the shorter list ends: coins
  // A, B, C with piece X give A, X, B, C.
  std::vector<WeaponData*> order = WeaponManager::initialWeapons();
  const auto& coins = WeaponManager::coinWeapons();
  const auto& pieces = WeaponManager::debrisWeapons();
  for (size_t k = 0; k < std::max(coins.size(), pieces.size()); ++k) {
    if (k < coins.size()) order.push_back(coins[k]);
    if (k < pieces.size()) order.push_back(pieces[k]);
  }
  for (WeaponData* w : order) {
    if (!w) continue;
    engine::GameObject* g = engine::Instantiate(weaponListItemPrefab, weaponListContainer.Get());
    UIWeaponItem* item = g ? g->GetComponent<UIWeaponItem>() : nullptr;
    if (!item) continue;
    item->SetWeapon(w);
    engine::Ref<UIWeaponList> self(this);
    item->selectWeaponSubject
        .Subscribe([self](UIWeaponItem* e) {
          if (self && e && !e->isLocked) self->OnEntry(*e);
        })
        .AddTo(*g);
  }
}

std::vector<UIWeaponItem*> UIWeaponList::Entries() const {
  std::vector<UIWeaponItem*> out;
  if (!weaponListContainer) return out;
  for (int i = 0; i < weaponListContainer->childCount(); ++i) {
    engine::GameObject& g = weaponListContainer->GetChild(i)->gameObject();
    if (!g.IsActiveSelf() || g.IsMarkedForDestroy()) continue;  // replaced, going at the frame's end
    if (auto* item = g.GetComponent<UIWeaponItem>()) out.push_back(item);
  }
  return out;
}

void UIWeaponList::OnEntry(UIWeaponItem& item) {
  WeaponData* w = item.weapon();
  if (!w) return;
  if (item.showAd) {
    engine::Ref<UIWeaponList> self(this);
    // The callback keeps the weapon and a Ref to the list, not the item. The unlock goes through
    // even if the list is gone by then; only the display update depends on it.
    LocalAdManager::Instance().ShowRewardedVideo("WeaponUnlock", [self, w] {
      WeaponManager::UnlockWeapon(w);
      if (!self) return;
      self->SetSelectedWeapon(w);
      self->Reload();
    });
    return;
  }
  // Only a coin weapon at level 0 goes on to the purchase; others that get this far are simply
  // selected.
  if (WeaponManager::GetWeaponLevel(w) != 0 || !w->IsCoinWeapon()) {
    SetSelectedWeapon(w);
    return;
  }
  // The coins and the weapon are written together.
  if (!CardItem(CardItem::CardItemType::NewWeapon, 0, "", w, nullptr, w->WeaponColor).Buy()) return;
  SetSelectedWeapon(w);
  // The rebuild redraws the bought entry from its new level and recolours the remaining prices for
  // the coins left.
  Reload();
}

void UIWeaponList::OnSlot(UIWeaponItem& slot) {
  if (!slot.waitSwitch()) {
    SetSelectedWeapon(slot.weapon());
    return;
  }
  // The loadout changes first, because OnCancel checks it to decide on the equip button and Reload
  // draws the slots from it.
  PlayerManager::SetWeapon(selectedWeapon_, slot.index);
  OnCancel();
  Reload();
}

// Only prepares the slots: the loadout changes when one of them is tapped, and OnCancel takes the
// waiting state back.
void UIWeaponList::OnEquipIt() {
  for (size_t i = 0; i < 3; ++i)
    if (UIWeaponItem* s = Slot(i)) s->SetWaitSwitch(true);
  SetShown(equipItButonn, false);
  SetShown(cancelButonn, true);
}

void UIWeaponList::OnCancel() {
  for (size_t i = 0; i < 3; ++i)
    if (UIWeaponItem* s = Slot(i)) s->SetWaitSwitch(false);
  SetShown(cancelButonn, false);
  // Equipping is offered only for a selected weapon that no loadout entry matches by name.
  SetShown(equipItButonn, selectedWeapon_ && !Equipped(selectedWeapon_));
}

void UIWeaponList::OnClose() {
  if (UIGame* game = UIGame::instance.Get()) game->OnHideWeaponList();
}

}  // namespace patroller

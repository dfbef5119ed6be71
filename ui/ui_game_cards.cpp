// The game screen's card widgets: the success store's two cards, the weapon list's
// selection and the reward stage's card pick.
#include "ads/local_ad_manager.h"
#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "tween/tween_components.h"
#include "ui/ui_card_item.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"
#include "ui/ui_weapon_list.h"

namespace patroller {

using Kind = CardItem::CardItemType;

void UIGame::ReloadSuccessStore() {
  if (!successStoreTransform) return;
  for (int i = 0; i < successStoreTransform->childCount(); ++i) {
    engine::GameObject& old = successStoreTransform->GetChild(i)->gameObject();
    old.SetActive(false);  // out of the layout now, destroyed at the frame's end
    engine::Destroy(&old);
  }
  for (const auto& slot : tempStoreCarItems_) {
    if (!slot) continue;
    const CardItem card = *slot;
    const bool adCard = card.Count == -1;
    engine::GameObject* g =
        engine::Instantiate(adCard ? cardItemPrefab : rewardCardItemPrefab, successStoreTransform.Get());
    UICardItem* widget = g ? g->GetComponent<UICardItem>() : nullptr;
    if (!widget) continue;
    if (adCard) widget->SetShowAdButton(true);
    widget->SetCardItem(card);
    // A weapon already bought from the other card costs nothing here.
    auto price = std::make_shared<int>(card.Weapon ? card.Weapon->price : 500);
    if (!adCard) widget->SetCoin(*price);
    engine::Ref<UIGame> self(this);
    engine::Ref<UICardItem> ref(widget);
    widget->OnSelectedEvent
        .Subscribe([self, ref, price, adCard](const CardItem& c) {
          if (!self || !ref) return;
          const bool weaponCard = c.Type == Kind::NewWeapon || c.Type == Kind::NewWeapon2;
          // Owned already (bought here or from the other card): free from now on, even
          // when the balance is below the weapon's price.
          if (!adCard && weaponCard && c.Weapon && WeaponManager::GetWeaponLevel(c.Weapon) > 0) *price = 0;
          if (!adCard && PlayerManager::coin() < *price) return;
          ref->Select();
          if (adCard) {
            engine::Ref<UIGame> game = self;
            LocalAdManager::Instance().ShowRewardedVideo("StoreTrialUnlock", [game, c] {
              if (c.Weapon) WeaponManager::UnlockWeapon(c.Weapon);
              if (game) game->OnShowWeaponList(c.Weapon, [] {});
            });
            return;
          }
          // The coins and what they buy are one transaction (Buy prices an owned weapon at 0).
          if (!c.Buy()) return;
          if (weaponCard) self->OnShowWeaponList(c.Weapon, [] {});
        })
        .AddTo(*g);
  }
}

void UIGame::SelectInWeaponList(WeaponData* weapon) {
  if (!areaWeaponList) return;
  if (auto* list = areaWeaponList->GetComponent<UIWeaponList>()) list->SetSelectedWeapon(weapon);
}

void UIGame::OnShowWeapons() {
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  OnShowWeaponList(loadout.empty() ? nullptr : loadout.front(), {});
}

void UIGame::StartBonusScene() {
  if (pageSelectItem) {
    pageSelectItem->gameObject().SetActive(true);
    pageSelectItem->In();
    if (auto* pick = pageSelectItem->GetComponent<UISelectItem>())
      pick->OnContinueEvent.AddListener([] { LoadCurrentStage(); });
  }
  LevelManager::NextStage();
}

}  // namespace patroller

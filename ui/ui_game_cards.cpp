// The game screen's card widgets: the success store's two cards, the weapon list's
// selection and the reward stage's card pick.
#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "progression/level_manager.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"

namespace patroller {

void UIGame::ReloadSuccessStore() {
  if (!successStoreTransform) return;
  for (int i = 0; i < successStoreTransform->childCount(); ++i)
    engine::Destroy(&successStoreTransform->GetChild(i)->gameObject());
  for (const auto& card : tempStoreCarItems_) {
    if (!card) continue;
    const engine::Prefab& p = card->Count == -1 ? cardItemPrefab : rewardCardItemPrefab;
    engine::Instantiate(p, successStoreTransform.Get());
  }
}

void UIGame::SelectInWeaponList(WeaponData*) {}

void UIGame::StartBonusScene() {
  if (pageSelectItem) {
    pageSelectItem->gameObject().SetActive(true);
    pageSelectItem->In();
  }
  LevelManager::NextStage();
}

}  // namespace patroller

#pragma once
// A reward card on screen (UICardItem) and the reward stage's card pick (UISelectItem):
// three dealt cards, the first taken for free, each further one for an advertisement, a
// re-deal before the first take, and the way on to the next stage.
#include <optional>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/rx/subject.h"
#include "progression/card_item.h"

namespace engine::ui {
class Image;
class Text;
class Sprite;
}  // namespace engine::ui

namespace patroller {

class UIWeaponStars;

class UICardItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> backgroundImage;
  engine::Ref<engine::ui::Text> title, subTitle;
  engine::Ref<engine::ui::Image> itemImage;
  engine::Ref<engine::GameObject> adButton;  // an advertisement button, or a price button in the store
  engine::Ref<engine::GameObject> content;  // taps are ignored while it is inactive
  engine::Ref<engine::ui::Text> buttonText;
  engine::Ref<engine::GameObject> ownedObject;  // shown once the card is taken
  engine::Ref<UIWeaponStars> weaponStars;
  engine::ui::Sprite* redBackgroundImage = nullptr;
  engine::ui::Sprite* blueBackgroundImage = nullptr;
  engine::ui::Sprite* purpleBackgroundImage = nullptr;
  engine::ui::Sprite* orangeBackgroundImage = nullptr;
  engine::ui::Sprite* greenBackgroundImage = nullptr;
  engine::ui::Sprite* selectedBackgroundImage = nullptr;
  engine::ui::Sprite* addHPSprite = nullptr;
  engine::ui::Sprite* addCoinSprite = nullptr;
  engine::ui::Sprite* addShieldSprite = nullptr;
  // Raised with the card on every tap that is not ignored.
  engine::Subject<CardItem> OnSelectedEvent;

  UICardItem() = default;
  // A copy from a template starts with its own, empty event.
  UICardItem(const UICardItem& o);

  bool showAdButton() const { return showAdButton_; }
  void SetShowAdButton(bool b);
  int coin() const { return coin_; }
  // Shows the price, greyed while the balance is below it.
  void SetCoin(int price);
  bool adDisabled() const { return adDisabled_; }
  void SetAdDisabled(bool b);
  const std::optional<CardItem>& cardItem() const { return cardItem_; }
  void SetCardItem(const CardItem& card);
  bool IsSelect() const;

  void OnSelectItem();
  void Select();

 private:
  void SetButtonColor(bool full);
  bool showAdButton_ = true;
  int coin_ = 0;
  bool adDisabled_ = false;
  std::optional<CardItem> cardItem_;
};

class UISelectItem : public engine::Component {
 public:
  engine::Prefab cardItem;  // a card carrying UICardItem and TweenScale
  engine::Ref<engine::Transform> items;
  engine::Ref<engine::GameObject> continueButton;  // shown after the first take
  engine::Ref<engine::GameObject> rollButton;  // hidden after the first take
  engine::Event OnContinueEvent;
  float hintDelay = 2, hintStep = 0.5f;  // seconds of game time

  bool firstStage() const { return firstStage_; }
  void SetFirstStage(bool b);

  void Roll();
  void OnRoll();
  void SelectItem(UICardItem& card);
  void OnContinue();
  // The dealt cards in order (tests and the bot read them).
  std::vector<UICardItem*> Cards() const;

  void OnEnable() override;

 private:
  void OnCard(UICardItem& card);
  engine::Routine Hint();
  bool firstStage_ = false;
};

}  // namespace patroller

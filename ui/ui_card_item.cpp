/*
 * Fills a reward card's view from a CardItem and runs the pick among three dealt cards. A tap
 * enters at UICardItem::OnSelectItem, which emits the card on OnSelectedEvent; UISelectItem
 * subscribes to that for each card it deals. OnCard then takes the card at once or asks for an
 * advertisement first, and SelectItem marks it, updates the other cards' buttons and applies the
 * reward. Whether a card is taken is kept nowhere but in the active flag of its ownedObject.
 */
#include "ui/ui_card_item.h"

#include "ads/local_ad_manager.h"
#include "battle/buff_data.h"
#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "progression/player_manager.h"
#include "tween/tween_components.h"
#include "ui/ui_weapon_info.h"

namespace patroller {

namespace {
constexpr float kGrey = 130.f / 255.f;
using Kind = CardItem::CardItemType;
}  // namespace

// ---- UICardItem ----------------------------------------------------------------------------

UICardItem::UICardItem(const UICardItem& o)
    : engine::Component(o),
      backgroundImage(o.backgroundImage),
      title(o.title),
      subTitle(o.subTitle),
      itemImage(o.itemImage),
      adButton(o.adButton),
      content(o.content),
      buttonText(o.buttonText),
      ownedObject(o.ownedObject),
      weaponStars(o.weaponStars),
      redBackgroundImage(o.redBackgroundImage),
      blueBackgroundImage(o.blueBackgroundImage),
      purpleBackgroundImage(o.purpleBackgroundImage),
      orangeBackgroundImage(o.orangeBackgroundImage),
      greenBackgroundImage(o.greenBackgroundImage),
      selectedBackgroundImage(o.selectedBackgroundImage),
      addHPSprite(o.addHPSprite),
      addCoinSprite(o.addCoinSprite),
      addShieldSprite(o.addShieldSprite),
      showAdButton_(o.showAdButton_),
      coin_(o.coin_),
      adDisabled_(o.adDisabled_),
      cardItem_(o.cardItem_) {}

void UICardItem::SetShowAdButton(bool b) {
  showAdButton_ = b;
  if (adButton) adButton->SetActive(b);
}

// Full is plain white. Otherwise all four channels, alpha included, become 130/255, about 0.51, so
// a greyed button is also half transparent.
void UICardItem::SetButtonColor(bool full) {
  if (!adButton) return;
  if (auto* img = adButton->GetComponent<engine::ui::Image>())
    img->SetColor(full ? engine::Color(1, 1, 1, 1) : engine::Color(kGrey, kGrey, kGrey, kGrey));
}

void UICardItem::SetCoin(int price) {
  coin_ = price;
  if (adButton) adButton->SetActive(true);
  if (buttonText) buttonText->SetText(std::to_string(price));
  // The balance is read only at this moment, so the colour does not follow later changes until
  // SetCoin runs again. A balance equal to the price counts as enough.
  SetButtonColor(PlayerManager::coin() >= price);
}

void UICardItem::SetAdDisabled(bool b) {
  adDisabled_ = b;
  // Shares the button colour with SetCoin; whichever ran last decides it.
  SetButtonColor(!b);
}

void UICardItem::SetCardItem(const CardItem& card) {
  cardItem_ = card;
  if (subTitle) subTitle->SetText(card.Info);
  // Stays null when a buff or weapon card carries no data, which clears the picture of the card
  // shown before.
  engine::ui::Sprite* picture = nullptr;
  const char* kind = "";
  switch (card.Type) {
    case Kind::AddHP: kind = "HP", picture = addHPSprite; break;
    case Kind::AddCoin: kind = "COIN", picture = addCoinSprite; break;
    case Kind::AddShield: kind = "ARMOR", picture = addShieldSprite; break;
    case Kind::Buff:
      kind = "BUFF";
      if (card.Buff) {
        picture = card.Buff->sprite;
        // The buff's own description replaces the Info text set above.
        if (subTitle) subTitle->SetText(card.Buff->desc);
      }
      break;
    case Kind::NewWeapon:
    case Kind::NewWeapon2:
      kind = "WEAPON";
      if (card.Weapon) {
        picture = card.Weapon->imageSprite;
        if (weaponStars) weaponStars->SetStarCount(card.Weapon->starLevel);
      }
      break;
  }
  if (title) title->SetText(kind);
  if (itemImage) itemImage->SetSprite(picture);
  if (backgroundImage) {
    engine::ui::Sprite* bg = nullptr;
    switch (card.Color) {
      case CardColor::Red: bg = redBackgroundImage; break;
      case CardColor::Blue: bg = blueBackgroundImage; break;
      case CardColor::Purple: bg = purpleBackgroundImage; break;
      case CardColor::Orange: bg = orangeBackgroundImage; break;
      case CardColor::Green: bg = greenBackgroundImage; break;
    }
    backgroundImage->SetSprite(bg);
  }
}

bool UICardItem::IsSelect() const { return ownedObject && ownedObject->IsActiveSelf(); }

void UICardItem::OnSelectItem() {
  // Both guards drop the tap silently: subscribers hear nothing, and no advertisement is asked
  // for.
  if (content && !content->IsActiveInHierarchy()) return;
  if (adDisabled_ && showAdButton_) return;
  if (cardItem_) OnSelectedEvent.OnNext(*cardItem_);
}

// Changes the look only; granting the reward is the caller's work. A later SetCardItem would put
// the colour background back.
void UICardItem::Select() {
  if (ownedObject) ownedObject->SetActive(true);
  if (backgroundImage) backgroundImage->SetSprite(selectedBackgroundImage);
}

// ---- UISelectItem --------------------------------------------------------------------------

void UISelectItem::SetFirstStage(bool b) {
  firstStage_ = b;
  if (b) Roll();
}

std::vector<UICardItem*> UISelectItem::Cards() const {
  std::vector<UICardItem*> out;
  if (!items) return out;
  for (int i = 0; i < items->childCount(); ++i) {
    engine::GameObject& g = items->GetChild(i)->gameObject();
    if (!g.IsActiveSelf() || g.IsMarkedForDestroy()) continue;  // dealt away, going at the frame's end
    if (auto* c = g.GetComponent<UICardItem>()) out.push_back(c);
  }
  return out;
}

void UISelectItem::Roll() {
  if (!items) return;
  // Destroy takes effect at the end of the frame, so the old cards remain children until then.
  // Switching them off first hides them now and lets Cards() skip them.
  for (int i = 0; i < items->childCount(); ++i) {
    engine::GameObject& old = items->GetChild(i)->gameObject();
    old.SetActive(false);
    engine::Destroy(&old);
  }
  // Collects the buffs drawn in this deal, so that each later draw is told what to leave out.
  std::vector<BuffData*> excluded;
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* g = engine::Instantiate(cardItem, items.Get());
    UICardItem* card = g ? g->GetComponent<UICardItem>() : nullptr;
    if (!card) continue;
    CardItem drawn = CardItem::RandomCardItem(excluded);
    if (drawn.Type == Kind::Buff && drawn.Buff) excluded.push_back(drawn.Buff);
    card->SetCardItem(drawn);
    // Every card starts without the advertisement button, which is what makes the first take free
    // in OnCard.
    card->SetShowAdButton(false);
    // The callback checks both references, as page or card may be gone when it runs; AddTo ties
    // the subscription to the card's object.
    engine::Ref<UISelectItem> self(this);
    engine::Ref<UICardItem> ref(card);
    card->OnSelectedEvent
        .Subscribe([self, ref](const CardItem&) {
          if (self && ref) self->OnCard(*ref);
        })
        .AddTo(*g);
  }
}

void UISelectItem::OnRoll() {
  engine::Ref<UISelectItem> self(this);
  LocalAdManager::Instance().ShowRewardedVideo("RefreshCard", [self] {
    if (self) self->Roll();
  });
}

void UISelectItem::OnCard(UICardItem& card) {
  // False for all cards until the first take; SelectItem then turns it on for those left.
  if (!card.showAdButton()) {
    SelectItem(card);
    return;
  }
  engine::Ref<UISelectItem> self(this);
  engine::Ref<UICardItem> ref(&card);
  LocalAdManager::Instance().ShowRewardedVideo("ExtraCard", [self, ref] {
    if (self && ref) self->SelectItem(*ref);
  });
}

void UISelectItem::SelectItem(UICardItem& card) {
  // Keeps the reward to one grant per card, also when a second tap or a late advertisement
  // callback arrives.
  if (card.IsSelect()) return;
  // Runs before Select, while the picked card still counts as untaken, so its own button is
  // switched off here. Taking card 0 of three shows the button on 1 and 2; taking 1 next hides its
  // button, keeps that of 2 and skips 0.
  for (UICardItem* c : Cards())
    if (!c->IsSelect()) c->SetShowAdButton(c != &card);
  card.Select();
  if (card.cardItem()) engine::log::Info("UISelectItem: took a {} card", card.title ? card.title->GetText() : "");
  if (continueButton) continueButton->SetActive(true);
  if (rollButton) rollButton->SetActive(false);
  // The pick never deals weapons; a weapon card here grants nothing.
  const auto& item = card.cardItem();
  if (item && item->Type != Kind::NewWeapon && item->Type != Kind::NewWeapon2) item->Apply();
}

void UISelectItem::OnContinue() { OnContinueEvent.Invoke(); }

void UISelectItem::OnEnable() {
  Roll();
  StartRoutine(Hint());
}

// With the default delays, card 0 is pulsed at 2 s, card 1 at 2.5 s and card 2 at 3 s. A card that
// is gone or has no TweenScale is passed over without using up a step.
engine::Routine UISelectItem::Hint() {
  co_await engine::WaitSeconds(hintDelay);
  // A card dealt again later is not hinted; the routine walks the cards of this moment.
  std::vector<engine::Ref<UICardItem>> cards;
  for (UICardItem* c : Cards()) cards.emplace_back(c);
  for (auto& c : cards) {
    if (!c) continue;
    TweenScale* scale = c->GetComponent<TweenScale>();
    if (!scale) continue;
    scale->valueIn = engine::Vec3(1.3f);
    scale->In();
    co_await engine::WaitSeconds(hintStep);
    // Looked up again because the card or its tween may have gone during the wait.
    if (c && (scale = c->GetComponent<TweenScale>())) scale->valueIn = engine::Vec3(0.9f);
  }
}

}  // namespace patroller

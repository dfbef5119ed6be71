// The weapon list, the store after a won stage, the piece page and the reward stage's card
// pick, on the fixture battle with the shipped game canvas and catalogue.
#include <gtest/gtest.h>

#include <set>

#include "ads/editor_ad.h"
#include "ads/local_ad_manager.h"
#include "battle/buff_data.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "battle/data_manager.h"
#include "battle/stage_data.h"
#include "battle/weapon_data.h"
#include "engine/content/prefab.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/store/store.h"
#include "engine/ui/graphic.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "testing/game_world.h"
#include "tween/tween_components.h"
#include "ui/ui_button.h"
#include "ui/ui_card_item.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"
#include "ui/ui_pop_tip.h"
#include "world/enemy_target.h"
#include "ui/ui_weapon_list.h"
#include "world/bullet.h"

using namespace patroller;
using Kind = CardItem::CardItemType;
using engine::Vec3;

namespace {

// Grants on request unless told not to; remembers every placement asked for.
class FakeAd : public EditorAd {
 public:
  // False plays an advertisement that was not watched to its end: the placement is still recorded,
  // but the action never runs.
  bool grant = true;
  std::vector<std::string> asked;
  int reviews = 0;
  void ShowRewardedVideo(const std::string& placement, std::function<void()> action) override {
    asked.push_back(placement);
    // The action runs inside the call, so a test can check its effect on the very next line.
    if (grant && action) action();
  }
  void ReviewRate(engine::Component*) override { ++reviews; }
};

// Loads the fixture battle anew for each test, with a fake advertisement service in place, and
// offers shortcuts to the weapon list, the store cards and the end of a battle.
struct Screens : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  FakeAd* ad = nullptr;
  UIGame* ui = nullptr;
  GameManager* gm = nullptr;

  Screens() {
    auto fake = std::make_unique<FakeAd>();
    // Ownership moves to LocalAdManager two lines on, so a plain pointer is kept for reading the
    // record and switching grants.
    ad = fake.get();
    LocalAdManager::SetInstance(std::move(fake));
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    ui = UIGame::instance.Get();
    gm = GameManager::instance.Get();
  }
  // The destructor body runs before the members are destroyed, so the fake is uninstalled while
  // the game world still exists.
  ~Screens() override { LocalAdManager::SetInstance(nullptr); }

  // Writes the stored level directly, without a purchase. In these tests 0 is a weapon not owned,
  // 1 an owned one, and -1 a piece weapon that waits for its advertisement.
  void SetLevel(const WeaponData* w, int level) { game.store().SetInt("Weapon_" + w->name, level); }
  static WeaponData* W(const std::string& name) { return WeaponManager::GetWeapon(name); }
  UIWeaponList* List() { return ui->areaWeaponList->GetComponent<UIWeaponList>(); }
  UIWeaponList* OpenList(WeaponData* selected = nullptr) {
    ui->OnShowWeaponList(selected, [] {});
    game.Step(1);
    return List();
  }
  // Searches the current entries on each call. Buying or unlocking rebuilds the list, so tests ask
  // again by name instead of keeping an entry across such a change. A missing name records a
  // failure and returns null, without ending the test.
  UIWeaponItem* Entry(const std::string& name) {
    for (UIWeaponItem* e : List()->Entries())
      if (e->weapon() && e->weapon()->name == name) return e;
    ADD_FAILURE() << "no entry " << name;
    return nullptr;
  }
  // Looks at the object's own flag only, so an object under a hidden parent can still count as
  // shown. An empty reference counts as hidden.
  static bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->IsActiveSelf(); }
  std::vector<UICardItem*> StoreCards() {
    std::vector<UICardItem*> out;
    // Follows the child order, so index 0 is the first card of the store; inactive children are
    // left out.
    for (int i = 0; i < ui->successStoreTransform->childCount(); ++i) {
      engine::GameObject& g = ui->successStoreTransform->GetChild(i)->gameObject();
      if (g.IsActiveSelf())
        if (auto* c = g.GetComponent<UICardItem>()) out.push_back(c);
    }
    return out;
  }
  // The counts must be in place before OnSuccess, which pays the reward from them. Win(0, 0) is
  // used where only the pages after the battle matter.
  void Win(int enemies, int vehicles) {
    gm->SetEnemyCount(enemies);
    gm->SetVehicleCount(vehicles);
    ui->OnSuccess();
    game.Step(1);
  }
  // Only the coin weapons named stay unowned.
  void OwnAllCoinWeaponsBut(std::set<std::string> unowned) {
    // An empty set makes every coin weapon owned.
    for (WeaponData* w : WeaponManager::coinWeapons()) SetLevel(w, unowned.count(w->name) ? 0 : 1);
  }
};

// ---- Weapon list -----------------------------------------------------------------------------

TEST_F(Screens, TheListShowsInitialWeaponsThenCoinAndPieceWeaponsAlternating) {
  std::vector<std::string> names;
  // After Cannon, Minigun and Twin Gun, coin and piece weapons take turns: Burst Rifle, Railgun,
  // Rocket Pod, Flak Cannon. The two pieces are then used up, so the coin weapons Laser and
  // Howitzer close the list.
  for (UIWeaponItem* e : OpenList()->Entries()) names.push_back(e->weapon()->name);
  // 3 initial, 4 coin and 2 piece weapons in the shipped catalogue.
  EXPECT_EQ(names, (std::vector<std::string>{"Cannon", "Minigun", "Twin Gun", "Burst Rifle", "Railgun", "Rocket Pod",
                                             "Flak Cannon", "Laser", "Howitzer"}));
  for (size_t i = 0; i < 3; ++i) {
    UIWeaponItem* slot = List()->currentWeaponItems[i].Get();
    EXPECT_TRUE(slot->isEquiped());
    EXPECT_EQ(slot->weapon(), PlayerManager::CurrentWeapons()[i]);
  }
}

TEST_F(Screens, ACoinWeaponIsBoughtWithExactlyItsPriceAndNotWithOneCoinLess) {
  // Fixes the price, so that the label and the boundary do not depend on the catalogue.
  W("Burst Rifle")->price = 500;
  struct Case {
    int coins;
    bool bought;
    engine::Color tag;
  } cases[] = {{499, false, {1, 0, 0, 1}}, {500, true, {0, 1, 0, 1}}};
  // 499 coins give a red tag and no purchase, 500 a green tag and a purchase that leaves 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    SetLevel(W("Burst Rifle"), 0);
    PlayerManager::SetCoin(c.coins);
    OpenList();
    // Level and balance were set behind the list's back, so it is rebuilt before its tags are
    // read.
    List()->Reload();
    UIWeaponItem* e = Entry("Burst Rifle");
    ASSERT_TRUE(Shown(e->buy));
    EXPECT_EQ(e->buyCoinText->GetText(), "$500");
    EXPECT_EQ(e->buyCoinText->GetColor(), c.tag);
    e->OnSelect();
    EXPECT_EQ(WeaponManager::GetWeaponLevel(W("Burst Rifle")), c.bought ? 1 : 0);
    EXPECT_EQ(PlayerManager::coin(), c.bought ? 0 : 499);
    EXPECT_EQ(List()->selectedWeapon() == W("Burst Rifle"), c.bought);
    if (c.bought) {
      EXPECT_FALSE(Shown(Entry("Burst Rifle")->buy)) << "rebuilt from the stored state";
      EXPECT_TRUE(Shown(List()->equipItButonn)) << "bought, not equipped yet";
    }
    ui->OnHideWeaponList();
    // Gives the list time to close before the next case opens it again.
    game.Step(30);
  }
}

TEST_F(Screens, SelectingShowsDamageAndIntervalAndEquipModeFillsTheTappedSlot) {
  WeaponData* rifle = W("Burst Rifle");
  SetLevel(rifle, 1);
  UIWeaponList* list = OpenList(PlayerManager::CurrentWeapons()[0]);
  EXPECT_FALSE(Shown(list->equipItButonn)) << "an equipped weapon cannot be equipped again";

  Entry("Burst Rifle")->OnSelect();
  ASSERT_EQ(list->selectedWeapon(), rifle);
  EXPECT_EQ(list->bulletDamageText->GetText(), std::to_string(rifle->bulletPrefab.Get<Bullet>()->damage));
  char interval[32];
  // Seven significant digits without trailing zeros: a float of 0.15 reads "0.15", not its longer
  // exact value.
  std::snprintf(interval, sizeof interval, "%.7g", static_cast<double>(rifle->fireInterval));
  EXPECT_EQ(list->fireIntervalText->GetText(), interval);
  EXPECT_TRUE(Shown(list->equipItButonn));

  // Enters equip mode: the cancel button takes the place of the equip button, and each slot waits
  // for a tap.
  list->OnEquipIt();
  EXPECT_FALSE(Shown(list->equipItButonn));
  EXPECT_TRUE(Shown(list->cancelButonn));
  for (auto& s : list->currentWeaponItems) EXPECT_TRUE(s->waitSwitch());
  // Selecting the weapon already selected changes nothing, equip mode included.
  list->SetSelectedWeapon(rifle);
  EXPECT_TRUE(Shown(list->cancelButonn));

  list->currentWeaponItems[1]->OnSelect();
  // The choice must reach both the stored equipment and the slot on screen, and the tap also ends
  // the mode.
  EXPECT_EQ(PlayerManager::CurrentWeapons()[1], rifle);
  EXPECT_EQ(list->currentWeaponItems[1]->weapon(), rifle);
  EXPECT_FALSE(Shown(list->cancelButonn));
  EXPECT_FALSE(Shown(list->equipItButonn)) << "now equipped";
  for (auto& s : list->currentWeaponItems) EXPECT_FALSE(s->waitSwitch());

  // Outside equip mode a slot tap only inspects its weapon.
  WeaponData* slot0 = PlayerManager::CurrentWeapons()[0];
  list->currentWeaponItems[0]->OnSelect();
  EXPECT_EQ(list->selectedWeapon(), slot0);
  // Slot 1 still holds the rifle, so inspecting slot 0 moved nothing.
  EXPECT_EQ(PlayerManager::CurrentWeapons()[1], rifle);
}

TEST_F(Screens, PieceWeaponsAreLockedUntilCompleteAndThenUnlockedByTheAdvertisement) {
  WeaponData* rail = W("Railgun");
  WeaponData* flak = W("Flak Cannon");
  WeaponManager::UnlockPieceWeapon(rail);  // pieces complete: waits for the advertisement
  UIWeaponList* list = OpenList();
  // No pieces were completed for this weapon, unlike the Railgun, so it stands for the locked
  // state.
  UIWeaponItem* locked = Entry("Flak Cannon");
  EXPECT_TRUE(locked->isLocked);
  locked->OnSelect();
  EXPECT_EQ(list->selectedWeapon(), nullptr) << "taps on a locked weapon are ignored";
  EXPECT_TRUE(ad->asked.empty());

  UIWeaponItem* complete = Entry("Railgun");
  EXPECT_TRUE(complete->showAd);
  EXPECT_TRUE(Shown(complete->ad));
  // The same entry is tapped twice, first refused and then granted. The level stays at -1 after
  // the first tap and becomes 1 after the second, which also selects the weapon.
  ad->grant = false;
  complete->OnSelect();
  EXPECT_EQ(ad->asked, (std::vector<std::string>{"WeaponUnlock"}));
  EXPECT_EQ(WeaponManager::GetWeaponLevel(rail), -1) << "not granted: nothing changes";
  ad->grant = true;
  complete->OnSelect();
  EXPECT_EQ(WeaponManager::GetWeaponLevel(rail), 1);
  EXPECT_EQ(list->selectedWeapon(), rail);
  EXPECT_FALSE(Entry("Railgun")->showAd);
  // The other piece weapon must not be unlocked along with it.
  EXPECT_EQ(WeaponManager::GetWeaponLevel(flak), 0);
}

// ---- Success and the store -------------------------------------------------------------------

TEST_F(Screens, TheRewardIsPaidOnceAndTripledOnce) {
  // Later checks are relative to this balance, as the fixture does not set it to a known value.
  const int before = PlayerManager::coin();
  Win(7, 2);
  EXPECT_EQ(PlayerManager::coin(), before + 550);
  EXPECT_EQ(ui->coinText->GetText(), "+550");
  ui->OnSuccess();  // a late second end of the battle
  EXPECT_EQ(PlayerManager::coin(), before + 550);
  ui->OnCoinX3Ad();
  ui->OnCoinX3Ad();  // pressed again while the button fades
  // Tripling adds twice the reward to the 550 already paid: 550 + 1100 = 1650. The second press
  // adds nothing and, as the record below shows, asks for no further advertisement.
  EXPECT_EQ(PlayerManager::coin(), before + 1650);
  EXPECT_EQ(ui->coinText->GetText(), "+1650");
  EXPECT_EQ(ad->asked, (std::vector<std::string>{"CoinX3Ad"}));
}

TEST_F(Screens, TheReviewIsAskedOnlyAfterTheThirdStageOfTheFirstArea) {
  struct Case {
    int level, stage, reviews;
  } cases[] = {{0, 2, 1}, {0, 1, 0}, {0, 3, 0}, {1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "-" + std::to_string(c.stage));
    // Stored before the scene loads, so that the new battle starts from these ids.
    game.store().SetInt("currentLevelId", c.level);
    game.store().SetInt("currentStageId", c.stage);
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    // Loading replaced the scene, so both pointers are fetched again; those from the constructor
    // belong to the old one.
    ui = UIGame::instance.Get();
    gm = GameManager::instance.Get();
    // The fake outlives the reload and would otherwise carry the count over from the previous
    // case.
    ad->reviews = 0;
    Win(1, 0);
    EXPECT_EQ(ad->reviews, c.reviews);
  }
}

TEST_F(Screens, StoreCardsCostTheirPriceOnceAndAWeaponBoughtTwiceIsFree) {
  // The first coin weapon owned, two others unowned: both cards offer the same weapon.
  OwnAllCoinWeaponsBut({"Rocket Pod", "Laser"});
  W("Rocket Pod")->price = 600;
  // 100 coins are below the price of 600, so the cards are built with a greyed button.
  PlayerManager::SetCoin(100);
  Win(0, 0);
  auto cards = StoreCards();
  ASSERT_EQ(cards.size(), 2u);
  ASSERT_EQ(cards[0]->cardItem()->Weapon, W("Rocket Pod"));
  ASSERT_EQ(cards[1]->cardItem()->Weapon, W("Rocket Pod"));
  EXPECT_EQ(cards[0]->buttonText->GetText(), "600");
  const engine::Color grey(130.f / 255, 130.f / 255, 130.f / 255, 130.f / 255);
  EXPECT_EQ(cards[0]->adButton->GetComponent<engine::ui::Image>()->GetColor(), grey);

  cards[0]->OnSelectItem();  // too few coins
  EXPECT_FALSE(cards[0]->IsSelect());
  EXPECT_EQ(WeaponManager::GetWeaponLevel(W("Rocket Pod")), 0);

  // The card on screen was built with 100 coins, yet this tap succeeds: the balance is checked
  // when tapped. 1000 - 600 leaves 400.
  PlayerManager::SetCoin(1000);
  cards[0]->OnSelectItem();
  EXPECT_TRUE(cards[0]->IsSelect());
  EXPECT_EQ(WeaponManager::GetWeaponLevel(W("Rocket Pod")), 1);
  EXPECT_EQ(PlayerManager::coin(), 400);
  EXPECT_TRUE(ui->areaWeaponList->gameObject().IsActiveSelf()) << "the list opens to equip it";
  EXPECT_EQ(List()->selectedWeapon(), W("Rocket Pod"));

  cards[0]->OnSelectItem();  // tapped again: opens the list, costs nothing
  cards[1]->OnSelectItem();  // the other card with the weapon now owned
  EXPECT_EQ(PlayerManager::coin(), 400);
  // The second card is marked as taken although nothing was charged, because its weapon was
  // already owned through the first.
  EXPECT_TRUE(cards[1]->IsSelect());
}

TEST_F(Screens, PlainStoreCardsAreSoldAgainAtFiveHundred) {
  // With every coin weapon owned there is none left to sell, so the store falls back to hit points
  // and shields.
  OwnAllCoinWeaponsBut({});
  PlayerManager::SetCoin(1200);
  Win(0, 0);
  auto cards = StoreCards();
  ASSERT_EQ(cards.size(), 2u);
  ASSERT_EQ(cards[0]->cardItem()->Type, Kind::AddHP);
  ASSERT_EQ(cards[1]->cardItem()->Type, Kind::AddShield);
  EXPECT_EQ(cards[1]->buttonText->GetText(), "500");
  const int shields = PlayerManager::currentShieldCount();
  // Unlike a weapon card, this one can be bought repeatedly: 1200 - 500 - 500 = 200, and the
  // shields grow by the card's Count each time.
  cards[1]->OnSelectItem();
  cards[1]->OnSelectItem();
  EXPECT_EQ(PlayerManager::coin(), 200);
  EXPECT_EQ(PlayerManager::currentShieldCount(), shields + 2 * cards[1]->cardItem()->Count);
  cards[1]->OnSelectItem();  // 200 coins left: nothing
  EXPECT_EQ(PlayerManager::coin(), 200);
}

TEST_F(Screens, TheTrialWeaponIsOfferedForAnAdvertisementAndForgottenOnceTheStoreIsBuilt) {
  WeaponData* trial = W("Laser");
  SetLevel(trial, 0);
  PlayerManager::SetCurrentTryWeapon(trial);
  // Without a single coin, the unlock below can only come from the advertisement.
  PlayerManager::SetCoin(0);
  Win(0, 0);
  // The trial is cleared as soon as the store exists; from here on its card alone carries the
  // weapon.
  EXPECT_EQ(PlayerManager::CurrentTryWeapon(), nullptr);
  auto cards = StoreCards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]->cardItem()->Weapon, trial);
  EXPECT_EQ(cards[0]->cardItem()->Count, -1);
  EXPECT_TRUE(cards[0]->showAdButton());
  ad->grant = false;
  cards[0]->OnSelectItem();
  EXPECT_TRUE(cards[0]->IsSelect()) << "marked before its advertisement runs";
  EXPECT_EQ(WeaponManager::GetWeaponLevel(trial), 0);
  ad->grant = true;
  // The card already counts as selected, yet a tap must still offer the advertisement again, or a
  // refused one would lose the weapon. Two taps therefore leave two entries in the record.
  cards[0]->OnSelectItem();
  EXPECT_EQ(WeaponManager::GetWeaponLevel(trial), 1);
  EXPECT_EQ(List()->selectedWeapon(), trial);
  EXPECT_EQ(PlayerManager::coin(), 0);
  EXPECT_EQ(ad->asked, (std::vector<std::string>{"StoreTrialUnlock", "StoreTrialUnlock"}));
}

TEST_F(Screens, PiecesAreAddedOnceAndCompleteTheWeaponAtItsUnlockCount) {
  struct Case {
    int held;
    const char* first;
    const char* later;
    bool complete;
    int stored;
  } cases[] = {{8, "80%", "100%", true, 0}, {2, "20%", "50%", false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    // A fresh battle for each case, since its end can be played only once.
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
    ui = UIGame::instance.Get();
    gm = GameManager::instance.Get();
    WeaponData* rail = W("Railgun");
    SetLevel(rail, 0);
    rail->unlockPiece = 10;
    LevelManager::currentStage()->pieceCount = 3;
    PlayerManager::SetCurrentPieceCount(c.held);
    Win(0, 0);
    ui->OnExitTheStore();
    ui->OnExitTheStore();  // pressed again while the store closes
    // The text still shows the share from before this stage, while the stored count and level
    // checked below are already final. Only the display catches up over time.
    EXPECT_EQ(ui->pieceText->GetText(), c.first);
    EXPECT_EQ(ui->pieceAdButton->gameObject().IsActiveSelf(), c.complete);
    EXPECT_EQ(PlayerManager::currentPieceCount(), c.stored);
    EXPECT_EQ(WeaponManager::GetWeaponLevel(rail), c.complete ? -1 : 0);
    game.StepSeconds(1.05);
    EXPECT_EQ(ui->pieceText->GetText(), c.later);
    // The fill image settles later than the text, so it gets more time before it is compared.
    game.StepSeconds(0.6);
    EXPECT_NEAR(ui->pieceWeaponFillImage->FillAmount(), c.complete ? 1.f : 0.5f, 1e-4f);
  }
}

TEST_F(Screens, AfterALossHitPointsAreFullAndTheSameStagePlaysAgain) {
  StageData* stage = LevelManager::currentStage();
  // Lowered first, so that the full value below must come from OnFail.
  PlayerManager::SetCurrentHP(10);
  ui->OnFail();
  EXPECT_EQ(PlayerManager::currentHP(), PlayerManager::maxHP());
  EXPECT_EQ(UIGame::StageToLoad(), stage);
}

TEST_F(Screens, ABrokenCratePaysItsCoinsOnceWithATipAndDoesNotCountToTheWin) {
  auto* crate = engine::Instantiate<EnemyTarget>(engine::Resources::Load("PF Bonus Box"), Vec3(0, 0, 10),
                                                 engine::Quat(1, 0, 0, 0));
  ASSERT_NE(crate, nullptr);
  game.Step(1);
  // From zero, the balance afterwards is exactly what the crate paid.
  PlayerManager::SetCoin(0);
  const int destroyedBefore = gm->VehicleDestroyCount();
  crate->SetHP(0);  // what a shot's damage does
  crate->GetComponent<BonusBox>()->Destroy();  // a second wired call
  EXPECT_EQ(PlayerManager::coin(), crate->GetComponent<BonusBox>()->coins);
  // Rules out a crate worth 0 coins, with which the equality above would prove nothing.
  EXPECT_GT(PlayerManager::coin(), 0);
  EXPECT_EQ(gm->VehicleDestroyCount(), destroyedBefore);
  game.StepSeconds(1);
  std::vector<std::string> tips;
  for (const auto& item : ui->popTipGeneral->ActiveItems())
    if (item && item->text) tips.push_back(item->text->GetText());
  // Counting the exact text also catches a second tip, which the balance alone would not show.
  EXPECT_EQ(std::count(tips.begin(), tips.end(), "+" + std::to_string(PlayerManager::coin()) + " coins"), 1);
}

// ---- The reward stage's pick -----------------------------------------------------------------

struct Pick : Screens {
  UISelectItem* pick = nullptr;
  Pick() {
    engine::GameObject* page = engine::GameObject::Create("Pick");
    // Kept inactive while the fields are set: OnEnable deals at once and needs the prefab and the
    // items parent by then.
    page->SetActive(false);
    engine::GameObject* items = engine::GameObject::Create("Items", &page->transform());
    engine::GameObject* cont = engine::GameObject::Create("Continue", &page->transform());
    engine::GameObject* roll = engine::GameObject::Create("Roll", &page->transform());
    // Hidden from the start, so a test can see the first take reveal it.
    cont->SetActive(false);
    pick = page->AddComponent<UISelectItem>();
    pick->cardItem = engine::Resources::Load("PF UI Select Card");
    pick->items = &items->transform();
    pick->continueButton = cont;
    pick->rollButton = roll;
    page->SetActive(true);  // deals
  }
  // Keeps the order of the cards and leaves out those of other kinds.
  static std::vector<BuffData*> Buffs(const std::vector<UICardItem*>& cards) {
    std::vector<BuffData*> out;
    for (UICardItem* c : cards)
      if (c->cardItem()->Type == Kind::Buff) out.push_back(c->cardItem()->Buff);
    return out;
  }
};

TEST_F(Pick, DealsNeverRepeatABuffNorOfferAHeldOne) {
  const auto& all = DataManager::GlobalData()->buffs;
  // With two buffs held, at least three remain, so even a deal of three buff cards has enough
  // different ones.
  ASSERT_GE(all.size(), 5u);
  struct Case {
    size_t held;
  } cases[] = {{0}, {2}, {all.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    // Holds the first buffs of the catalogue, which lets the check below compare with the same
    // indices.
    PlayerManager::SetCurrentBuffs(std::vector<BuffData*>(all.begin(), all.begin() + static_cast<long>(c.held)));
    int buffCards = 0;
    // Draws are random, so the rule is checked over many deals, and the number of buff cards is
    // judged over all of them together.
    for (int deal = 0; deal < 150; ++deal) {
      pick->Roll();
      auto cards = pick->Cards();
      ASSERT_EQ(cards.size(), 3u);
      auto buffs = Buffs(cards);
      buffCards += static_cast<int>(buffs.size());
      std::set<std::string> names;
      for (BuffData* b : buffs) {
        EXPECT_TRUE(names.insert(b->name).second) << "repeated " << b->name;
        for (size_t h = 0; h < c.held; ++h) EXPECT_NE(b->name, all[h]->name) << "held";
      }
      // Without a step, the cards of every earlier deal would stay under the parent as inactive
      // children.
      game.Step(1);  // the old deal goes
    }
    if (c.held == all.size()) EXPECT_EQ(buffCards, 0) << "holding every buff deals shields instead";
    else EXPECT_GT(buffCards, 0);
  }
}

TEST_F(Pick, TheFirstCardIsFreeAndEachFurtherOneCostsAnAdvertisement) {
  auto cards = pick->Cards();
  ASSERT_EQ(cards.size(), 3u);
  for (UICardItem* c : cards) EXPECT_FALSE(c->showAdButton());
  // With grants off, the first take can only succeed if it asks for no advertisement.
  ad->grant = false;
  cards[0]->OnSelectItem();
  EXPECT_TRUE(ad->asked.empty());
  EXPECT_TRUE(cards[0]->IsSelect());
  EXPECT_TRUE(pick->continueButton->IsActiveSelf());
  EXPECT_FALSE(pick->rollButton->IsActiveSelf());
  EXPECT_FALSE(cards[0]->showAdButton());
  EXPECT_TRUE(cards[1]->showAdButton() && cards[2]->showAdButton());

  cards[1]->OnSelectItem();  // not granted
  EXPECT_EQ(ad->asked, (std::vector<std::string>{"ExtraCard"}));
  EXPECT_FALSE(cards[1]->IsSelect());
  // A refused card keeps its button and can be tried again, as the next tap does.
  EXPECT_TRUE(cards[1]->showAdButton());
  ad->grant = true;
  cards[1]->OnSelectItem();
  cards[2]->OnSelectItem();
  for (UICardItem* c : cards) {
    EXPECT_TRUE(c->IsSelect());
    EXPECT_FALSE(c->showAdButton()) << "no advertisement button remains";
  }
  cards[2]->OnSelectItem();  // taken already
  // One refused and two granted requests make three; the last tap on a taken card adds none.
  EXPECT_EQ(ad->asked.size(), 3u);
}

TEST_F(Pick, ACardIsGrantedOnceWhenTaken) {
  PlayerManager::SetCoin(0);
  // Far below the maximum, so the healing shows.
  PlayerManager::SetCurrentHP(1);
  auto cards = pick->Cards();
  // Overwrites the random deal with known rewards; the cards keep their subscriptions, so taps
  // still reach the pick.
  cards[0]->SetCardItem(CardItem(Kind::AddHP, 100, "100%", nullptr, nullptr, CardColor::Green));
  cards[1]->SetCardItem(CardItem(Kind::AddCoin, 120, "50-200", nullptr, nullptr, CardColor::Purple));
  BuffData* buff = DataManager::GlobalData()->buffs[0];
  cards[2]->SetCardItem(CardItem(Kind::Buff, 0, "", nullptr, buff, CardColor::Red));
  EXPECT_EQ(cards[2]->title->GetText(), "BUFF");
  EXPECT_EQ(cards[2]->subTitle->GetText(), buff->desc);
  // Each card is tapped twice and must pay once: the coins end at 120, not 240. The first card is
  // free, and the other two pass through the granting fake.
  for (UICardItem* c : cards) c->OnSelectItem(), c->OnSelectItem();
  EXPECT_EQ(PlayerManager::currentHP(), PlayerManager::maxHP());
  EXPECT_EQ(PlayerManager::coin(), 120);
  EXPECT_EQ(PlayerManager::CurrentBuffs(), std::vector<BuffData*>{buff});
}

TEST_F(Pick, ARedealBeforeTheFirstTakeDealsNewCards) {
  auto before = pick->Cards();
  pick->OnRoll();
  game.Step(1);
  auto after = pick->Cards();
  ASSERT_EQ(after.size(), 3u);
  // The old cards are destroyed by now, so their pointers are only compared and never followed.
  // Roll creates the new cards while the old ones still exist, so an address cannot be reused
  // between the two deals.
  for (UICardItem* c : after) EXPECT_EQ(std::count(before.begin(), before.end(), c), 0);
  EXPECT_EQ(ad->asked, (std::vector<std::string>{"RefreshCard"}));
  int continued = 0;
  pick->OnContinueEvent.AddListener([&] { ++continued; });
  // The way on is raised by OnContinue alone; taking a card does not count as continuing.
  after[0]->OnSelectItem();
  pick->OnContinue();
  EXPECT_EQ(continued, 1);
}

TEST_F(Pick, TheHintPulsesEachCardInTurnAfterTwoSeconds) {
  auto cards = pick->Cards();
  auto scale = [&](size_t i) { return cards[i]->GetComponent<TweenScale>(); };
  // The routine started when the page was activated, so 1.9 s falls just short of the 2 s delay
  // and no card has moved.
  game.StepSeconds(1.9);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(scale(i)->State()) << i;
  // At 2.1 s only the first card is enlarged; the second still has the 0.9 of its prefab.
  game.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(scale(0)->valueIn.x, 1.3f);
  EXPECT_FLOAT_EQ(scale(1)->valueIn.x, 0.9f);
  // At 2.6 s the step at 2.5 s has passed: the first card's value is back at 0.9 and the second
  // has its turn.
  game.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(scale(0)->valueIn.x, 0.9f);
  EXPECT_FLOAT_EQ(scale(1)->valueIn.x, 1.3f);
}

}  // namespace

#include "app/autoplay_menus.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/services/mediation.h"
#include "engine/services/store_review.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_system.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "ui/service_views.h"
#include "ui/ui_fire_area.h"

namespace patroller::app {

namespace {
// Frames between two looks at the screen, and after a press for its page to react.
constexpr int kLookEvery = 6;
constexpr int kAfterPress = 20;
constexpr int kAfterAdPress = 120;
constexpr int kAdTries = 3;
// Chances of the now-and-then choices.
constexpr double kTrialChance = 0.3;
constexpr double kExtraCardChance = 0.35;
// Coins kept back from a card that is not a weapon, for the next weapon.
constexpr int kReserve = 1000;

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), std::string::npos, end) == 0;
}

// What a player weighs a weapon by: its stars, then what it costs.
int Strength(const WeaponData* w) { return w ? w->starLevel * 100000 + w->price : -1; }

bool Owned(const WeaponData* w) { return w && WeaponManager::GetWeaponLevel(w) >= 1; }

std::vector<WeaponData*> Catalogue() {
  std::vector<WeaponData*> all = WeaponManager::initialWeapons();
  for (WeaponData* w : WeaponManager::coinWeapons()) all.push_back(w);
  for (WeaponData* w : WeaponManager::debrisWeapons()) all.push_back(w);
  std::erase(all, nullptr);
  return all;
}

// The weapon a picture shows.
WeaponData* ByPicture(const std::string& sprite) {
  if (sprite.empty()) return nullptr;
  for (WeaponData* w : Catalogue())
    if (w->imageSprite && w->imageSprite->name == sprite) return w;
  return nullptr;
}

bool Equipped(const WeaponData* w) {
  for (WeaponData* c : PlayerManager::CurrentWeapons())
    if (c && w && c->name == w->name) return true;
  return false;
}

int Number(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits.empty() ? -1 : std::atoi(digits.c_str());
}
}  // namespace

MenuPlayer::MenuPlayer(engine::ScriptedInput* input, uint64_t seed)
    : input_(input), rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

bool MenuPlayer::Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

void MenuPlayer::OnNewStage() {
  adTries_.clear();
  trialDecided_ = takeTrial_ = false;
  extraDecided_ = takeExtra_ = false;
  revivedThisStage_ = reviving_ = revivePressed_ = reviveRefused_ = reviveGranted_ = false;
  reviveWaits_ = 0;
  storeBuys_ = 0;
  listPresses_ = 0;
  menuListVisits_ = 0;
}

bool MenuPlayer::StartRevive() {
  if (revivedThisStage_) return false;
  reviving_ = true;
  revivePressed_ = reviveRefused_ = reviveGranted_ = false;
  reviveWaits_ = 0;
  return true;
}

bool MenuPlayer::Revived(bool battleRunning, bool& gaveUp) {
  gaveUp = false;
  if (!reviving_) return false;
  if (revivePressed_ && battleRunning && !engine::services::Mediation::Current()) {
    reviveGranted_ = true;
    // The failed page fades out over the battle: a press meant for a target would land on
    // one of its buttons.
    if (++reviveWaits_ % kLookEvery != 0) return false;
    Scan();
    for (const Seen& s : seen_)
      if (s.path.find("/Failed Page") != std::string::npos) return false;
    reviving_ = false;
    revivedThisStage_ = true;
    engine::log::Info("Bot: revived");
    return true;
  }
  // The page fades in, the advertisement runs its countdown: well over that is a no.
  if (reviveRefused_ || ++reviveWaits_ > 60 * 30) {
    reviving_ = false;
    revivedThisStage_ = true;
    gaveUp = true;
  }
  return false;
}

// ---- Looking and pressing -------------------------------------------------------------------

bool MenuPlayer::ReachesBattle(engine::Vec2 screen) {
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Get();
  if (!ui) return true;
  const engine::GameObject* hit = ui->Raycast({screen.x, static_cast<float>(engine::Screen::height) - screen.y});
  // The game page's own widgets (the first-play guide) take a press as a player's would.
  return !hit || hit->GetComponent<UIFireArea>() || engine::ui::UiPath(*hit).find("/Game Page/") != std::string::npos;
}

void MenuPlayer::Scan() {
  seen_.clear();
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Get();
  if (!ui) return;
  std::unordered_map<const engine::GameObject*, int> index;
  index.reserve(ui->Nodes().size());
  seen_.reserve(ui->Nodes().size());
  for (const engine::ui::UiNode& n : ui->Nodes()) {
    if (!n.rect || n.alpha < 0.05f) continue;
    Seen s;
    s.name = n.object->name;
    const engine::Transform* up = n.object->transform().parent();
    if (auto it = up ? index.find(&up->gameObject()) : index.end(); it != index.end()) {
      s.parent = it->second;
      s.path = seen_[static_cast<size_t>(it->second)].path + "/" + s.name;
    } else {
      s.path = engine::ui::UiPath(*n.object);
    }
    s.rect = n.rect->ScreenRect();
    s.alpha = n.alpha;
    s.interactable = n.interactable;
    if (n.graphic) {
      if (auto text = n.graphic->ShownText()) s.text = *text;
      s.sprite = n.graphic->SpriteName();
      engine::Color c = n.graphic->DrawColor();
      s.alpha *= c.a;
      s.shade = c.r;
    }
    index[n.object] = static_cast<int>(seen_.size());
    seen_.push_back(std::move(s));
  }
}

bool MenuPlayer::Pressable(const Seen& s) const {
  // A page counts once it has faded in, and a panel once it is on the screen.
  if (!s.interactable || s.alpha < 0.95f) return false;
  const engine::Vec2 screen = engine::ui::UiSystem::ScreenSize();
  const engine::Vec2 c = s.rect.Center();
  return c.x >= 0 && c.y >= 0 && c.x <= screen.x && c.y <= screen.y;
}

const MenuPlayer::Seen* MenuPlayer::Find(const std::string& suffix) const {
  for (const Seen& s : seen_)
    if (EndsWith(s.path, suffix) && Pressable(s)) return &s;
  return nullptr;
}

const MenuPlayer::Seen* MenuPlayer::Exact(const std::string& path) const {
  for (const Seen& s : seen_)
    if (s.path == path) return &s;
  return nullptr;
}

const MenuPlayer::Seen* MenuPlayer::Child(const Seen& s, const std::string& below) const {
  int at = static_cast<int>(&s - seen_.data());
  size_t from = 0;
  while (from <= below.size()) {
    const size_t slash = std::min(below.find('/', from), below.size());
    const std::string part = below.substr(from, slash - from);
    int found = -1;
    for (size_t j = static_cast<size_t>(at) + 1; j < seen_.size() && found < 0; ++j)
      if (seen_[j].parent == at && seen_[j].name == part) found = static_cast<int>(j);
    if (found < 0) return nullptr;
    at = found;
    from = slash + 1;
  }
  return &seen_[static_cast<size_t>(at)];
}

void MenuPlayer::Press(const Seen& s) {
  const engine::Vec2 c = s.rect.Center();
  input_->Click({c.x, static_cast<float>(engine::Screen::height) - c.y});
  // The path below the canvas: the same button on every scene's canvas.
  const size_t slash = s.path.find('/');
  const std::string name = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
  ++presses_[name];
  engine::log::Info("Bot: pressed {}", name);
  wait_ = kAfterPress;
  coinsBefore_ = PlayerManager::coin();
  lastPress_ = name;
}

bool MenuPlayer::PressAd(const Seen& s, const std::string& what) {
  if (adTries_[what]++ >= kAdTries) return false;
  Press(s);
  wait_ = kAfterAdPress;
  return true;
}

void MenuPlayer::Drive() {
  if (wait_ > 0) {
    --wait_;
    return;
  }
  wait_ = kLookEvery;
  Scan();
  // The coin counter went down after a press: that is what it cost.
  if (coinsBefore_ >= 0 && PlayerManager::coin() < coinsBefore_)
    engine::log::Info("Bot: spent {} coins at {}", coinsBefore_ - PlayerManager::coin(), lastPress_);
  coinsBefore_ = PlayerManager::coin();
  // Most urgent first: what covers the game, then the page over the others.
  if (AnswerServices()) return;
  if (engine::services::Mediation::Current() || engine::services::StoreReview::CurrentPrompt() ||
      engine::services::Mediation::IsConsentFlowShowing())
    return;  // an advertisement counting down: watch it to the end
  if (const Seen* s = Find("Pause Page/Panel/Resume")) return Press(*s);
  if (WeaponList() || TrialPage() || FailedPage() || PiecePage() || SuccessPage() || CardPick() || MenuPage()) return;
}

bool MenuPlayer::AnswerServices() {
  const engine::services::Mediation::Showing* ad = engine::services::Mediation::Current();
  // A rewarded advertisement closed before its countdown ends pays nothing.
  if (ad && ad->closable)
    if (const Seen* s = Find(ServiceViews::kAdClosePath)) {
      Press(*s);
      // The next advertisement loads once this one is gone: give it a moment.
      if (ad->rewarded) wait_ = kAfterAdPress;
      return true;
    }
  for (const char* path : {ServiceViews::kReviewNotNowPath, ServiceViews::kConsentAcceptPath})
    if (const Seen* s = Find(path)) return Press(*s), true;
  return false;
}

// ---- Weapons ----------------------------------------------------------------------------------

int MenuPlayer::WeakestSlot() const {
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  int slot = 0;
  for (int i = 0; i < static_cast<int>(loadout.size()) && i < 3; ++i) {
    const WeaponData* w = loadout[static_cast<size_t>(i)];
    const WeaponData* worst = slot < static_cast<int>(loadout.size()) ? loadout[static_cast<size_t>(slot)] : nullptr;
    if (!w) return i;  // an empty slot first
    // Of two as strong, the slower gun goes: the fast one clears soldiers.
    if (Strength(w) < Strength(worst) || (Strength(w) == Strength(worst) && w->fireInterval > worst->fireInterval))
      slot = i;
  }
  return slot;
}

WeaponData* MenuPlayer::BetterWeapon(bool buying) const {
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  const int weakest = WeakestSlot();
  const WeaponData* worst =
      weakest < static_cast<int>(loadout.size()) ? loadout[static_cast<size_t>(weakest)] : nullptr;
  WeaponData* best = nullptr;
  for (WeaponData* w : Catalogue()) {
    if (Equipped(w) || Strength(w) <= Strength(worst)) continue;
    const bool can = Owned(w) || (buying && w->IsCoinWeapon() && PlayerManager::coin() >= w->price);
    if (can && Strength(w) > Strength(best)) best = w;
  }
  return best;
}

bool MenuPlayer::WeaponList() {
  const Seen* close = Find("Weapon List/Close");
  if (!close) return false;
  // The list slides in: press nothing until it stands still.
  const std::string root = close->path.substr(0, close->path.size() - std::string("/Close").size());
  const Seen* list = Exact(root);
  std::string where;
  if (list)
    where = std::to_string(list->rect.min.x) + "," + std::to_string(list->rect.min.y) + "," +
            std::to_string(list->rect.max.x);
  if (where != lastListRect_) {
    lastListRect_ = where;
    return true;
  }
  WeaponData* want = BetterWeapon(true);
  // A list that does not do what the bot expects is closed rather than pressed for ever.
  if (!want || ++listPresses_ > 8) {
    listPresses_ = 0;
    Press(*close);
    return true;
  }
  const Seen* name = Exact(root + "/Left Info/Name");
  const bool selected = name && name->text == want->name;
  if (selected) {
    // Choosing the slot: each shows the switch mark.
    for (int i = 1; i <= 3; ++i)
      if (Exact(root + "/Equipped/Slot " + std::to_string(i) + "/Item/Switch")) {
        const Seen* slot = Find(root + "/Equipped/Slot " + std::to_string(WeakestSlot() + 1) + "/Item");
        if (slot) return Press(*slot), true;
      }
    if (const Seen* equip = Find(root + "/Equip")) return Press(*equip), true;
  }
  // Pick (or buy) it in the entries, found by its picture.
  const std::string entries = root + "/Entries/";
  for (const Seen& e : seen_) {
    if (e.path.rfind(entries, 0) != 0 || e.path.find('/', entries.size()) != std::string::npos) continue;
    const Seen* picture = Child(e, "Weapon");
    if (picture && ByPicture(picture->sprite) == want && Pressable(e)) return Press(e), true;
  }
  listPresses_ = 0;
  Press(*close);
  return true;
}

// ---- Battle pages -----------------------------------------------------------------------------

bool MenuPlayer::TrialPage() {
  const Seen* skip = Find("Try Weapon Page/Skip");
  if (!skip) return false;
  if (!trialDecided_) {
    trialDecided_ = true;
    takeTrial_ = Chance(kTrialChance);
  }
  // No advertisement came for the trial: play without it.
  if (takeTrial_)
    if (const Seen* s = Find("Try Weapon Page/Panel/Try"); s && PressAd(*s, "trial")) return true;
  Press(*skip);
  return true;
}

bool MenuPlayer::FailedPage() {
  const Seen* restart = Find("Failed Page/Panel/Restart");
  if (!restart) return false;
  if (reviving_) {
    if (reviveGranted_) return true;  // the page is on its way out
    if (const Seen* s = Find("Failed Page/Panel/Revive"); s && PressAd(*s, "revive")) {
      revivePressed_ = true;
      return true;
    }
    reviveRefused_ = true;  // the loss counts now; the restart follows at the next look
    return true;
  }
  Press(*restart);
  return true;
}

bool MenuPlayer::SuccessPage() {
  const Seen* go = Find("Success Page/Store Page/Continue");
  if (!go) return false;
  if (const Seen* s = Find("Success Page/Coin X3"); s && PressAd(*s, "coins")) return true;
  // The store's cards: a new, stronger weapon first, else something useful for the coins left.
  const std::string store = "Success Page/Store Page/";
  const std::vector<WeaponData*> loadout = PlayerManager::CurrentWeapons();
  const int weakest = WeakestSlot();
  const WeaponData* worst =
      weakest < static_cast<int>(loadout.size()) ? loadout[static_cast<size_t>(weakest)] : nullptr;
  const Seen* pick = nullptr;
  int pickScore = 0;
  for (const Seen& card : seen_) {
    if (card.path.find(store + "Cards/") == std::string::npos || card.parent < 0 ||
        !EndsWith(seen_[static_cast<size_t>(card.parent)].path, store + "Cards"))
      continue;
    const Seen* title = Child(card, "Content/Title");
    const Seen* picture = Child(card, "Content/Picture");
    const Seen* action = Child(card, "Action");
    const Seen* price = Child(card, "Action/Price");
    const bool ad = Child(card, "Action/Ad") != nullptr;
    if (Child(card, "Owned") || !title || !action || !Pressable(card)) continue;
    const int cost = ad ? 0 : (price ? Number(price->text) : -1);
    if (!ad && (cost < 0 || action->shade < 0.9f || PlayerManager::coin() < cost)) continue;  // greyed
    int score = 0;
    if (title->text == "WEAPON") {
      WeaponData* w = picture ? ByPicture(picture->sprite) : nullptr;
      if (w && !Owned(w) && Strength(w) > Strength(worst)) score = 3;
    } else if (PlayerManager::coin() - cost >= kReserve) {
      if (title->text == "ARMOR") score = 2;
      if (title->text == "HP" && PlayerManager::currentHP() * 10 < PlayerManager::maxHP() * 7) score = 2;
      if (title->text == "BUFF") score = 2;
    }
    if (score > pickScore) {
      pick = &card;
      pickScore = score;
    }
  }
  if (pick && storeBuys_ < 4) {
    ++storeBuys_;
    if (Child(*pick, "Action/Ad")) return PressAd(*pick, "store card"), true;
    return Press(*pick), true;
  }
  Press(*go);
  return true;
}

bool MenuPlayer::PiecePage() {
  const Seen* go = Find("Piece Page/Continue");
  if (!go) return false;
  // A weapon completed from its pieces is released by an advertisement; pressed once, so
  // that without one the page goes on.
  if (const Seen* s = Find("Piece Page/Panel/Unlock"); s && PressAd(*s, "unlock")) return true;
  Press(*go);
  return true;
}

// ---- The reward stage and the menu ----------------------------------------------------------------

bool MenuPlayer::CardPick() {
  const std::string items = "Select Item Page/Items/";  // each card is named "Card"
  struct Card {
    const Seen* button;
    std::string kind;
    bool owned, ad;
  };
  std::vector<Card> cards;
  for (const Seen& s : seen_) {
    if (!EndsWith(s.path, items + "Card") || !Pressable(s)) continue;
    const Seen* title = Child(s, "Content/Title");
    if (!title) continue;
    cards.push_back({&s, title->text, Child(s, "Owned") != nullptr, Child(s, "Action/Ad") != nullptr});
  }
  const Seen* go = Find("Select Item Page/Continue");
  if (cards.empty() && !go) return false;
  auto worth = [](const std::string& kind) {
    if (kind == "BUFF") return 4;
    if (kind == "ARMOR") return 3;
    if (kind == "HP") return PlayerManager::currentHP() * 10 < PlayerManager::maxHP() * 7 ? 5 : 2;
    if (kind == "COIN") return 1;
    return 0;  // a weapon card here gives nothing
  };
  const auto owned = std::count_if(cards.begin(), cards.end(), [](const Card& c) { return c.owned; });
  const bool anyOwned = owned > 0;
  const Card* best = nullptr;
  for (const Card& c : cards)
    if (!c.owned && (!best || worth(c.kind) > worth(best->kind))) best = &c;
  if (!anyOwned && best) return Press(*best->button), true;
  if (anyOwned && !extraDecided_) {
    extraDecided_ = true;
    takeExtra_ = Chance(kExtraCardChance);
  }
  // One more card for an advertisement, now and then.
  if (owned == 1 && takeExtra_ && best && best->ad && worth(best->kind) > 0 && PressAd(*best->button, "extra card"))
    return true;
  if (go) Press(*go);
  return true;
}

bool MenuPlayer::MenuPage() {
  const Seen* play = Find("Menu Page/Play");
  if (!play) return false;
  // A stronger weapon owned, or one the coins buy: to the weapon list first.
  if (menuListVisits_ < 2 && BetterWeapon(true))
    if (const Seen* s = Find("Menu Page/Weapons")) {
      ++menuListVisits_;
      listPresses_ = 0;
      return Press(*s), true;
    }
  Press(*play);
  return true;
}

}  // namespace patroller::app

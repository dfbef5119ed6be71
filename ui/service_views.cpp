/*
 * Builds and updates the screens for advertisements, consent and the review prompt, and adapts
 * loaded scenes to the player's motion and text-size choices. The helpers at the top make
 * rectangles, images, labels and buttons, and Build puts the three dialogs together from them on
 * one canvas. After the routines of each frame, Sync asks the services what is showing and
 * switches the dialogs to match. Presses go the other way: a button only tells its service, and
 * the screen follows at a later Sync.
 */
#include "ui/service_views.h"

#include <cmath>

#include "engine/content/prefab.h"
#include "engine/core/game_object.h"
#include "engine/rig/impulse_listener.h"
#include "engine/services/mediation.h"
#include "engine/services/store_review.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"
#include "tween/text_utils.h"
#include "tween/tween_components.h"
#include "ui/player_options.h"
#include "ui/ui_game.h"

namespace patroller {

namespace {
using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::services::Mediation;
using engine::services::StoreReview;
namespace ui = engine::ui;

// Turns a failed load into null, so callers have to cope with a missing sprite.
ui::Sprite* SpriteNamed(const char* name) {
  try {
    return engine::Resources::LoadAsset<ui::Sprite>(name);
  } catch (...) {
    return nullptr;  // a content set without the interface kit draws plain rectangles
  }
}

// With equal anchors, size is the real size of the rectangle. With anchors 0 and 1 it is added to
// the parent's size, so Dialog passes zero to cover the whole parent. A null parent makes a
// top-level object.
GameObject* Rect(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
  GameObject* g = GameObject::Create(name, parent ? &parent->transform() : nullptr);
  auto* rt = g->AddComponent<ui::RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot(Vec2(0.5f));
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return g;
}

GameObject* Centered(GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
  return Rect(parent, name, Vec2(0.5f), Vec2(0.5f), pos, size);
}

// A null name skips the lookup and leaves a plain area of the given colour, which is how Dialog
// gets its dimming.
ui::Image* AddImage(GameObject* g, const char* sprite, Color color = Color::White()) {
  auto* img = g->AddComponent<ui::Image>();
  img->SetColor(color);
  if (ui::Sprite* s = sprite ? SpriteNamed(sprite) : nullptr) {
    img->SetSprite(s);
    img->SetType(ui::Image::Type::Sliced);
  }
  return img;
}

// The large-text factor goes in when the label is made: a font of 52 becomes 65. Text that no
// longer fits its box shrinks. The label is no raycast target, so a press on a button's wording
// reaches the button beneath it.
ui::Text* Label(GameObject* parent, const char* name, const std::string& key, Vec2 pos, Vec2 size, float font,
                Color color = Color::White()) {
  GameObject* g = Centered(parent, name, pos, size);
  auto* t = g->AddComponent<ui::Text>();
  t->SetText(TextUtils::Loc(key));
  t->SetFontSize(font * (PlayerOptions::LargeText() ? PlayerOptions::kLargeTextScale : 1.f));
  t->SetBold(true);
  t->SetColor(color);
  t->SetAlignment(ui::TextAlign::MiddleCenter);
  t->SetOverflow(ui::TextOverflow::Shrink);
  t->SetOutlineColor({0.1f, 0.08f, 0.06f, 1});
  t->SetOutlineWidth(3);
  t->SetRaycastTarget(false);
  return t;
}

// An empty key makes a button without a label, for a caller that adds an icon. Otherwise the label
// is kept inside the edges: a button of 620 by 150 gets a label box of 590 by 130.
GameObject* AddButton(GameObject* parent, const char* name, const std::string& key, const char* sprite, Vec2 pos,
                      Vec2 size, std::function<void()> onClick) {
  GameObject* g = Centered(parent, name, pos, size);
  ui::Image* img = AddImage(g, sprite);
  auto* b = g->AddComponent<ui::Button>();
  b->SetTargetGraphic(img);
  b->OnClick().AddListener(std::move(onClick));
  if (!key.empty()) Label(g, "Label", key, Vec2(0, 4), size - Vec2(30, 20), 52);
  return g;
}

// A dimmed screen that takes every press, with a card in the middle.
GameObject* Dialog(GameObject* root, const char* name, Vec2 cardSize, GameObject*& card) {
  GameObject* g = Rect(root, name, Vec2(0), Vec2(1), Vec2(0), Vec2(0));
  AddImage(g, nullptr, {0.02f, 0.03f, 0.05f, 0.86f});
  card = Centered(g, "Card", Vec2(0, 0), cardSize);
  AddImage(card, "Panel");
  g->SetActive(false);
  return g;
}

// Replaces the first "{0}" only: "in {0} s" with 5 gives "in 5 s". A translation without the
// placeholder is shown unchanged.
std::string WithNumber(const std::string& key, int n) {
  std::string s = TextUtils::Loc(key);
  size_t at = s.find("{0}");
  if (at != std::string::npos) s.replace(at, 3, std::to_string(n));
  return s;
}

// Sync runs every frame, so the text is written only when it differs.
void SetText(ui::Text* t, const std::string& s) {
  if (t && t->GetText() != s) t->SetText(s);
}
}  // namespace

// Null when no runtime is current or when InstallServiceViews has not added the system.
ServiceViews* ServiceViews::Get() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->GetSystem<ServiceViews>() : nullptr;
}

GameObject* ServiceViews::Canvas() {
  if (!root_) Build();
  return root_.Get();
}

// The object names matter: together with "Card" from Dialog they form the button paths declared in
// the header, so a renamed object needs its path changed too.
void ServiceViews::Build() {
  GameObject* root = GameObject::Create(kCanvasName);
  engine::DontDestroyOnLoad(root);
  root->AddComponent<ui::RectTransform>();
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->SetSortOrder(kSortOrder);
  root_ = root;

  // The advertisement: a labelled card, its countdown, a close button once it may be
  // closed (a rewarded one may be closed at any time, and pays nothing then).
  GameObject* card = nullptr;
  // Dialog overwrites card each time, so the calls that follow belong to the dialog made last.
  // Moving a label past the next Dialog call would put it on the wrong card.
  ad_ = Dialog(root, "Advertisement", {900, 1240}, card);
  Label(card, "Badge", "ad_badge", Vec2(-300, 540), {200, 70}, 38, {1, 0.85f, 0.3f, 1});
  adTitle_ = Label(card, "Title", "ad_title", Vec2(0, 430), {760, 120}, 84);
  GameObject* art = Centered(card, "Art", Vec2(0, 90), {640, 440});
  AddImage(art, "Panel Dark");
  GameObject* icon = Centered(art, "Icon", Vec2(0, 30), {240, 240});
  icon->AddComponent<ui::Image>()->SetSprite(SpriteNamed("Icon Ad"));
  Label(art, "Sponsor", "ad_sponsor", Vec2(0, -150), {600, 90}, 46);
  // Starts without wording; Sync fills in the countdown and the hint while an advertisement shows.
  adCountdown_ = Label(card, "Countdown", "", Vec2(0, -250), {780, 100}, 60);
  adHint_ = Label(card, "Hint", "", Vec2(0, -350), {780, 80}, 38, {0.85f, 0.85f, 0.85f, 1});
  GameObject* reward = Centered(card, "Reward", Vec2(0, -480), {620, 120});
  AddImage(reward, "Button Green");
  Label(reward, "Label", "ad_reward_granted", Vec2(0, 4), {580, 100}, 56);
  adReward_ = reward;
  adClose_ = AddButton(card, "Close", "", "Button Red", Vec2(370, 540), {130, 130}, [] { Mediation::Close(); });
  GameObject* x = Centered(adClose_.Get(), "Icon", Vec2(0), {80, 80});
  auto* xi = x->AddComponent<ui::Image>();
  xi->SetSprite(SpriteNamed("Icon Close"));
  // Lets a press on the cross through to the button's own image.
  xi->SetRaycastTarget(false);

  // The consent dialog: two answers, remembered by the service.
  consent_ = Dialog(root, "Consent", {920, 1000}, card);
  Label(card, "Title", "consent_title", Vec2(0, 370), {800, 120}, 76);
  Label(card, "Body", "consent_body", Vec2(0, 90), {780, 380}, 44);
  AddButton(card, "Accept", "consent_accept", "Button Green", Vec2(0, -230), {620, 150},
            [] { Mediation::AnswerConsent(true); });
  AddButton(card, "Reject", "consent_reject", "Button Grey", Vec2(0, -390), {620, 130},
            [] { Mediation::AnswerConsent(false); });

  // The store's review prompt: five stars and "Not now".
  review_ = Dialog(root, "Review", {920, 820}, card);
  Label(card, "Title", "review_title", Vec2(0, 290), {800, 120}, 76);
  Label(card, "Body", "review_body", Vec2(0, 170), {780, 100}, 44);
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "Star " + std::to_string(i);
    // The five stars are centred on the card: x is -320 for the first, 0 for the third and 320 for
    // the fifth.
    GameObject* star = Centered(card, name.c_str(), Vec2(-320 + (i - 1) * 160.f, 10), {140, 140});
    auto* img = star->AddComponent<ui::Image>();
    img->SetSprite(SpriteNamed("Icon Star"));
    auto* b = star->AddComponent<ui::Button>();
    b->SetTargetGraphic(img);
    // i is captured by value, because the loop is long over when a star is pressed.
    b->OnClick().AddListener([i] { StoreReview::Rate(i); });
  }
  AddButton(card, "Not Now", "review_not_now", "Button Grey", Vec2(0, -240), {560, 140}, [] { StoreReview::NotNow(); });
}

void ServiceViews::Sync() {
  const Mediation::Showing* ad = Mediation::Current();
  const bool consent = Mediation::IsConsentFlowShowing();
  const StoreReview::Prompt* prompt = StoreReview::CurrentPrompt();
  // Nothing is built until a service first has something to show. Once the canvas exists this no
  // longer returns early, since dialogs that have ended must still be switched off.
  if (!root_ && !ad && !consent && !prompt) return;
  if (!Canvas()) return;
  ad_->SetActive(ad != nullptr);
  consent_->SetActive(consent);
  review_->SetActive(prompt != nullptr);
  if (!ad) return;
  // Rounded up, so 4.2 seconds reads 5 and the last fraction of a second still reads 1.
  const int seconds = static_cast<int>(std::ceil(ad->Countdown()));
  if (!ad->closable) SetText(adCountdown_.Get(), WithNumber(ad->rewarded ? "ad_reward_in" : "ad_closes_in", seconds));
  else SetText(adCountdown_.Get(), TextUtils::Loc("ad_can_close"));
  // The warning about closing early applies only to a rewarded advertisement whose reward is still
  // to come.
  SetText(adHint_.Get(), ad->rewarded && !ad->rewardGranted ? TextUtils::Loc("ad_early_close_hint") : "");
  adReward_->SetActive(ad->rewardGranted);
  // A rewarded advertisement has its close button from the start, any other only once it is
  // closable.
  adClose_->SetActive(ad->closable || ad->rewarded);
}

void ServiceViews::OnAfterRoutines(float) { Sync(); }

// The factors multiply what the scene brought along, so a text of 40 becomes 50 and a shake gain
// of 1 becomes 0.2. A second pass over the same objects would compound them, to 0.04 for that
// gain. The choices are read once for each load.
void ServiceViews::OnSceneLoaded(engine::Scene& scene) {
  const bool reduced = PlayerOptions::ReducedMotion();
  const bool large = PlayerOptions::LargeText();
  if (!reduced && !large) return;
  scene.Walk([&](const GameObject& g) {
    if (reduced)
      for (engine::ImpulseListener* l : g.GetComponents<engine::ImpulseListener>())
        l->gain *= PlayerOptions::kReducedShake;
    if (large)
      for (ui::Text* t : g.GetComponents<ui::Text>()) t->SetFontSize(t->FontSize() * PlayerOptions::kLargeTextScale);
    if (reduced)
      if (UIGame* game = g.GetComponent<UIGame>())
        if (TweenAlpha* flash = game->damageMarker.Get()) flash->valueIn *= PlayerOptions::kReducedFlash;
    return true;
  });
}

// Can be called again with another value: the two switches are set each time, but the system is
// added only once.
void InstallServiceViews(engine::Runtime& rt, bool personCloses) {
  Mediation::autoClose = !personCloses;
  StoreReview::autoDismiss = !personCloses;
  if (!rt.GetSystem<ServiceViews>()) rt.AddSystem(std::make_unique<ServiceViews>());
}

}  // namespace patroller

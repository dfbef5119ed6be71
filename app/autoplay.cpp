#include "app/autoplay.h"

#include <cstring>
#include <limits>

#include "battle/camera_manager.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "battle/weapon_data.h"
#include "engine/core/time.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/services/mediation.h"
#include "engine/services/store_review.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "ui/ui_page.h"
#include "ui/service_views.h"
#include "ui/ui_game.h"
#include "world/bullet.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_target.h"

namespace patroller::app {

using engine::Vec2;
using engine::Vec3;

namespace {
struct Target {
  const engine::GameObject* object = nullptr;
  Vec3 position{0};
  bool vehicle = false;
  bool found = false;
};

bool OnScreen(engine::Camera& cam, const Vec3& world, Vec2& screen) {
  Vec3 v = cam.WorldToViewportPoint(world);
  if (v.z <= 0 || v.x < 0.02f || v.x > 0.98f || v.y < 0.2f || v.y > 0.95f) return false;
  Vec3 s = cam.ViewportToScreenPoint(v);
  screen = {s.x, s.y};
  return true;
}

// Incoming missiles first (those the hand notices), then the nearest soldier or vehicle of
// the target area.
Target Choose(GameManager& gm, engine::Camera& cam, BotHand& hand) {
  Target best;
  Vec2 screen;
  // Launchers put their missiles at the scene's top level: look there, not at every object.
  // Every missile in view is asked about, so that each keeps the notice it was given.
  Target missile;
  for (auto& root : engine::Runtime::Get().ActiveScene().roots()) {
    auto* m = root->GetComponent<EnemyBulletMissle>();
    if (!m || !root->IsActiveInHierarchy()) continue;
    Vec3 p = m->transform().position();
    if (!OnScreen(cam, p, screen) || hand.IgnoresMissile(root.get(), engine::Time::frameCount)) continue;
    if (!missile.found) missile = {root.get(), p, true, true};
    if (hand.skill().missileIgnoreChance <= 0) break;
  }
  if (missile.found) return missile;
  engine::Transform* area = gm.targetArea.Get();
  if (!area) return best;
  Vec3 from = gm.Patroller() ? gm.Patroller()->transform().position() : Vec3(0);
  float bestDist = std::numeric_limits<float>::max();
  for (int i = 0; i < area->childCount(); ++i) {
    engine::GameObject& g = area->GetChild(i)->gameObject();
    if (!g.IsActiveInHierarchy()) continue;
    Vec3 p = g.transform().position();
    bool vehicle = false;
    if (Enemy* e = g.GetComponentInChildren<Enemy>()) {
      if (e->IsDead()) continue;
      if (e->head) p = e->head->position();
    } else if (EnemyTarget* t = g.GetComponentInChildren<EnemyTarget>()) {
      if (t->HP() <= 0) continue;
      vehicle = true;
      p += Vec3(0, 1, 0);
    } else {
      continue;
    }
    if (!OnScreen(cam, p, screen)) continue;
    float d = glm::length(p - from);
    if (d < bestDist) {
      bestDist = d;
      best = {&g, p, vehicle, true};
    }
  }
  return best;
}

// The slot whose bullets hit hardest for vehicles, the one that fires fastest for soldiers.
int BestSlot(GameManager& gm, bool vehicle) {
  int best = -1;
  float bestScore = -1;
  for (size_t i = 0; i < gm.weapons.size(); ++i) {
    WeaponData* w = gm.weapons[i].data;
    if (!w) continue;
    Bullet* b = w->bulletPrefab.Get<Bullet>();
    if (!b) b = engine::Resources::Load(w->bulletPrefab.name()).Get<Bullet>();
    float dmg = b ? static_cast<float>(b->damage) * static_cast<float>(std::max(1, w->bulletPerShot)) : 1.f;
    float rate = w->fireInterval > 0 ? 1.f / w->fireInterval : 10.f;
    float score = vehicle ? dmg * rate : rate + (b ? b->killRadius : 0.f);
    if (score > bestScore) {
      bestScore = score;
      best = static_cast<int>(i);
    }
  }
  return best;
}
}  // namespace

void AutoplayBot::OnEndOfFrame() {
  // An advertisement or a dialog of the outside services covers the game: answer it first.
  if (engine::services::Mediation::Current() || engine::services::StoreReview::CurrentPrompt() ||
      engine::services::Mediation::IsConsentFlowShowing()) {
    if (pressed_) input_->Release();
    pressed_ = false;
    DriveMenus();
    return;
  }
  GameManager* gm = GameManager::instance.Get();
  if (!gm) {
    DriveMenus();
    return;
  }
  if (stage_.Get() != gm) {  // a new stage has started
    stage_ = gm;
    result_ = "running";
    pressed_ = false;
    releaseFrames_ = 0;
  }
  UIGame* ui = UIGame::instance.Get();
  if (result_ == "running" && (gm->IsWon() || (ui && ui->FailCount() > 0))) {
    result_ = gm->IsWon() ? "won" : "lost";
    finishedAt_ = engine::Time::realtimeSinceStartup;
    ++stagesDone_;
    if (gm->IsWon()) ++stagesWon_;
  }
  if (result_ != "running") {
    if (pressed_) input_->Release();
    pressed_ = false;
    DriveMenus();
    return;
  }
  // A page over the battle (the weapon trial) wants its button first.
  if (ui && ui->tryWeaponPage && ui->tryWeaponPage->gameObject().IsActiveInHierarchy()) {
    DriveMenus();
    return;
  }
  Aim();
}

void AutoplayBot::DriveMenus() {
  if (stagesDone_ >= stagesWanted_) return;  // the run is over: leave the last result on screen
  if (menuCooldown_ > 0) {
    --menuCooldown_;
    return;
  }
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Get();
  if (!ui) return;
  // What a player presses, most urgent first; a button counts once its page has faded in.
  static const char* const kButtons[] = {
      ServiceViews::kAdClosePath,         ServiceViews::kReviewNotNowPath,
      ServiceViews::kConsentAcceptPath,   "Try Weapon Page/Skip",
      "Success Page/Store Page/Continue", "Piece Page/Continue",
      "Failed Page/Panel/Restart",        "Select Item Page/Continue",
      "Select Item Page/Items/Card",      "Menu Page/Play",
  };
  // A rewarded advertisement closed before its countdown ends pays nothing: wait for it.
  const engine::services::Mediation::Showing* ad = engine::services::Mediation::Current();
  // While a service's screen covers the game only its own buttons count.
  const bool covered =
      ad || engine::services::StoreReview::CurrentPrompt() || engine::services::Mediation::IsConsentFlowShowing();
  int index = 0;
  for (const char* wanted : kButtons) {
    if (covered && index++ >= 3) break;
    if (ad && !ad->closable && std::strcmp(wanted, ServiceViews::kAdClosePath) == 0) continue;
    for (const engine::ui::UiNode& n : ui->Nodes()) {
      if (!n.rect || n.alpha < 0.95f || !n.interactable) continue;
      const std::string path = engine::ui::UiPath(*n.object);
      if (path.size() < std::strlen(wanted) ||
          path.compare(path.size() - std::strlen(wanted), std::string::npos, wanted) != 0)
        continue;
      engine::ui::Rect r = n.rect->ScreenRect();
      Vec2 c = r.Center();
      input_->Click({c.x, static_cast<float>(engine::Screen::height) - c.y});
      menuCooldown_ = 30;
      return;
    }
  }
}

void AutoplayBot::Aim() {
  GameManager& gm = *GameManager::instance.Get();
  engine::Camera* cam = CameraManager::instance ? CameraManager::instance->main.Get() : engine::Camera::main();
  if (!cam) return;
  Target t = Choose(gm, *cam, hand_);
  const float dt = engine::Time::unscaledDeltaTime;
  hand_.Track(t.object, dt);
  if (!t.found) {
    if (pressed_) input_->Release();
    pressed_ = false;
    return;
  }
  Vec2 screen{0};
  OnScreen(*cam, t.position, screen);
  input_->SetPointer(screen + hand_.AimError(static_cast<float>(engine::Screen::height)));

  int slot = BestSlot(gm, t.vehicle);
  if (hand_.CanSwitch(slot >= 0 && slot != gm.CurWeaponIndex(), dt)) {
    const engine::Key keys[] = {engine::Key::Alpha1, engine::Key::Alpha2, engine::Key::Alpha3};
    input_->TapKey(keys[slot]);
    pressed_ = false;  // the switch stops fire; press again after it
    releaseFrames_ = 1;
    return;
  }
  // An emptied clip stops fire until the pointer is pressed again.
  if (pressed_ && !gm.IsFiring()) {
    input_->Release();
    pressed_ = false;
    releaseFrames_ = 1;
    return;
  }
  if (releaseFrames_ > 0) {
    --releaseFrames_;
    return;
  }
  // A late hand lets go when its target changes and fires again once it has reacted.
  if (!hand_.CanFire()) {
    if (pressed_) input_->Release();
    pressed_ = false;
    return;
  }
  if (!pressed_) {
    auto& rw = gm.runtimeWeapons;
    size_t i = static_cast<size_t>(gm.CurWeaponIndex());
    if (i < rw.size() && rw[i] && rw[i]->reloadTimer > 0) return;  // wait out the reload
    input_->Press();
    pressed_ = true;
    ++shots;
  }
}

std::string AutoplayBot::Result() const { return result_; }

bool AutoplayBot::Finished() const {
  // Give bullet time and the result a moment to play out.
  return stagesDone_ >= stagesWanted_ && result_ != "running" && engine::Time::realtimeSinceStartup - finishedAt_ > 1.0;
}
}  // namespace patroller::app

#include "app/autoplay.h"

#include <cstring>
#include <limits>
#include <unordered_map>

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

// What a target is (a soldier or a vehicle) is set by its template: the first search of
// its whole subtree is kept, and searched again only once that part is gone or inactive.
struct TargetKind {
  engine::Ref<Enemy> enemy;
  engine::Ref<EnemyTarget> vehicle;
};
bool StillUnder(const engine::Component* c, const engine::GameObject& g) {
  return c && c->gameObject().IsActiveInHierarchy() && c->transform().IsChildOf(g.transform());
}
const TargetKind& KindOf(const engine::GameObject& g) {
  static std::unordered_map<uint64_t, TargetKind> kinds;
  TargetKind& k = kinds[g.InstanceId()];
  if (StillUnder(k.enemy.Get(), g) || StillUnder(k.vehicle.Get(), g)) return k;
  k.enemy = g.GetComponentInChildren<Enemy>();
  k.vehicle = k.enemy ? nullptr : g.GetComponentInChildren<EnemyTarget>();
  return k;
}

// Whether a scene root is a missile is set by its template too: each root is asked once
// (the scene's roots are mostly scenery and bullets, asked every frame otherwise).
EnemyBulletMissle* MissileAt(const engine::GameObject& root) {
  static const engine::Scene* scene = nullptr;
  static std::unordered_map<uint64_t, engine::Ref<EnemyBulletMissle>> known;
  if (scene != root.scene()) {
    scene = root.scene();
    known.clear();
  }
  auto [it, added] = known.try_emplace(root.InstanceId());
  if (added) it->second = root.GetComponent<EnemyBulletMissle>();
  return it->second.Get();
}

// Incoming missiles first (those the hand notices), then the nearest soldier or vehicle of
// the target area.
Target Choose(GameManager& gm, engine::Camera& cam, BotHand& hand) {
  Target best;
  Vec2 screen;
  // Launchers put their missiles at the scene's top level: look there, not at every object.
  // Every missile in view is asked about, so that each keeps the notice it was given.
  Target missile;
  if (EnemyBulletMissle::EnabledCount() > 0)
    for (auto& root : engine::Runtime::Get().ActiveScene().roots()) {
      auto* m = MissileAt(*root);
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
    // Positions only for live targets: a pose moved this frame makes each one a walk up
    // the object's parents.
    Vec3 p(0);
    bool vehicle = false;
    const TargetKind& kind = KindOf(g);
    if (Enemy* e = kind.enemy.Get()) {
      if (e->IsDead()) continue;
      p = e->head ? e->head->position() : g.transform().position();
    } else if (EnemyTarget* t = kind.vehicle.Get()) {
      if (t->HP() <= 0) continue;
      vehicle = true;
      p = g.transform().position() + Vec3(0, 1, 0);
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
    failsSeen_ = 0;
    menus_.OnNewStage();
  }
  UIGame* ui = UIGame::instance.Get();
  if (result_ == "running" && gm->IsWon()) CountResult(true);
  // A loss is answered with the revive once a stage; it counts when the stage is given up.
  const int fails = ui ? ui->FailCount() : 0;
  if (result_ == "running" && !menus_.Reviving() && fails > failsSeen_) {
    failsSeen_ = fails;
    if (!menus_.StartRevive()) CountResult(false);
  }
  if (result_ == "running" && menus_.Reviving()) {
    bool gaveUp = false;
    if (!menus_.Revived(!gm->IsGameOver(), gaveUp)) {
      if (gaveUp) CountResult(false);
      if (pressed_) input_->Release();
      pressed_ = false;
      DriveMenus();
      return;
    }
    failsSeen_ = fails;  // what failed behind the advertisement belongs to the loss revived
    return;
  }
  if (result_ != "running") {
    if (pressed_) input_->Release();
    pressed_ = false;
    DriveMenus();
    return;
  }
  // A page over the battle (the weapon trial, the pause after the window lost focus) wants
  // its button first.
  if (ui && ((ui->tryWeaponPage && ui->tryWeaponPage->gameObject().IsActiveInHierarchy()) || ui->IsGamePaused())) {
    if (pressed_) input_->Release();
    pressed_ = false;
    DriveMenus();
    return;
  }
  Aim();
}

void AutoplayBot::CountResult(bool won) {
  result_ = won ? "won" : "lost";
  finishedAt_ = engine::Time::realtimeSinceStartup;
  ++stagesDone_;
  if (won) ++stagesWon_;
}

void AutoplayBot::DriveMenus() {
  if (stagesDone_ >= stagesWanted_) return;  // the run is over: leave the last result on screen
  menus_.Drive();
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
    if (!MenuPlayer::ReachesBattle(input_->pointer())) return;  // a page still lies over the battle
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

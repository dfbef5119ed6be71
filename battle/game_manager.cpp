/*
 * Runs one battle from scene start to win or loss. Awake settles the level list, Start counts the
 * targets and subscribes to hit points and shields, and each Update fires, runs the timers down
 * and moves the gunship. Fire spends ammunition and Fire_Internal makes the buffed bullets, while
 * SetIsFiring starts and stops the muzzle effects and the looped sound. Kill counts feed
 * CheckLevelPassed and spent hit points feed Lose; both set isGameOver, so only one of them ends a
 * round. ApplyWeapons has to fill runtimeWeapons before a slot can fire.
 */
#include "battle/game_manager.h"

#include <cmath>

#include "ads/local_ad_manager.h"
#include "audio/audio_data.h"
#include "audio/audio_center.h"
#include "audio/audio_unit.h"
#include "battle/camera_manager.h"
#include "battle/data_manager.h"
#include "battle/haptic_center.h"
#include "battle/patroller.h"
#include "battle/time_manager.h"
#include "battle/weapon_data.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/rig/impulse_source.h"
#include "engine/rx/subject.h"
#include "fx/fx_weapon_firing.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "ui/player_options.h"
#include "ui/ui_game.h"
#include "ui/ui_weapon_info.h"
#include "world/bullet.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"

namespace patroller {

using engine::Vec3;

namespace {
// Null while no game page exists, so callers test the result.
UIGame* Screen() { return UIGame::instance.Get(); }
// Sixty float frames of 1/60 s leave a residue of about 3e-7 s: count that as run down.
constexpr float kTimerEpsilon = 1e-5f;
}  // namespace

// ---- Start-up and scene start ----------------------------------------------------------

std::vector<std::string> GameManager::PlayTemplates() {
  // HasInstance only looks, whereas Instance would create the data object as a side effect.
  if (!DataManager::HasInstance()) return {};
  std::vector<std::string> names{"SYS Audio Center"};
  for (const WeaponData* w : PlayerManager::CurrentWeapons())
    if (w)
      for (const engine::Prefab* p : {&w->bulletPrefab, &w->firingPrefab})
        if (!p->name().empty()) names.push_back(p->name());
  return names;
}

void GameManager::LoadPlayTemplates() {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  if (content) content->LoadTemplatesReachedFrom(PlayTemplates());
}

void GameManager::ChooseLevelList() {
  LevelManager::Init();
  // The level list is chosen once per run; a negative remote value means "not known yet".
  if (PlayerManager::isLoadBonusBoss) return;
  int b = DataManager::GlobalData()->debugMode ? PlayerManager::bonusboss()
                                               : LocalAdManager::Instance().LoadRemoteConfig().bonusboss;
  // Returns before the flag is set, so the next call tries again. In debug mode a negative profile
  // value goes on to the A list instead.
  if (b < 0 && !DataManager::GlobalData()->debugMode) return;
  // Init brings back the list the profile was saved in; any other value than 1 or 2 is
  // the designer's list, so the switch to it is explicit.
  if (b == 2) LevelManager::SwitchToCTest();
  else if (b == 1) LevelManager::SwitchToBTest();
  else LevelManager::SwitchToATest();
  PlayerManager::isLoadBonusBoss = true;
}

void GameManager::Awake() {
  instance = this;
  BaseAd& ad = LocalAdManager::Instance();
  // Must precede ChooseLevelList, which reads the remote configuration from the same service.
  ad.Initialize();
  engine::Time::targetFrameRate = 60;
  ChooseLevelList();
  int reported = ad.LoadRemoteConfig().bonusboss;
  // The remote value is reported even when debug mode took the list from the profile.
  if (reported >= 0) ad.ABTestBonusbossAnalysis(reported);
}

void GameManager::Start() {
  if (audioBGM) AudioCenter::Instance()->Play(audioBGM);
  SetHasSound(PlayerManager::hasSound());
  SetHasHaptic(PlayerManager::hasHaptic());
  if (PlayerManager::enabledGreenScreen()) SetEnableGreenScreen(true);

  int soldiers = 0, vehicles = 0;
  if (engine::Transform* area = targetArea.Get()) {
    for (int i = 0; i < area->childCount(); ++i) {
      // Children are sorted by object name, not by component: a name containing "Enemy" counts as
      // a soldier and anything else as a vehicle. Renaming or adding a child therefore changes
      // what a win requires.
      if (area->GetChild(i)->gameObject().name.find("Enemy") != std::string::npos) ++soldiers;
      else ++vehicles;
    }
  }
  SetEnemyCount(soldiers);
  SetVehicleCount(vehicles);

  // Only the starting height is set here; UpdatePatrollerPos then eases it towards hoverHeight.
  if (patroller::Patroller* p = Patroller()) curHoverPos.y = p->startHeight;
  if (UIGame* ui = Screen()) {
    int maxHp = PlayerManager::maxHP();
    // The casts keep the fraction, so 30 of 40 gives 0.75 and not 0, and a maximum of 0 shows an
    // empty bar instead of dividing by zero.
    ui->SetCurrentHPBarValue(maxHp != 0 ? static_cast<float>(PlayerManager::currentHP()) / static_cast<float>(maxHp)
                                        : 0.f);
  }

  // The callback captures this, so AddTo has to tie the subscription to the game object's life.
  PlayerManager::currentHPSubject()
      .Subscribe([this](const int& hp) {
        if (hp > 0) {
          if (UIGame* ui = Screen()) {
            int maxHp = PlayerManager::maxHP();
            ui->SetCurrentHPBarValue(maxHp != 0 ? static_cast<float>(hp) / static_cast<float>(maxHp) : 0.f);
          }
        } else {
          Lose(hp);
        }
      })
      .AddTo(gameObject());
  PlayerManager::reduceHPSubject()
      .Subscribe([](const int&) { AudioCenter::Instance()->Play(std::string("UI Damage Marker")); })
      .AddTo(gameObject());
  PlayerManager::currentShieldCountSubject()
      .Subscribe([](const int& count) {
        if (UIGame* ui = Screen()) ui->SetShieldCountText(std::to_string(count));
      })
      .AddTo(gameObject());
}

void GameManager::OnDestroy() {
  if (engine::Runtime::Get().IsShuttingDown()) {  // the sounds' definitions are gone already
    if (instance.Get() == this) instance = nullptr;
    return;
  }
  // The sound service outlives the scene: a loop left running would sound in every later one.
  if (AudioUnit* u = auFiringLoop.Get()) u->Stop();
  auFiringLoop = nullptr;
  if (FXWeaponFiring* f = firingFX_L.Get()) f->Destroy();
  if (FXWeaponFiring* f = firingFX_R.Get()) f->Destroy();
  firingFX_L = firingFX_R = nullptr;
  // Nor may a pause: a scene left from the pause menu would leave the next one frozen.
  if (isGamePaused) SetIsGamePaused(false);
  // Cleared only if it still points here, since another manager may have claimed it in its own
  // Awake.
  if (instance.Get() == this) instance = nullptr;
}

// ---- Frame -----------------------------------------------------------------------------

void GameManager::Update() {
  // Firing comes before the countdown, so a press with the timer run down fires in the same frame.
  // An interval of 0.1 s at 60 frames per second loses its first 1/60 s in the firing frame,
  // reaches about 0 after six frames, and the next shot falls on the seventh.
  if (isFiring && fireIntervalTimer <= kTimerEpsilon) {
    Fire();
    if (WeaponData* w = CurrentWeapon()) fireIntervalTimer = w->fireInterval;
  }
  const float dt = engine::Time::deltaTime;
  if (fireIntervalTimer > kTimerEpsilon) fireIntervalTimer -= dt;

  UIGame* ui = Screen();
  // Every slot counts down, not just the selected one, so a weapon put away while reloading still
  // finishes.
  for (size_t i = 0; i < runtimeWeapons.size(); ++i) {
    auto& rw = runtimeWeapons[i];
    if (!rw || rw->reloadTimer <= 0) continue;
    rw->reloadTimer -= dt;
    UIWeaponInfo* panel = ui ? ui->WeaponPanel(i) : nullptr;
    WeaponData* w = i < weapons.size() ? weapons[i].data : nullptr;
    // With no reserve the clip stays empty while the timer runs out; SetIsFiring then refuses the
    // slot because ammoCur is 0.
    if (rw->ammoRest <= 0) {
      if (panel) panel->SetIsAmmoOut(true);
      continue;
    }
    // This is the share still to wait: 0.5 s left of 2 s gives 0.25.
    if (panel && w && w->reloadTime != 0) panel->SetReloadPercent(rw->reloadTimer / w->reloadTime);
    if (rw->reloadTimer <= kTimerEpsilon) {
      // Exactly 0 is needed, because Fire refuses any slot whose timer is above 0, even by a
      // rounding residue.
      rw->reloadTimer = 0;
      int clip = w ? w->ammoPerClip : 0;
      rw->ammoCur = clip;
      rw->ammoRest -= clip;
      if (panel) {
        panel->SetAmmoCur(rw->ammoCur);
        panel->SetAmmoRest(rw->ammoRest);
      }
    }
  }

  UpdatePatrollerPos();
  // Advanced after the move, so the first frame places the gunship at the starting angle.
  curHoverRadian += hoverSpeed * dt;
}

void GameManager::UpdatePatrollerPos() {
  patroller::Patroller* p = Patroller();
  if (!p) return;
  // Angle 0 lies on the z axis: with a radius of 65 the gunship starts at x 0, z 65 and a quarter
  // turn later is at x 65, z 0.
  float x = std::sin(curHoverRadian) * hoverRadius;
  float z = std::cos(curHoverRadian) * hoverRadius;
  if (engine::Application::isPlaying) {
    // The clamp stops a long frame from overshooting. With a speed of 2, a frame of 0.1 s closes a
    // fifth of the remaining gap, and one of 0.5 s or more lands on hoverHeight.
    float t = std::clamp(p->heightLerpSpeed * engine::Time::deltaTime, 0.f, 1.f);
    curHoverPos.y = curHoverPos.y + (hoverHeight - curHoverPos.y) * t;
  } else {
    curHoverPos.y = hoverHeight;
  }
  curHoverPos.x = x;
  curHoverPos.z = z;
  engine::Transform& t = p->transform();
  t.SetPosition(curHoverPos);
  // Has to follow SetPosition, since the direction to the centre depends on the new position.
  t.LookAt(Vec3(0, aimHeight, 0), engine::math::Up());
}

// ---- Firing ----------------------------------------------------------------------------

WeaponData* GameManager::CurrentWeapon() const {
  if (curWeaponIndex < 0 || curWeaponIndex >= static_cast<int>(weapons.size())) return nullptr;
  return weapons[static_cast<size_t>(curWeaponIndex)].data;
}

// Null for an index out of range or a slot without a weapon. The pointer leads into
// runtimeWeapons, so it must not be kept across ApplyWeapons, which refills that vector.
GameManager::RuntimeWeaponInfo* GameManager::CurrentRuntime() {
  if (curWeaponIndex < 0 || curWeaponIndex >= static_cast<int>(runtimeWeapons.size())) return nullptr;
  auto& rw = runtimeWeapons[static_cast<size_t>(curWeaponIndex)];
  return rw ? &*rw : nullptr;
}

void GameManager::Fire() {
  // Comes before the checks, so even an attempt with an empty or reloading slot alerts the
  // enemies.
  SetIsEnemyAlerted(true);
  WeaponData* w = CurrentWeapon();
  RuntimeWeaponInfo* rw = CurrentRuntime();
  if (!w || !rw) return;  // an empty slot fires nothing
  if (rw->reloadTimer > 0) return;
  patroller::Patroller* p = Patroller();
  if (!p) return;
  if (w->audioFire) AudioCenter::Instance()->Play(w->audioFire);

  const Vec3 right = p->transform().right();
  // A weapon set to 0 bullets per shot still fires one.
  const int count = std::max(1, w->bulletPerShot);
  // One ray for the whole shot: the pointer, the camera and what the ray may hit stay put
  // while its bullets are made (they do not enter the physics world before the next step).
  const Vec3 aim = AimPoint();
  for (int i = 0; i < count; ++i) {
    // Takes precedence over leftRightAlt and doubles the bullets: 3 per shot make 6, three from
    // each side. The aim shifts one unit towards each muzzle's side, so before scatter the two
    // streams head for points two units apart.
    if (w->doubleShooter) {
      Vec3 dl = Fire_Internal(p->muzzleL.Get(), -right, aim);
      Vec3 dr = Fire_Internal(p->muzzleR.Get(), right, aim);
      if (FXWeaponFiring* fl = firingFX_L.Get()) fl->aimDir = dl;
      if (FXWeaponFiring* fr = firingFX_R.Get()) fr->aimDir = dr;
    } else if (w->leftRightAlt) {
      Vec3 d = leftRightAlt == 1 ? Fire_Internal(p->muzzleL.Get(), -right, aim)
                                 : Fire_Internal(p->muzzleR.Get(), right, aim);
      // A single effect is kept in firingFX_L whichever side fires; SetIsFiring fills firingFX_R
      // only for a double shooter.
      if (FXWeaponFiring* fl = firingFX_L.Get()) fl->aimDir = d;
    } else {
      Vec3 d = Fire_Internal(p->muzzle.Get(), Vec3(0), aim);
      if (FXWeaponFiring* fl = firingFX_L.Get()) fl->aimDir = d;
    }
  }
  // Flipped once per shot, outside the loop, so all bullets of one shot leave from the same side.
  if (!w->doubleShooter && w->leftRightAlt) leftRightAlt = -leftRightAlt;

  // A shot costs one round however many bullets it made.
  rw->ammoCur -= 1;
  ++shotCount;
  UIGame* ui = Screen();
  UIWeaponInfo* panel = ui ? ui->WeaponPanel(static_cast<size_t>(curWeaponIndex)) : nullptr;
  if (panel) panel->SetAmmoCur(rw->ammoCur);
  if (rw->ammoCur <= 0) {
    rw->reloadTimer = w->reloadTime;
    // A reload time of 0 (a full shoot-speed buff) would never run down: refill at once.
    if (rw->reloadTimer <= 0) {
      rw->reloadTimer = 0;
      rw->ammoCur = w->ammoPerClip;
      rw->ammoRest -= w->ammoPerClip;
      if (panel) {
        panel->SetAmmoCur(rw->ammoCur);
        panel->SetAmmoRest(rw->ammoRest);
      }
    }
    // Ends the effects and the loop along with the clip. Even after an instant refill, firing
    // resumes only when SetIsFiring(true) is called again.
    SetIsFiring(false);
  }
}

Vec3 GameManager::AimPoint() const {
  engine::Camera* cam = CameraManager::instance ? CameraManager::instance->main.Get() : engine::Camera::main();
  if (!cam) return Vec3(0);
  engine::Ray ray = cam->ScreenPointToRay(AimScreenPoint());
  engine::RaycastHit hit;
  uint32_t mask = DataManager::GlobalData()->playerAimLayerMask.value;
  if (engine::Physics::Raycast(ray.origin, ray.direction, hit, engine::Physics::kInfinity, mask)) return hit.point;
  return Vec3(0);
}

Vec3 GameManager::Fire_Internal(engine::Transform* muzzle, const Vec3& targetOffset) {
  return Fire_Internal(muzzle, targetOffset, AimPoint());
}

Vec3 GameManager::Fire_Internal(engine::Transform* muzzle, const Vec3& targetOffset, const Vec3& aim) {
  patroller::Patroller* p = Patroller();
  WeaponData* w = CurrentWeapon();
  // The zero vector tells the caller there was no direction, and no bullet was made.
  if (!p || !w) return Vec3(0);
  engine::Transform* centre = p->muzzle.Get();
  // A missing side muzzle falls back to the centre one, and a missing centre one to the gunship
  // itself.
  if (!muzzle) muzzle = centre;
  if (!muzzle) muzzle = &p->transform();

  engine::GameObject* obj = engine::Instantiate(w->bulletPrefab);
  Bullet* bullet = obj ? obj->GetComponent<Bullet>() : nullptr;
  if (bullet) {
    auto buffs = PlayerManager::CurrentBuffs();
    // The buffs change this new bullet and not the template, so they do not pile up from shot to
    // shot.
    bullet->damage = BuffData::BuffedDamage(bullet->damage, buffs);
    bullet->breakRadius = BuffData::BuffedBreakRadius(bullet->breakRadius, buffs);
    if (engine::Material* m = BuffData::BuffedMaterial(buffs))
      if (auto* mr = obj->GetComponent<engine::MeshRenderer>()) mr->sharedMaterial = m;
  }
  const Vec3 from = muzzle->position();
  if (obj) obj->transform().SetPosition(from);

  // Scatter is a random point in a sphere of radius maxOffset around the target, not around the
  // muzzle, so the same offset spreads the angle less at long range.
  Vec3 target = aim + targetOffset + w->maxOffset * engine::Random::InsideUnitSphere();
  Vec3 dir = engine::math::Normalized(target - from);
  // playerAimDir is measured from the centre muzzle. For side muzzles it is worked out from the
  // bare aim point, without their sideways shift or scatter.
  if (muzzle == centre) playerAimDir = dir;
  else if (centre) playerAimDir = engine::math::Normalized(aim - centre->position());
  // A zero direction defines no rotation, so the bullet then keeps the one it was made with.
  if (obj && dir != Vec3(0)) obj->transform().SetRotation(engine::math::LookRotation(dir));
  return dir;
}

engine::Vec2 GameManager::AimScreenPoint() const {
  if (hasAimPoint_) return aimScreenPoint_;
  return {engine::Screen::width * 0.5f, engine::Screen::height * 0.5f};
}

void GameManager::SetIsFiring(bool v) {
  isFiring = v;
  WeaponData* w = CurrentWeapon();
  RuntimeWeaponInfo* rw = CurrentRuntime();
  bool stopping = !v;
  // An empty or missing slot turns a press into a stop, so pressing while the clip reloads takes
  // the stopping path, end sound included.
  if (!rw || rw->ammoCur <= 0) {
    isFiring = false;
    stopping = true;
  }
  if (!stopping) {
    // A second press without a release must not leave the first effects and loop behind.
    if (FXWeaponFiring* f = firingFX_L.Get()) f->Destroy();
    if (FXWeaponFiring* f = firingFX_R.Get()) f->Destroy();
    if (AudioUnit* u = auFiringLoop.Get()) u->Stop();
    firingFX_L = firingFX_R = nullptr;
    auFiringLoop = nullptr;
    patroller::Patroller* p = Patroller();
    if (w && p && w->firingPrefab) {
      // The effect follows its muzzle on its own, trailing it softly.
      auto attach = [&](engine::Transform* at) -> FXWeaponFiring* {
        if (!at) at = &p->transform();
        engine::GameObject* g = engine::Instantiate(w->firingPrefab, at->position(), at->rotation());
        FXWeaponFiring* fx = g ? g->GetComponent<FXWeaponFiring>() : nullptr;
        if (fx) fx->muzzle = at;
        return fx;
      };
      firingFX_L = attach(w->doubleShooter ? p->muzzleL.Get() : p->muzzle.Get());
      if (w->doubleShooter) firingFX_R = attach(p->muzzleR.Get());
    }
    if (w && w->audioFireStart) AudioCenter::Instance()->Play(w->audioFireStart);
    if (w && w->audioFireLoop) auFiringLoop = AudioCenter::Instance()->Play(w->audioFireLoop);
    return;
  }
  if (FXWeaponFiring* f = firingFX_L.Get()) f->Destroy();
  if (FXWeaponFiring* f = firingFX_R.Get()) f->Destroy();
  firingFX_L = nullptr;
  firingFX_R = nullptr;
  if (AudioUnit* u = auFiringLoop.Get()) u->Stop();
  auFiringLoop = nullptr;
  if (w && w->audioFireEnd) AudioCenter::Instance()->Play(w->audioFireEnd);
}

// Clearing the timer lets the new weapon fire without waiting out the old one's interval. The
// index is not checked here; CurrentWeapon and CurrentRuntime return null for one out of range.
void GameManager::SetCurWeaponIndex(int i) {
  curWeaponIndex = i;
  fireIntervalTimer = 0;
}

void GameManager::ApplyWeapons() {
  // Slots without a weapon keep nullopt, which makes Fire and SetIsFiring refuse them.
  runtimeWeapons.assign(weapons.size(), std::nullopt);
  UIGame* ui = Screen();
  for (size_t i = 0; i < weapons.size(); ++i) {
    WeaponData* w = weapons[i].data;
    if (!w) continue;
    RuntimeWeaponInfo rw;
    rw.ammoCur = w->ammoPerClip;
    // Clip and reserve together make the largest 32-bit int without overflowing: a clip of 30
    // leaves 2147483617.
    rw.ammoRest = 2147483647 - w->ammoPerClip;
    rw.reloadTimer = 0;
    runtimeWeapons[i] = rw;
    if (UIWeaponInfo* panel = ui ? ui->WeaponPanel(i) : nullptr) {
      panel->SetAmmoCur(rw.ammoCur);
      panel->SetAmmoRest(rw.ammoRest);
    }
  }
}

// ---- Alert, counts, win and loss -------------------------------------------------------

void GameManager::SetIsEnemyAlerted(bool v) {
  // Only a change reaches the enemies, so repeated shots cost no walk through the target area, and
  // a child added after the alert is not told by later shots.
  if (v == isEnemyAlerted) return;
  isEnemyAlerted = v;
  engine::Transform* area = targetArea.Get();
  if (!area) return;
  for (int i = 0; i < area->childCount(); ++i) {
    engine::GameObject& child = area->GetChild(i)->gameObject();
    if (Enemy* e = child.GetComponent<Enemy>()) e->SetIsAlerted(v);
    if (EnemyMachineGunner* g = child.GetComponent<EnemyMachineGunner>()) g->SetIsAlerted(true);
  }
}

void GameManager::SetEnemyKillCount(int v) {
  enemyKillCount = v;
  // The page gets the new count before the check, which may go on to announce the win.
  if (UIGame* ui = Screen()) ui->SetEnemyKillCount(v);
  CheckLevelPassed();
}
void GameManager::SetVehicleDestroyCount(int v) {
  vehicleDestroyCount = v;
  if (UIGame* ui = Screen()) ui->SetVehicleDestroyCount(v);
  CheckLevelPassed();
}
void GameManager::SetEnemyCount(int v) {
  enemyCount = v;
  // A new total resets the number shown, while enemyKillCount itself keeps its value.
  if (UIGame* ui = Screen()) ui->SetEnemyKillCount(0);
}
void GameManager::SetVehicleCount(int v) {
  vehicleCount = v;
  if (UIGame* ui = Screen()) ui->SetVehicleDestroyCount(0);
}

void GameManager::CheckLevelPassed() {
  // Both counts must have reached their totals. Kills beyond a total (a soldier outside
  // the target area) still win, and the win happens once. A lost battle is not won by a
  // wreck that burns out behind the failure page; a revive wins it at once.
  if (won_ || isGameOver || enemyKillCount < enemyCount || vehicleDestroyCount < vehicleCount) return;
  won_ = true;
  endHP_ = PlayerManager::currentHP();
  SetIsEnemyAlerted(false);
  isFiring = false;
  isGameOver = true;
  if (UIGame* ui = Screen()) ui->OnSuccess();
  if (TimeManager* tm = TimeManager::instance.Get()) tm->StartBulletTime();
}

void GameManager::Lose(int hp) {
  // Shots still land while the result page (or its revive advertisement) shows: the battle
  // ends once.
  if (isGameOver) return;
  // Takes the value that arrived instead of reading currentHP later, when a refill may have
  // replaced it.
  endHP_ = hp;
  SetIsEnemyAlerted(false);
  isFiring = false;
  isGameOver = true;
  UIGame* ui = Screen();
  if (ui) ui->OnFail();
  // Set after OnFail so that the bar ends at 0 whatever that call showed. The page is looked up
  // again in case it went away meanwhile.
  if ((ui = Screen())) ui->SetCurrentHPBarValue(0);
}

void GameManager::SetIsGameOver(bool v) {
  if (v) {
    SetIsEnemyAlerted(false);
    isFiring = false;
  }
  isGameOver = v;
  // Runs after isGameOver is cleared, because CheckLevelPassed returns at once while it is set.
  if (!v) CheckLevelPassed();
}

void GameManager::SetIsGamePaused(bool v) {
  isGamePaused = v;
  engine::Time::timeScale = v ? 0.f : 1.f;
}

// The sideways distance covered in one second, seen from the starting point. For small angles it
// nearly equals the arc: 65 × sin(0.08) is about 5.19 against 5.2.
float GameManager::HoverLinearSpeed() const { return hoverRadius * std::sin(hoverSpeed); }

bool GameManager::DebugMode() const { return DataManager::GlobalData()->debugMode && engine::Application::isEditor; }

patroller::Patroller* GameManager::Patroller() {
  // Looked up on first use and kept; while none is found, each call searches again.
  if (!patroller_) patroller_ = GetComponentInChildren<patroller::Patroller>(true);
  return patroller_.Get();
}

// ---- Hits on the gunship ---------------------------------------------------------------

void GameManager::OnPatrollerCollision(engine::GameObject& other) {
  const int bulletEnemy = engine::Layers::NameToLayer("Bullet Enemy");
  // A negative index means the layer is not defined, in which case nothing counts as a hit.
  if (bulletEnemy < 0 || other.layer() != bulletEnemy) return;
  // Missiles explode on contact, with no hit chance rolled and no shield or hit points taken here.
  if (auto* missile = other.GetComponent<EnemyBulletMissle>()) {
    missile->Explode();
    return;
  }
  auto* bullet = other.GetComponent<EnemyBullet>();
  if (!bullet) return;
  // A hitChance of 0.3 lets about 70 of 100 bullets pass.
  if (engine::Random::Value() > bullet->hitChance) return;  // a miss flies on
  if (PlayerManager::currentHP() > 0) {
    // One shield absorbs a whole hit whatever its damage. Without one, the new hit points reach
    // the subscription made in Start, which calls Lose at 0 or below.
    if (PlayerManager::currentShieldCount() > 0)
      PlayerManager::SetCurrentShieldCount(PlayerManager::currentShieldCount() - 1);
    else PlayerManager::SetCurrentHP(PlayerManager::currentHP() - bullet->damage);
  }
  if (UIGame* ui = Screen()) ui->DamageMarkerForceIn();
  if (auto* imp = other.GetComponent<engine::ImpulseSource>()) imp->GenerateImpulse();
  bullet->Destroy();
}

void GameManager::OnPatrollerTrigger() {
  if (patroller::Patroller* p = Patroller(); p && p->audioBulletFlyby)
    AudioCenter::Instance()->Play(p->audioBulletFlyby);
}

// ---- Switches --------------------------------------------------------------------------

void GameManager::SetEnableGreenScreen(bool v) {
  enableGreenScreen = v;
  engine::GameObject* base = engine::GameObject::Find("PF Base Scene");
  if (!base) return;
  // Only the renderer is switched, so the ground object itself stays in the scene.
  if (engine::Transform* ground = base->transform().Find("Ground"))
    if (auto* r = ground->gameObject().GetComponent<engine::MeshRenderer>()) r->SetEnabled(!v);
  engine::Camera* cam = CameraManager::instance ? CameraManager::instance->main.Get() : engine::Camera::main();
  if (cam) cam->backgroundColor = engine::Color(0, 1, 0, 1);
}

void GameManager::SetHasSound(bool has) {
  AudioCenter* ac = AudioCenter::Instance();
  // On means the player's own volumes (full unless the settings page lowered them).
  ac->SetMusicVolume(has ? PlayerOptions::MusicVolume() : 0.f);
  ac->SetSfxVolume(has ? PlayerOptions::EffectsVolume() : 0.f);
}

void GameManager::SetHasHaptic(bool has) {
  if (HapticCenter* h = HapticCenter::Instance()) h->SetEnabled(has);
}

}  // namespace patroller

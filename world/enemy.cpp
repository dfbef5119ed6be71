/*
 * Runs a soldier from idling to death. Start draws his random timings; once he is alerted,
 * LateUpdate turns him to the gunship and alternates pauses and bursts on one timer, casting a
 * sight ray only when a pause runs out. Shoot aims ahead of the gunship and hands the direction to
 * the weapon. SetIsDead stops all this and sets off the effects, tip, sounds and kill count.
 */
#include "world/enemy.h"

#include "audio/audio_center.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/anim/animator.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "fx/fx_ragdoll.h"
#include "fx/fx_utils.h"
#include "tween/text_utils.h"
#include "tween/vector_utils.h"
#include "world/combat_ui.h"
#include "world/enemy_bullet.h"
#include "world/enemy_weapon.h"

namespace patroller {

namespace {
engine::Transform* Gunship() {
  GameManager* gm = GameManager::instance.Get();
  patroller::Patroller* p = gm ? gm->Patroller() : nullptr;
  return p ? &p->transform() : nullptr;
}
}  // namespace

void Enemy::Start() {
  if (engine::Animator* a = animator.Get()) {
    a->SetFloat("Offset", engine::Random::Value());
    a->SetFloat("SpeedMultiplier", VectorUtils::Random(animationSpeedMultiplier));
    a->SetInteger("IdleIndex", static_cast<int>(idleAction));
  }
  onAttackReactionTime_ = VectorUtils::Random(onAttackReactionTimeRange);
  shootTimer_ = VectorUtils::Random(shootInterval);
}

void Enemy::LateUpdate() {
  if (isDead_ || !isAlerted_) return;
  const float dt = engine::Time::deltaTime;
  onAttackReactionTimer_ += dt;
  if (onAttackReactionTimer_ > onAttackReactionTime_ && !attackStanceSet_) {
    // Once: the stance does not change afterwards, and the lookup is paid per soldier per frame.
    if (engine::Animator* a = animator.Get()) a->SetInteger("OnAttackIndex", static_cast<int>(onAttackAction));
    attackStanceSet_ = true;
  }

  EnemyWeapon* gun = weapon.Get();
  if (!gun || !canShoot) return;
  engine::Transform* gunship = Gunship();
  if (!gunship) return;  // no battle to aim at (a preview, a test scene)
  const engine::Vec3 target = gunship->position();

  engine::Quat body = engine::math::LookRotation(target - transform().position());
  // Keeping only w and y and normalising leaves the pure turn about the vertical axis, so the
  // soldier stays upright however high the gunship is.
  transform().SetRotation(glm::normalize(engine::Quat(body.w, 0, body.y, 0)));
  engine::Quat aim = engine::math::LookRotation(target - gun->transform().position());
  engine::Quat cur = gun->transform().rotation();
  gun->transform().SetRotation(glm::normalize(engine::Quat(aim.w, aim.x, cur.y, cur.z)));

  // One timer serves both phases: the rest of the burst while shooting, otherwise the rest of the
  // pause.
  shootTimer_ -= dt;
  if (isShooting_) {
    if (shootTimer_ < 0) {
      shootTimer_ = VectorUtils::Random(shootInterval);
      isShooting_ = false;
    }
    // The frame that ends a burst may still fire its last shot.
    fireTimer_ += dt;
    if (fireTimer_ > fireInterval) {
      // Reset to zero, not reduced by the interval, so a frame fires at most one shot and spacing
      // rounds up to whole frames: with 0.02 s frames and an interval of 0.05 s, shots come every
      // 0.06 s.
      fireTimer_ = 0;
      Shoot();
    }
  } else if (shootTimer_ < 0) {
    // Drawn even when the sight check fails; the soldier then waits one burst length, not a full
    // pause, before he looks again.
    shootTimer_ = VectorUtils::Random(shootTime);
    if (HasSightOfPatroller()) isShooting_ = true;
  }
}

void Enemy::Shoot() {
  EnemyWeapon* gun = weapon.Get();
  engine::Transform* gunship = Gunship();
  if (!gun || !gunship) return;
  const engine::Vec3 p = gunship->position();
  const engine::Vec3 m = gun->muzzle ? gun->muzzle->position() : gun->transform().position();
  const EnemyBullet* bullet = gun->bulletPrefab.Get<EnemyBullet>();
  const float v = bullet ? bullet->speed : 0;
  // Flight time to the present position times the hover speed: 200 m at 100 m/s is 2 s, so at 10
  // m/s the aim point moves 20 m against the gunship's right axis. A missing or zero bullet speed
  // gives no lead. The instance needs no check here, since Gunship() found the gunship through it.
  const float lead = v > 0 ? GameManager::instance->HoverLinearSpeed() * glm::length(p - m) / v : 0;
  gun->Fire(p - lead * gunship->right() - m);
}

bool Enemy::HasSightOfPatroller() const {
  if (!engine::Application::isPlaying) return false;
  engine::Transform* gunship = Gunship();
  if (!gunship) return false;
  const engine::Vec3 from = head ? head->position() : transform().position();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(from, engine::math::Normalized(gunship->position() - from), hit, kSightDistance,
                                raycastMask.value))
    return false;
  engine::Collider* c = hit.collider.Get();
  // The ray reports the nearest collider in the mask, so anything in the mask standing in front of
  // the gunship blocks the view.
  return c && c->gameObject().layer() == engine::LayerMask::NameToLayer("Patroller");
}

void Enemy::SetIsDead(bool v) {
  // A soldier caught by several blasts is counted, and shown as killed, only once.
  if (v == isDead_) return;
  isDead_ = v;
  if (EnemyWeapon* gun = weapon.Get()) gun->SetIsDead(true);
  if (engine::Outline* o = outline.Get()) o->SetEnabled(!isDead_);
  if (FXRagdoll* r = fxRagdoll.Get()) r->SetEnableRagdoll(isDead_);
  if (!isDead_) return;

  if (engine::Renderer* body = renderer.Get()) body->sharedMaterial = matDead;
  const engine::Vec3 headPos = head ? head->position() : transform().position();
  const engine::Prefab* blood = nullptr;
  // Without global data the default blood is used; None leaves the pointer null and spawns
  // nothing.
  switch (DataManager::GlobalData() ? DataManager::GlobalData()->bloodType : GlobalData::BloodType::Default) {
    case GlobalData::BloodType::Default: blood = &bloodFxPrefab; break;
    case GlobalData::BloodType::Green: blood = &bloodGreenFxPrefab; break;
    case GlobalData::BloodType::None: break;
  }
  if (blood && *blood) engine::Instantiate(*blood, headPos, engine::Quat(1, 0, 0, 0));
  combat_ui::PostTip(TextUtils::Loc("enemy_killed"));
  combat_ui::ShowHitMarker(headPos);
  if (GameManager* gm = GameManager::instance.Get()) gm->SetEnemyKillCount(gm->EnemyKillCount() + 1);
  if (AudioCenter* audio = AudioCenter::Instance()) {
    audio->Play("UI Kill Marker");
    if (audioDie) audio->Play(transform().position(), audioDie, 1);
  }
}

// A call while time is left on the timer only adds to it, 2 s and 3 s making 5 s, and starts no
// second fire.
void Enemy::Burn(float time) {
  if (burnTimer_ <= 0 && burnFxPrefab) {
    engine::GameObject* fire = engine::Instantiate(burnFxPrefab, transform().position(), transform().rotation());
    fire->transform().SetParent(&transform(), true);
    burnFX_ = fire->GetComponent<FXUtils>();
    if (auto* ps = fire->GetComponentInChildren<engine::ParticleSystem>()) {
      ps->shape.shapeType = engine::ParticleShapeType::MeshSurface;
      // The flames come from the surface of the body's mesh; the cast gives null if the renderer
      // is of another type.
      ps->shape.meshRenderer = dynamic_cast<engine::MeshRenderer*>(renderer.Get());
    }
  }
  burnTimer_ += time;
}

}  // namespace patroller

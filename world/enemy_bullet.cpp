/*
 * Flies enemy projectiles and ends them. A plain bullet gets its velocity once in Start and then
 * just ages, while a missile draws a random aim point beside the gunship in Start and steers after
 * it in Update. Explode deals the damage and calls Destroy; a missile that leaves the battlefield
 * or is shot down goes to Destroy directly. Both classes share destroyed_, which stops a second
 * ending while the engine still holds the object.
 */
#include "world/enemy_bullet.h"

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/impulse_source.h"
#include "fx/fx_utils.h"
#include "progression/player_manager.h"
#include "world/bullet.h"
#include "world/enemy_target.h"

namespace patroller {

void EnemyBullet::Start() {
  rb_ = GetComponent<engine::Rigidbody>();
  if (rb_) rb_->SetVelocity(transform().forward() * speed);
}

void EnemyBullet::Update() {
  lifeTimer_ += engine::Time::deltaTime;
  if (lifeTimer_ > lifeTime || Bullet::IsOutsideBattlefield(transform().position())) {
    Destroy();
    return;
  }
  if (engine::Rigidbody* body = rb_.Get()) {
    // It flies straight: turned once, it is only turned again when its velocity changes
    // (a turn moves the body, which the physics then pushes into the step).
    engine::Vec3 v = body->velocity();
    if (v != facing_ && glm::length(v) > 1e-5f) {
      transform().SetRotation(engine::math::LookRotation(v));
      facing_ = v;
    }
  }
}

void EnemyBullet::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  engine::Destroy(&gameObject());
}

void EnemyBulletMissle::Start() {
  rb_ = GetComponent<engine::Rigidbody>();
  curDir_ = transform().forward();
  GameManager* gm = GameManager::instance.Get();
  if (patroller::Patroller* p = gm ? gm->Patroller() : nullptr) patroller_ = &p->transform();
  aimOffset_ = {aimOffsetMax * engine::Random::Range(-1.f, 1.f), aimOffsetMax * engine::Random::Range(-1.f, 1.f)};
  // x runs along the gunship's right, so subtracting moves the aim point left: aimOffsetMax 2 and
  // aimForward 3 put x between -5 and -1.
  aimOffset_.x -= aimForward;
  curSpeed_ = startSpeed;
}

void EnemyBulletMissle::Update() {
  if (destroyed_) return;
  const float dt = engine::Time::deltaTime;
  if (curSpeed_ < speed) curSpeed_ += acc * dt;
  const engine::Vec3 pos = transform().position();
  engine::Vec3 targetDir = curDir_;  // with no gunship to chase, fly on
  if (engine::Transform* p = patroller_.Get()) {
    aimPos_ = p->position() + p->right() * aimOffset_.x + p->up() * aimOffset_.y;
    const engine::Vec3 d = aimPos_ - pos;
    const float dist = glm::length(d);
    // Explode does not end this Update: the steering below still runs once more on an object
    // already marked for removal.
    if (dist < explodeDis) Explode();
    targetDir = dist <= 0.00001f ? engine::Vec3(0) : d / dist;
  }
  const float s = engine::math::Clamp01(dirLerp * dt);
  // The blend is not normalised again, so a turning missile also slows: a right-angle turn at s
  // 0.5 leaves length 0.71, thus 71% of curSpeed_.
  curDir_ += (targetDir - curDir_) * s;
  if (engine::Rigidbody* body = rb_.Get()) body->SetVelocity(curDir_ * curSpeed_);
  if (glm::length(curDir_) > 1e-5f) transform().SetRotation(engine::math::LookRotation(curDir_));
  if (!destroyed_ && Bullet::IsOutsideBattlefield(pos)) Destroy();
}

void EnemyBulletMissle::Explode() {
  if (destroyed_) return;
  const engine::Vec3 pos = transform().position();
  if (explosionPrefab) engine::Instantiate(explosionPrefab, pos, engine::Quat(1, 0, 0, 0));
  Destroy();
  if (auto* impulse = GetComponent<engine::ImpulseSource>()) impulse->GenerateImpulse();
  PlayerManager::SetCurrentHP(PlayerManager::currentHP() - damage);
  if (audioExplosion)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(pos, audioExplosion, 1);
}

void EnemyBulletMissle::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (FXUtils* jet = jetFx.Get()) {
    // Detached first, or the jet would be removed along with its parent below.
    jet->transform().SetParent(nullptr, true);
    jet->SetIsPlaying(false);
    jet->Destroy();
  }
  jetFx = nullptr;
  if (auto* target = GetComponent<EnemyTarget>()) {
    // A missile that explodes does not pass through EnemyTarget::Destroy, so its bar has to be
    // hidden here.
    target->uiHealthBar().IsShowed = false;
    combat_ui::Sync(target->uiHealthBar());
  }
  engine::Destroy(&gameObject());
}

}  // namespace patroller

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
  rb = GetComponent<engine::Rigidbody>();
  if (rb) rb->SetVelocity(transform().forward() * speed);
}

void EnemyBullet::Update() {
  lifeTimer += engine::Time::deltaTime;
  if (lifeTimer > lifeTime || Bullet::IsOutsideBattlefield(transform().position())) {
    Destroy();
    return;
  }
  if (engine::Rigidbody* body = rb.Get()) {
    engine::Vec3 v = body->velocity();
    if (glm::length(v) > 1e-5f) transform().SetRotation(engine::math::LookRotation(v));
  }
}

void EnemyBullet::Destroy() {
  if (destroyed) return;
  destroyed = true;
  engine::Destroy(&gameObject());
}

void EnemyBulletMissle::Start() {
  rb = GetComponent<engine::Rigidbody>();
  curDir = transform().forward();
  GameManager* gm = GameManager::instance.Get();
  if (patroller::Patroller* p = gm ? gm->Patroller() : nullptr) patroller = &p->transform();
  aimOffset = {aimOffsetMax * engine::Random::Range(-1.f, 1.f), aimOffsetMax * engine::Random::Range(-1.f, 1.f)};
  aimOffset.x -= aimForward;
  curSpeed = startSpeed;
}

void EnemyBulletMissle::Update() {
  if (destroyed) return;
  const float dt = engine::Time::deltaTime;
  if (curSpeed < speed) curSpeed += acc * dt;
  const engine::Vec3 pos = transform().position();
  engine::Vec3 targetDir = curDir;  // with no gunship to chase, fly on
  if (engine::Transform* p = patroller.Get()) {
    aimPos = p->position() + p->right() * aimOffset.x + p->up() * aimOffset.y;
    const engine::Vec3 d = aimPos - pos;
    const float dist = glm::length(d);
    if (dist < explodeDis) Explode();
    targetDir = dist <= 0.00001f ? engine::Vec3(0) : d / dist;
  }
  const float s = engine::math::Clamp01(dirLerp * dt);
  curDir += (targetDir - curDir) * s;
  if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(curDir * curSpeed);
  if (glm::length(curDir) > 1e-5f) transform().SetRotation(engine::math::LookRotation(curDir));
  if (!destroyed && Bullet::IsOutsideBattlefield(pos)) Destroy();
}

void EnemyBulletMissle::Explode() {
  if (destroyed) return;
  const engine::Vec3 pos = transform().position();
  if (explosionPrefab) engine::Instantiate(explosionPrefab, pos, engine::Quat(1, 0, 0, 0));
  Destroy();
  if (auto* impulse = GetComponent<engine::ImpulseSource>()) impulse->GenerateImpulse();
  PlayerManager::SetCurrentHP(PlayerManager::currentHP() - damage);
  if (audioExplosion)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(pos, audioExplosion, 1);
}

void EnemyBulletMissle::Destroy() {
  if (destroyed) return;
  destroyed = true;
  if (FXUtils* jet = jetFx.Get()) {
    jet->transform().SetParent(nullptr, true);
    jet->SetIsPlaying(false);
    jet->Destroy();
  }
  jetFx = nullptr;
  if (auto* target = GetComponent<EnemyTarget>()) {
    target->uiHealthBar().IsShowed = false;
    combat_ui::Sync(target->uiHealthBar());
  }
  engine::Destroy(&gameObject());
}

}  // namespace patroller

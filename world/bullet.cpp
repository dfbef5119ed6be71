#include "world/bullet.h"

#include <vector>

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/rig/impulse_source.h"
#include "fx/fx_utils.h"
#include "world/building.h"
#include "world/enemy.h"
#include "world/enemy_target.h"

namespace patroller {

namespace {

void PlayAt(const engine::Vec3& pos, AudioData* audio) {
  if (!audio) return;
  if (AudioCenter* center = AudioCenter::Instance()) center->Play(pos, audio, 1);
}

// Held as handles: a death or a hit may switch colliders off or remove objects.
std::vector<engine::Ref<engine::Collider>> Overlap(const engine::Vec3& centre, float radius) {
  std::vector<engine::Ref<engine::Collider>> out;
  for (engine::Collider* c : engine::Physics::OverlapSphere(centre, radius)) out.emplace_back(c);
  return out;
}

}  // namespace

bool Bullet::IsOutsideBattlefield(const engine::Vec3& p) {
  return p.y < kFloorY || glm::length(p) > kMaxDistance;
}

void Bullet::Start() {
  if (auto* rb = GetComponent<engine::Rigidbody>()) rb->SetVelocity(transform().forward() * speed);
  if (auto* impulse = GetComponent<engine::ImpulseSource>()) impulse->GenerateImpulse();
  PlayAt(transform().position(), audioFire);
}

void Bullet::Update() {
  if (!destroyed && IsOutsideBattlefield(transform().position())) Remove();
}

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
  if (destroyed || collision.contactCount() == 0) return;
  OnHit(collision.GetContact(0).point);
}

void Bullet::OnHit(const engine::Vec3& hitPos) {
  ProcessDestruction(hitPos);
  Destroy(hitPos);
}

void Bullet::ProcessDestruction(const engine::Vec3& hitPos) {
  const int buildingLayer = engine::LayerMask::NameToLayer("Building");
  if (breakChance > 0) {
    auto pieces = Overlap(hitPos, breakRadius);
    if (!pieces.empty() && pieces.front()) {
      engine::GameObject* parent = pieces.front()->gameObject().parent();
      if (Building* building = parent ? parent->GetComponent<Building>() : nullptr)
        building->Hide(transform().position(), breakRadius);
    }
    GameManager* gm = GameManager::instance.Get();
    engine::Transform* debrisArea = gm ? gm->debrisArea.Get() : nullptr;
    const int debrisLayer = engine::LayerMask::NameToLayer("Debris");
    for (auto& ref : pieces) {
      engine::Collider* piece = ref.Get();
      if (!piece || piece->gameObject().layer() != buildingLayer) continue;
      if (engine::Random::Value() >= breakChance) continue;
      if (engine::Rigidbody* rb = piece->attachedRigidbody()) rb->SetIsKinematic(false);
      piece->gameObject().SetLayer(debrisLayer);
      if (debrisArea) piece->transform().SetParent(debrisArea, true);
    }
  }

  const int enemyLayer = engine::LayerMask::NameToLayer("Enemy");
  const int vehicleLayer = engine::LayerMask::NameToLayer("Enemy Vehicle");
  const int missileLayer = engine::LayerMask::NameToLayer("Missle Enemy");
  auto reached = Overlap(hitPos, killRadius);
  for (auto& ref : reached) {
    engine::Collider* c = ref.Get();
    if (!c || c->gameObject().layer() != enemyLayer) continue;
    if (Enemy* enemy = c->gameObject().GetComponentInParent<Enemy>()) enemy->SetIsDead(true);
  }
  for (auto& ref : reached) {
    engine::Collider* c = ref.Get();
    if (!c) continue;
    int layer = c->gameObject().layer();
    if (layer != vehicleLayer && layer != missileLayer) continue;
    engine::Rigidbody* rb = c->attachedRigidbody();
    if (EnemyTarget* target = rb ? rb->GetComponent<EnemyTarget>() : nullptr)
      target->SetHP(target->HP() - static_cast<float>(damage));
    break;
  }
}

void Bullet::Destroy(const engine::Vec3& hitPos) {
  if (destroyed) return;
  PlayAt(transform().position(), audioHit);
  if (hitPrefab) engine::Instantiate(hitPrefab, hitPos, transform().rotation());
  Remove();
}

void Bullet::Remove() {
  if (destroyed) return;
  if (FXUtils* trail = fx.Get()) {
    trail->transform().SetParent(nullptr, true);
    trail->Destroy();
  }
  fx = nullptr;
  engine::Destroy(&gameObject());
  destroyed = true;
}

void BulletLaser::Start() {
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(transform().position(), transform().forward(), hit)) {
    OnHit(hit.point);
  } else {
    // A ray into the sky would otherwise leave the shot standing at the muzzle for good.
    Remove();
  }
}

void BulletRailgun::Update() {
  transform().Translate(transform().forward() * speed * engine::Time::deltaTime);
  if (destructionTimer > 0) destructionTimer -= engine::Time::deltaTime;
  Bullet::Update();
}

void BulletRailgun::OnCollisionEnter(const engine::Collision& collision) {
  if (destroyed || collision.contactCount() == 0) return;
  const engine::Vec3 point = collision.GetContact(0).point;
  OnHit(point);
  engine::Collider* other = collision.collider.Get();
  if (other && other->gameObject().layer() == engine::LayerMask::NameToLayer("Ground")) Destroy(point);
}

void BulletRailgun::OnHit(const engine::Vec3& hitPos) {
  if (destructionTimer > 0) return;
  destructionTimer = destructionInterval;
  ProcessDestruction(hitPos);
  if (hitMedPrefab) {
    engine::GameObject* proto = hitMedPrefab.prototype();
    engine::Instantiate(hitMedPrefab, hitPos, proto->transform().rotation());
  }
}

}  // namespace patroller

/*
 * Carries a shot from the muzzle to its end and deals its damage. The plain bullet flies on its
 * rigidbody and hits on collision, the laser settles everything with one ray at start, and the
 * railgun slug moves itself and sweeps a sphere along its path. Their hits meet in
 * ProcessDestruction, which first breaks building pieces, then kills soldiers and damages a
 * vehicle or missile. A plain or laser hit then ends the shot through Destroy and Remove, while
 * the slug flies on until it meets the ground or leaves the battlefield. The destroyed_ flag keeps
 * an ended shot from acting again.
 */
#include "world/bullet.h"

#include <algorithm>
#include <vector>

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/layer_mask.h"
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
std::vector<engine::Ref<engine::Collider>> Overlap(const engine::Vec3& centre, float radius,
                                                   uint32_t layers = engine::LayerMask::kAllLayers) {
  std::vector<engine::Ref<engine::Collider>> out;
  for (engine::Collider* c : engine::Physics::OverlapSphere(centre, radius, layers)) out.emplace_back(c);
  return out;
}

}  // namespace

// The distance is taken from the world origin, not from where the shot was fired.
bool Bullet::IsOutsideBattlefield(const engine::Vec3& p) { return p.y < kFloorY || glm::length(p) > kMaxDistance; }

void Bullet::Start() {
  if (auto* rb = GetComponent<engine::Rigidbody>()) rb->SetVelocity(transform().forward() * speed);
  if (auto* impulse = GetComponent<engine::ImpulseSource>()) impulse->GenerateImpulse();
  PlayAt(transform().position(), audioFire);
}

// A shot that leaves the battlefield goes through Remove, so it ends without hit sound or effect.
void Bullet::Update() {
  if (!destroyed_ && IsOutsideBattlefield(transform().position())) Remove();
}

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
  if (destroyed_ || collision.contactCount() == 0) return;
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
      // The hole is made before the loop below, which may move this piece under the debris area,
      // where its parent no longer leads to the building.
      engine::GameObject* parent = pieces.front()->gameObject().parent();
      if (Building* building = parent ? parent->GetComponent<Building>() : nullptr)
        building->Hide(transform().position(), breakRadius);
    }
    GameManager* gm = GameManager::instance.Get();
    engine::Transform* debrisArea = gm ? gm->debrisArea.Get() : nullptr;
    const int debrisLayer = engine::LayerMask::NameToLayer("Debris");
    std::vector<Building*> broken;
    for (auto& ref : pieces) {
      engine::Collider* piece = ref.Get();
      if (!piece || piece->gameObject().layer() != buildingLayer) continue;
      // Each piece rolls for itself: with a breakChance of 0.3, a roll of 0.29 breaks it and 0.3
      // leaves it standing.
      if (engine::Random::Value() >= breakChance) continue;
      // The building is looked up before the piece changes parent, and noted once however many
      // pieces it loses, so its support pass runs once per hit.
      engine::GameObject* holder = piece->gameObject().parent();
      if (Building* b = holder ? holder->GetComponent<Building>() : nullptr)
        if (std::find(broken.begin(), broken.end(), b) == broken.end()) broken.push_back(b);
      // A piece that is no longer kinematic stops counting as held, so LoosenUnsupported won't let
      // others rest on it, even when there is no debris area to move it to.
      if (engine::Rigidbody* rb = piece->attachedRigidbody()) rb->SetIsKinematic(false);
      piece->gameObject().SetLayer(debrisLayer);
      if (debrisArea) piece->transform().SetParent(debrisArea, true);
    }
    // What stood on the broken pieces has nothing under it now.
    for (Building* b : broken) b->LoosenUnsupported(debrisArea, debrisLayer);
  }

  const int enemyLayer = engine::LayerMask::NameToLayer("Enemy");
  const int vehicleLayer = engine::LayerMask::NameToLayer("Enemy Vehicle");
  const int missileLayer = engine::LayerMask::NameToLayer("Missle Enemy");
  // Only these layers are read below: asking for them alone skips the contact tests against
  // the buildings and the ground, and keeps the order of what is found.
  uint32_t hittable = 0;
  // A layer name that isn't defined gives a negative number, which can't be shifted by and is left
  // out of the mask.
  for (int layer : {enemyLayer, vehicleLayer, missileLayer})
    if (layer >= 0) hittable |= 1u << layer;
  auto reached = Overlap(hitPos, killRadius, hittable);
  for (auto& ref : reached) {
    engine::Collider* c = ref.Get();
    if (!c || c->gameObject().layer() != enemyLayer) continue;
    if (Enemy* enemy = c->gameObject().GetComponentInParent<Enemy>()) enemy->SetIsDead(true);
  }
  // One collider on these layers takes the damage and ends the loop. A vehicle with three
  // colliders in reach thus loses damage once, not three times.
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
  if (destroyed_) return;
  PlayAt(transform().position(), audioHit);
  if (hitPrefab) engine::Instantiate(hitPrefab, hitPos, transform().rotation());
  Remove();
}

void Bullet::Remove() {
  if (destroyed_) return;
  // The trail is detached in place and ended by its own Destroy, since as a child it would vanish
  // with the shot.
  if (FXUtils* trail = fx.Get()) {
    trail->transform().SetParent(nullptr, true);
    trail->Destroy();
  }
  fx = nullptr;
  engine::Destroy(&gameObject());
  destroyed_ = true;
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

// The slug's own colliders only supply the sweep radius, the largest sphere scaled by its widest
// axis: radius 0.1 at scale (1, 2, 3) gives 0.3. They are then switched off, leaving the hits to
// Sweep.
void BulletRailgun::Start() {
  Bullet::Start();
  const engine::Vec3 scale = glm::abs(transform().lossyScale());
  for (engine::Collider* c : gameObject().GetComponents<engine::Collider>()) {
    if (auto* sphere = dynamic_cast<engine::SphereCollider*>(c))
      radius_ = std::max(radius_, sphere->radius * std::max({scale.x, scale.y, scale.z}));
    c->SetEnabled(false);
  }
  swept_ = transform().position();
}

void BulletRailgun::Update() {
  const float dt = engine::Time::deltaTime;
  transform().Translate(transform().forward() * speed * dt);
  // Sweep needs the timer as it stood when the frame began, so the countdown comes after it.
  Sweep(dt);
  if (destructionTimer_ > 0) destructionTimer_ -= dt;
  Bullet::Update();
}

void BulletRailgun::Sweep(float dt) {
  const engine::Vec3 from = swept_;
  const engine::Vec3 path = transform().position() - from;
  const float length = glm::length(path);
  swept_ = transform().position();
  // A slug that hasn't moved has no path to cast along, and its zero length would be a divisor
  // below.
  if (destroyed_ || !(length > 0)) return;
  const uint32_t mask = engine::LayerMask::CollisionMask(gameObject().layer());
  const int ground = engine::LayerMask::NameToLayer("Ground");
  // Soldiers' colliders are triggers: the slug passes through them too.
  for (const engine::RaycastHit& hit :
       engine::Physics::SphereCastAll(from, radius_, path, length, mask, engine::QueryTriggerInteraction::Collide)) {
    engine::Collider* c = hit.collider.Get();
    if (!c) continue;  // removed by an earlier pass of this sweep
    // The timer runs down along the path: what lies further on is met later in the frame.
    const float at = dt * hit.distance / length;
    if (destructionTimer_ - at <= 0) {
      // Adding the time already flown cancels out when Update takes off the whole frame. With dt
      // 0.02, interval 0.1 and a pass at 0.01, the timer is set to 0.11 and ends the frame at
      // 0.09.
      destructionTimer_ = destructionInterval + at;
      Pass(hit.point);
    }
    if (destroyed_) return;
    c = hit.collider.Get();  // the pass may have removed it
    if (c && c->gameObject().layer() == ground) {
      // The slug is put back to where it touched the ground, because Destroy plays the hit sound
      // at its position.
      transform().SetPosition(from + path * (hit.distance / length));
      Destroy(hit.point);
      return;
    }
  }
}

// A pass instead of an end: within the interval further hits are ignored, and Destroy isn't
// called, so the slug keeps flying.
void BulletRailgun::OnHit(const engine::Vec3& hitPos) {
  if (destructionTimer_ > 0) return;
  destructionTimer_ = destructionInterval;
  Pass(hitPos);
}

void BulletRailgun::Pass(const engine::Vec3& hitPos) {
  ProcessDestruction(hitPos);
  if (hitMedPrefab) {
    // The effect keeps the prefab's own rotation, where the final hit effect takes the shot's.
    engine::GameObject* proto = hitMedPrefab.prototype();
    engine::Instantiate(hitMedPrefab, hitPos, proto->transform().rotation());
  }
}

}  // namespace patroller

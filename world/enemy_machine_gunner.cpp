#include "world/enemy_machine_gunner.h"

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "tween/vector_utils.h"
#include "world/enemy_bullet.h"

namespace patroller {

namespace {
// Normalised interpolation from the identity, the short way round (q and -q are the same
// turn, but only one of them swings through less than half a circle). Once the swing is
// over the rotation is set as it is: flipping its sign then would feed back, through the
// y and z that the vertical rotator keeps, into a different pose every other frame.
engine::Quat SwingFromIdentity(engine::Quat to, float t) {
  if (t >= 1) return glm::normalize(to);
  if (to.w < 0) to = -to;
  return glm::normalize(glm::lerp(engine::Quat(1, 0, 0, 0), to, t));
}
}  // namespace

void AimRotators(engine::Transform* rotatorH, engine::Transform* rotatorV, const engine::Vec3& target, float t) {
  t = engine::math::Clamp01(t);
  if (rotatorH) {
    engine::Quat q = engine::math::LookRotation(target - rotatorH->position());
    rotatorH->SetRotation(SwingFromIdentity(engine::Quat(q.w, 0, q.y, 0), t));
  }
  if (rotatorV) {
    engine::Quat q = engine::math::LookRotation(target - rotatorV->position());
    engine::Quat cur = rotatorV->rotation();
    // The kept y and z are read in the sign that agrees with the new x and w; the stored
    // sign of a rotation is arbitrary (the swing-in flips it).
    if (cur.w * q.w + cur.x * q.x < 0) cur = -cur;
    rotatorV->SetRotation(SwingFromIdentity(engine::Quat(q.w, q.x, cur.y, cur.z), t));
  }
}

engine::Transform* EnemyMachineGunner::Gunship() const { return patroller_.Get(); }

void EnemyMachineGunner::Start() {
  alertTime_ = VectorUtils::Random(alertReactionTimeRange);
  shootTimer_ = VectorUtils::Random(shootInterval);
  GameManager* gm = GameManager::instance.Get();
  patroller::Patroller* p = gm ? gm->Patroller() : nullptr;
  if (!p) return;
  patroller_ = &p->transform();
}

void EnemyMachineGunner::ComputeLead() {
  leadComputed_ = true;
  GameManager* gm = GameManager::instance.Get();
  const EnemyBullet* bullet = bulletPrefab.Get<EnemyBullet>();
  if (!gm || !patroller_ || !bullet || bullet->speed <= 0) return;
  const engine::Vec3 m = muzzle ? muzzle->position() : transform().position();
  aimForward_ = gm->HoverLinearSpeed() * glm::length(patroller_->position() - m) / bullet->speed;
}

void EnemyMachineGunner::Update() {
  if (!isAlerted_) return;
  engine::Transform* gunship = Gunship();
  if (!gunship) return;
  // Once, but not at scene start: the gunship is only put on its orbit by the battle's
  // first update, and a lead measured from where it was loaded misses by metres.
  if (!leadComputed_) ComputeLead();
  const float dt = engine::Time::deltaTime;
  if (alertTimer_ < alertTime_) {
    alertTimer_ += dt;
    AimRotators(rotatorH.Get(), rotatorV.Get(), gunship->position(), alertTimer_ / alertTime_);
    return;
  }
  AimRotators(rotatorH.Get(), rotatorV.Get(), gunship->position());
  shootTimer_ -= dt;
  if (isShooting_) {
    if (shootTimer_ < 0) {
      shootTimer_ = VectorUtils::Random(shootInterval);
      isShooting_ = false;
    }
    fireTimer_ += dt;
    if (fireTimer_ > fireInterval) {
      fireTimer_ = 0;
      Fire();
    }
  } else if (shootTimer_ < 0) {
    shootTimer_ = VectorUtils::Random(shootTime);
    isShooting_ = true;
  }
}

void EnemyMachineGunner::Fire() {
  engine::Transform* gunship = Gunship();
  if (!gunship) return;
  aimOffset_ = {aimOffsetMax * engine::Random::Range(-1.f, 1.f), aimOffsetMax * engine::Random::Range(-1.f, 1.f)};
  aimOffset_.x -= aimForward_;
  const engine::Vec3 aim = gunship->position() + gunship->right() * aimOffset_.x + gunship->up() * aimOffset_.y;
  engine::Transform* from = muzzle ? muzzle.Get() : &transform();
  const engine::Vec3 dir = engine::math::Normalized(aim - from->position());
  if (bulletPrefab) engine::Instantiate(bulletPrefab, from->position(), engine::math::LookRotation(dir));
  if (muzzleFlarePrefab) {
    engine::GameObject* flash = engine::Instantiate(muzzleFlarePrefab, from);
    flash->transform().SetLocalPosition(engine::Vec3(0));
    flash->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  }
  if (audioFire)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(transform().position(), audioFire, 1);
}

}  // namespace patroller

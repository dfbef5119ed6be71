/*
 * Fire stores the direction, raises a flag and plays the sound at once. LateUpdate later turns
 * that flag into at most one flash and one bullet, placed by the muzzle's pose at that moment.
 */
#include "world/enemy_weapon.h"

#include "audio/audio_center.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace patroller {

void EnemyWeapon::SetIsDead(bool v) {
  isDead_ = v;
  if (!v) return;
  for (auto& r : meshRenderers)
    if (engine::MeshRenderer* mr = r.Get()) mr->sharedMaterial = matDead;
}

void EnemyWeapon::Fire(const engine::Vec3& dir) {
  bulletDir_ = dir;
  shouldFire_ = true;
  if (audioFire)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(transform().position(), audioFire, 1);
}

void EnemyWeapon::LateUpdate() {
  if (!shouldFire_) return;
  shouldFire_ = false;
  engine::Transform* from = muzzle ? muzzle.Get() : &transform();
  // The flash becomes a child of the muzzle and follows it; the bullet below gets no parent.
  if (muzzleFlarePrefab) {
    engine::GameObject* flash = engine::Instantiate(muzzleFlarePrefab, from);
    flash->transform().SetLocalPosition(engine::Vec3(0));
    flash->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
  }
  if (bulletPrefab) engine::Instantiate(bulletPrefab, from->position(), engine::math::LookRotation(bulletDir_));
}

}  // namespace patroller

/*
 * Turns the launcher at the gunship and counts down to the next launch. Fire works through the
 * pods by missleIndex_, one for each call. The timer starts at a full interval and keeps running
 * when the pods are used up; Fire then returns before doing anything.
 */
#include "world/enemy_missle_launcher.h"

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "battle/patroller.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"

namespace patroller {

void EnemyMissleLauncher::Start() { shootTimer_ = shootInterval; }

void EnemyMissleLauncher::Update() {
  GameManager* gm = GameManager::instance.Get();
  if (patroller::Patroller* p = gm ? gm->Patroller() : nullptr)
    AimRotators(rotatorH.Get(), rotatorV.Get(), p->transform().position());
  shootTimer_ -= engine::Time::deltaTime;
  if (shootTimer_ <= 0) {
    // Restarted, not added to, so overshoot is dropped: an interval of 1 s that ends at -0.01 is
    // followed by a full second.
    shootTimer_ = shootInterval;
    Fire();
  }
}

void EnemyMissleLauncher::Fire() {
  if (missleIndex_ >= static_cast<int>(misslePods.size())) return;
  engine::Transform* pod = misslePods[static_cast<size_t>(missleIndex_)].Get();
  const engine::Vec3 pos = pod ? pod->position() : transform().position();
  const engine::Quat rot = pod ? pod->rotation() : transform().rotation();
  if (misslePrefab) {
    // Tuned before its start step reads them: the copy's Start runs in its first frame.
    if (auto* missile = engine::Instantiate<EnemyBulletMissle>(misslePrefab, pos, rot)) {
      missile->speed = missleMaxSpeed;
      missile->acc = missleAcc;
      missile->dirLerp = missleDirLerp;
    }
  }
  // Hidden after its pose has been read, so the loaded missile seems to leave its pod.
  if (pod) pod->gameObject().SetActive(false);
  ++missleIndex_;
  if (audioFire)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(transform().position(), audioFire, 1);
}

}  // namespace patroller

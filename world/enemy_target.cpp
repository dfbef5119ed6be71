/*
 * Turns hit point changes into a health bar, hit feedback and a single destruction. SetHP is the
 * way in for damage and calls Destroy at 0 or below. The destroyed flag stops a repeat, though
 * later losses still lower the points and show a marker.
 */
#include "world/enemy_target.h"

#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "engine/core/game_object.h"
#include "tween/text_utils.h"
#include "world/enemy_bullet.h"

namespace patroller {

void EnemyTarget::Start() {
  // The bar is pinned to this node with hpOffset; the game screen draws it.
  bar_ = TargetHealthBar{};
  combat_ui::AttachBar(bar_, transform(), hpOffset);
  // hp_ is still 0 here, so a positive maxHp counts as a rise and shows no hit; a maxHp of 0
  // destroys the target at once.
  SetHP(maxHp);
}

void EnemyTarget::SetHP(float v) {
  const engine::Vec3 pos = transform().position();
  if (v < hp_) {
    if (audioHit)
      if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(pos, audioHit, 1);
    combat_ui::ShowHitMarker(pos);
    bar_.Width = hpWidth;
    bar_.IsShowed = true;
  }
  hp_ = v;
  bar_.Value = maxHp != 0 ? v / maxHp : 0;
  combat_ui::Sync(bar_);
  if (hp_ <= 0 && !destroyed) Destroy();
}

void EnemyTarget::Destroy() {
  if (destroyed) return;  // an editor-bound call after the hit that destroyed it
  const engine::Vec3 pos = transform().position();
  bar_.IsShowed = false;
  combat_ui::Sync(bar_);
  if (AudioCenter* audio = AudioCenter::Instance()) {
    if (audioExplode) audio->Play(pos, audioExplode, 1);
    audio->Play("UI Kill Marker");
  }
  combat_ui::PostTip(TextUtils::Loc(type + "_destroyed"));
  if (countedAsLevelTarget)
    if (GameManager* gm = GameManager::instance.Get()) gm->SetVehicleDestroyCount(gm->VehicleDestroyCount() + 1);
  destroyed = true;
  if (debrisPrefab) engine::Instantiate(debrisPrefab, pos, transform().rotation());
  // A missile has to end itself, since its own Destroy releases the jet.
  if (auto* missile = GetComponent<EnemyBulletMissle>()) missile->Destroy();
  else engine::Destroy(&gameObject());
  onDestroyed.Invoke();
}

}  // namespace patroller

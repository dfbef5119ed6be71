/*
 * Makes the world's components known to the registry under text names, so that content templates
 * can create them, fill their fields and bind events to their methods. Each component is one
 * chained statement that pairs a name with a pointer to a member. Derived components name their
 * base and list just what they add. Nothing is created or run here; the code only describes types,
 * so it has to run before templates that use these names are loaded.
 */
#include "world/register.h"

#include "engine/anim/animator.h"
#include "audio/audio_data.h"
#include "engine/content/registry.h"
#include "engine/render/effects.h"
#include "engine/render/renderer.h"
#include "fx/fx_ragdoll.h"
#include "fx/fx_utils.h"
#include "world/breakable_light.h"
#include "world/building.h"
#include "world/bullet.h"
#include "world/debris_area.h"
#include "world/enemy.h"
#include "world/enemy_bullet.h"
#include "world/enemy_machine_gunner.h"
#include "world/enemy_missle_launcher.h"
#include "world/enemy_target.h"
#include "world/enemy_weapon.h"
#include "world/snowman.h"
#include "world/snowman_area.h"
#include "world/soldier_pose.h"

namespace patroller {

// The compiler checks the member pointers but not the strings. Renaming a member fails to build
// until it is changed here, while changing a string builds and leaves templates with the old name
// unmatched. A new field stays out of reach of templates until it gets a line here.
void RegisterWorld(engine::Registry& r) {
  r.Component<Bullet>("Bullet")
      .Field("damage", &Bullet::damage, 0, 1000000)
      .Field("speed", &Bullet::speed)
      .Field("breakRadius", &Bullet::breakRadius)
      .Field("breakChance", &Bullet::breakChance)
      .Field("killRadius", &Bullet::killRadius)
      .Field("fx", &Bullet::fx)
      .Field("hitPrefab", &Bullet::hitPrefab)
      .Field("audioFire", &Bullet::audioFire)
      .Field("audioHit", &Bullet::audioHit);
  // Has no settings of its own: a template fills it through the fields of Bullet, such as damage
  // and speed.
  r.Component<BulletLaser>("BulletLaser").Base<Bullet>();
  r.Component<BulletRailgun>("BulletRailgun")
      .Base<Bullet>()
      .Field("destructionInterval", &BulletRailgun::destructionInterval)
      .Field("hitMedPrefab", &BulletRailgun::hitMedPrefab);

  // Templates give these values by name, so reordering the enumerators does not change what a
  // template means. A new enumerator needs an entry here before a template can use it.
  r.Enum<Enemy::IdleAction>("IdleAction", {{"Idle", Enemy::IdleAction::Idle},
                                           {"Idle_Rifle", Enemy::IdleAction::Idle_Rifle},
                                           {"Sitting", Enemy::IdleAction::Sitting}});
  r.Enum<Enemy::AttackAction>("AttackAction", {{"None", Enemy::AttackAction::None},
                                               {"Shoot_Crouch", Enemy::AttackAction::Shoot_Crouch},
                                               {"Shoot_Prone", Enemy::AttackAction::Shoot_Prone},
                                               {"Crouch", Enemy::AttackAction::Crouch}});
  // `idleAction` and `onAttackAction` take the names registered just above. `weapon` refers to a
  // separate component, which has its own fields and is registered further down.
  r.Component<Enemy>("Enemy")
      .Field("animator", &Enemy::animator)
      .Field("fxRagdoll", &Enemy::fxRagdoll)
      .Field("outline", &Enemy::outline)
      .Field("renderer", &Enemy::renderer)
      .Field("matDead", &Enemy::matDead)
      .Field("head", &Enemy::head)
      .Field("weapon", &Enemy::weapon)
      .Field("bloodFxPrefab", &Enemy::bloodFxPrefab)
      .Field("bloodGreenFxPrefab", &Enemy::bloodGreenFxPrefab)
      .Field("burnFxPrefab", &Enemy::burnFxPrefab)
      .Field("audioDie", &Enemy::audioDie)
      .Field("raycastMask", &Enemy::raycastMask)
      .Field("onAttackReactionTimeRange", &Enemy::onAttackReactionTimeRange)
      .Field("animationSpeedMultiplier", &Enemy::animationSpeedMultiplier)
      .Field("idleAction", &Enemy::idleAction)
      .Field("onAttackAction", &Enemy::onAttackAction)
      .Field("canShoot", &Enemy::canShoot)
      .Field("shootTime", &Enemy::shootTime)
      .Field("shootInterval", &Enemy::shootInterval)
      .Field("fireInterval", &Enemy::fireInterval)
      .Method("Burn", &Enemy::Burn);  // for editor-bound events: {"method": "Burn", "argument": 3}

  // `animator` is also a field of Enemy. They are two members of two components, so setting one
  // leaves the other as it was.
  r.Component<SoldierPose>("SoldierPose")
      .Field("animator", &SoldierPose::animator)
      .Field("pelvis", &SoldierPose::pelvis)
      .Field("armL", &SoldierPose::armL)
      .Field("armR", &SoldierPose::armR)
      .Field("legL", &SoldierPose::legL)
      .Field("legR", &SoldierPose::legR)
      .Field("blendTime", &SoldierPose::blendTime)
      .Field("breathAmplitude", &SoldierPose::breathAmplitude)
      .Field("breathRate", &SoldierPose::breathRate);

  // `type` and `targetType` lead to the same member, so a template should give one of them.
  // `Destroy` is registered as a method so that an event can call it by name.
  r.Component<EnemyTarget>("EnemyTarget")
      .Field("maxHp", &EnemyTarget::maxHp)
      .Field("debrisPrefab", &EnemyTarget::debrisPrefab)
      .Field("score", &EnemyTarget::score)
      .Field("type", &EnemyTarget::type)
      // "type" names the component in a template's component list; there the kind goes here.
      .Field("targetType", &EnemyTarget::type)
      .Field("hpOffset", &EnemyTarget::hpOffset)
      .Field("hpWidth", &EnemyTarget::hpWidth)
      .Field("countedAsLevelTarget", &EnemyTarget::countedAsLevelTarget)
      .Field("audioHit", &EnemyTarget::audioHit)
      .Field("audioExplode", &EnemyTarget::audioExplode)
      .Field("onDestroyed", &EnemyTarget::onDestroyed)
      .Method("Destroy", &EnemyTarget::Destroy);

  // The pending shot, its direction and the dead flag are left out, as they are running state and
  // not settings. A template may omit the muzzle, either prefab or the sound: the weapon tests for
  // each of them before use.
  r.Component<EnemyWeapon>("EnemyWeapon")
      .Field("meshRenderers", &EnemyWeapon::meshRenderers)
      .Field("matDead", &EnemyWeapon::matDead)
      .Field("muzzle", &EnemyWeapon::muzzle)
      .Field("muzzleFlarePrefab", &EnemyWeapon::muzzleFlarePrefab)
      .Field("bulletPrefab", &EnemyWeapon::bulletPrefab)
      .Field("audioFire", &EnemyWeapon::audioFire);

  r.Component<EnemyBullet>("EnemyBullet")
      .Field("damage", &EnemyBullet::damage, 0, 1000000)
      .Field("hitChance", &EnemyBullet::hitChance)
      .Field("speed", &EnemyBullet::speed)
      .Field("lifeTime", &EnemyBullet::lifeTime)
      .Method("Destroy", &EnemyBullet::Destroy);
  // Takes damage, hitChance, speed, lifeTime and the Destroy method from EnemyBullet. Here `speed`
  // is the top speed: with a startSpeed of 10, an acc of 20 and a speed of 30, the missile needs
  // one second to reach it. The spelling of the name is part of the key, and templates must match
  // it letter for letter.
  r.Component<EnemyBulletMissle>("EnemyBulletMissle")
      .Base<EnemyBullet>()
      .Field("startSpeed", &EnemyBulletMissle::startSpeed)
      .Field("acc", &EnemyBulletMissle::acc)
      .Field("dirLerp", &EnemyBulletMissle::dirLerp)
      .Field("explodeDis", &EnemyBulletMissle::explodeDis)
      .Field("aimForward", &EnemyBulletMissle::aimForward)
      .Field("aimOffsetMax", &EnemyBulletMissle::aimOffsetMax)
      .Field("jetFx", &EnemyBulletMissle::jetFx)
      .Field("explosionPrefab", &EnemyBulletMissle::explosionPrefab)
      .Field("audioExplosion", &EnemyBulletMissle::audioExplosion)
      .Method("Explode", &EnemyBulletMissle::Explode);

  // `shootInterval` is the pause before a burst, `shootTime` the length of the burst and
  // `fireInterval` the gap between shots within it. The first two are ranges with two ends, as is
  // the reaction time; the gap is a single number.
  r.Component<EnemyMachineGunner>("EnemyMachineGunner")
      .Field("rotatorH", &EnemyMachineGunner::rotatorH)
      .Field("rotatorV", &EnemyMachineGunner::rotatorV)
      .Field("muzzle", &EnemyMachineGunner::muzzle)
      .Field("bulletPrefab", &EnemyMachineGunner::bulletPrefab)
      .Field("muzzleFlarePrefab", &EnemyMachineGunner::muzzleFlarePrefab)
      .Field("alertReactionTimeRange", &EnemyMachineGunner::alertReactionTimeRange)
      .Field("shootTime", &EnemyMachineGunner::shootTime)
      .Field("shootInterval", &EnemyMachineGunner::shootInterval)
      .Field("aimOffsetMax", &EnemyMachineGunner::aimOffsetMax)
      .Field("fireInterval", &EnemyMachineGunner::fireInterval)
      .Field("audioFire", &EnemyMachineGunner::audioFire)
      .Method("Fire", &EnemyMachineGunner::Fire);

  // Unlike the gun nest's, this `shootInterval` is one number. The three missle values are passed
  // on to each missile at launch as its speed, acc and dirLerp, so they are set here and not in
  // the missile's template. The number of pods is also the number of missiles.
  r.Component<EnemyMissleLauncher>("EnemyMissleLauncher")
      .Field("rotatorH", &EnemyMissleLauncher::rotatorH)
      .Field("rotatorV", &EnemyMissleLauncher::rotatorV)
      .Field("misslePods", &EnemyMissleLauncher::misslePods)
      .Field("misslePrefab", &EnemyMissleLauncher::misslePrefab)
      .Field("audioFire", &EnemyMissleLauncher::audioFire)
      .Field("shootInterval", &EnemyMissleLauncher::shootInterval)
      .Field("missleMaxSpeed", &EnemyMissleLauncher::missleMaxSpeed)
      .Field("missleAcc", &EnemyMissleLauncher::missleAcc)
      .Field("missleDirLerp", &EnemyMissleLauncher::missleDirLerp)
      .Method("Fire", &EnemyMissleLauncher::Fire);

  // Scenery.
  r.Component<Building>("Building")
      .Field("hideRadiusMultiplier", &Building::hideRadiusMultiplier)
      .Field("hideRadiusAdder", &Building::hideRadiusAdder);
  r.Component<DebrisArea>("DebrisArea").Field("tick", &DebrisArea::tick).Method("GC", &DebrisArea::GC);
  // No fields to set; the entry is what lets a template attach the component by name.
  r.Component<BreakableLight>("BreakableLight");
  r.Component<Snowman>("Snowman").Field("switchPosTimeRange", &Snowman::switchPosTimeRange);
  // The radius of the area is not a field: it comes from a sphere collider on the same object,
  // which stays disabled in the shipped template.
  r.Component<SnowmanArea>("SnowmanArea")
      .Field("snowmanPrefabs", &SnowmanArea::snowmanPrefabs)
      .Field("batchSpawnCount", &SnowmanArea::batchSpawnCount, 0, 1000)
      .Field("batchSpawnInterval", &SnowmanArea::batchSpawnInterval)
      .Field("spawnTimeRange", &SnowmanArea::spawnTimeRange)
      .Field("snowmanCountRange", &SnowmanArea::snowmanCountRange)
      .Method("SpawnSnowman", &SnowmanArea::SpawnSnowman);
}

}  // namespace patroller

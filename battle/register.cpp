/*
 * Describes the battle's data and components to the engine registry, tying a text name to each
 * listed member so that content can refer to it. One function does this in a single pass and keeps
 * no state of its own: enums first, then the records and assets that use them, then the
 * components. The names are handwritten strings, separate from the C++ identifiers, so renaming a
 * member leaves its registered name as it was. The engine includes bring in types such as Sprite,
 * Material and VirtualCamera, which the battle headers only declare.
 */
#include "battle/register.h"

#include "audio/audio_data.h"
#include "battle/aim_reticle.h"
#include "battle/camera_manager.h"
#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/haptic_center.h"
#include "battle/hit_vignette.h"
#include "battle/patroller.h"
#include "battle/time_manager.h"
#include "engine/content/registry.h"
#include "engine/ui/sprite.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/rig/virtual_camera.h"

namespace patroller {

// Value types go in ahead of what holds them: StageData, then LevelData, then GlobalData. New
// types should follow the same order.
void RegisterBattle(engine::Registry& r) {
  using ST = StageData::StageType;
  // The pairs are listed by hand, so a new enumerator has no name here until its pair is added.
  r.Enum<ST>("StageType", {{"normal", ST::normal}, {"reward", ST::reward}, {"boss", ST::boss}});
  using BT = GlobalData::BloodType;
  r.Enum<BT>("BloodType", {{"Default", BT::Default}, {"Green", BT::Green}, {"None", BT::None}});
  r.Enum<CardColor>("CardColor", {{"Red", CardColor::Red},
                                  {"Blue", CardColor::Blue},
                                  {"Purple", CardColor::Purple},
                                  {"Orange", CardColor::Orange},
                                  {"Green", CardColor::Green}});

  // A stage is a plain record, so its name is an ordinary field; WeaponData below lists none
  // because it uses the name of its asset.
  r.Struct<StageData>("StageData")
      .Field("Type", &StageData::Type)
      .Field("name", &StageData::name)
      .Field("scene", &StageData::scene)
      .Field("pieceCount", &StageData::pieceCount)
      .Field("tryWeapon", &StageData::tryWeapon);
  r.Struct<LevelData>("LevelData").Field("Stages", &LevelData::Stages);

  r.Asset<WeaponData>("WeaponData")
      .Field("WeaponColor", &WeaponData::WeaponColor)
      .Field("unlockPiece", &WeaponData::unlockPiece)
      .Field("price", &WeaponData::price)
      .Field("starLevel", &WeaponData::starLevel)
      .Field("imageSprite", &WeaponData::imageSprite)
      .Field("ammoPerClip", &WeaponData::ammoPerClip)
      .Field("maxOffset", &WeaponData::maxOffset)
      .Field("reloadTime", &WeaponData::reloadTime)
      .Field("fireInterval", &WeaponData::fireInterval)
      .Field("bulletPerShot", &WeaponData::bulletPerShot, 0, 100)
      .Field("doubleShooter", &WeaponData::doubleShooter)
      .Field("leftRightAlt", &WeaponData::leftRightAlt)
      .Field("bulletPrefab", &WeaponData::bulletPrefab)
      .Field("firingPrefab", &WeaponData::firingPrefab)
      .Field("audioFireStart", &WeaponData::audioFireStart)
      .Field("audioFireLoop", &WeaponData::audioFireLoop)
      .Field("audioFireEnd", &WeaponData::audioFireEnd)
      .Field("audioFire", &WeaponData::audioFire);

  r.Asset<BuffData>("BuffData")
      .Field("sprite", &BuffData::sprite)
      .Field("desc", &BuffData::desc)
      .Field("key", &BuffData::key)
      .Field("addDamage", &BuffData::addDamage)
      .Field("bulletMaterial", &BuffData::bulletMaterial)
      .Field("largeBullet", &BuffData::largeBullet)
      .Field("doubleShooter", &BuffData::doubleShooter)
      .Field("addShootSpeed", &BuffData::addShootSpeed);

  // There are no fields to list, but the type is still registered because DataManager's
  // prefabCategory refers to it.
  r.Asset<PrefabCategory>("PrefabCategory");

  // WeaponData::IsCoinWeapon and IsPieceWeapon search coinWeapons and debrisWeapons by name, so
  // moving a weapon between these lists changes their answers.
  r.Asset<GlobalData>("GlobalData")
      .Field("Levels", &GlobalData::Levels)
      .Field("initialWeapons", &GlobalData::initialWeapons)
      .Field("coinWeapons", &GlobalData::coinWeapons)
      .Field("debrisWeapons", &GlobalData::debrisWeapons)
      .Field("buffs", &GlobalData::buffs)
      .Field("debugMode", &GlobalData::debugMode)
      .Field("playerAimLayerMask", &GlobalData::playerAimLayerMask)
      .Field("bloodType", &GlobalData::bloodType);

  r.Component<DataManager>("DataManager")
      .Field("globalData", &DataManager::globalData)
      .Field("prefabCategory", &DataManager::prefabCategory);

  // The battle controller.
  r.Struct<GameManager::WeaponInfo>("WeaponInfo")
      .Field("data", &GameManager::WeaponInfo::data)
      .Field("maxAmmo", &GameManager::WeaponInfo::maxAmmo);
  // ApplyWeapons and Fire are registered by name beside the fields, as StartBulletTime is for
  // TimeManager.
  r.Component<GameManager>("GameManager")
      .Field("levelName", &GameManager::levelName)
      .Field("weapons", &GameManager::weapons)
      .Field("hoverHeight", &GameManager::hoverHeight)
      .Field("hoverRadius", &GameManager::hoverRadius)
      .Field("hoverSpeed", &GameManager::hoverSpeed)
      .Field("aimHeight", &GameManager::aimHeight)
      .Field("targetArea", &GameManager::targetArea)
      .Field("debrisArea", &GameManager::debrisArea)
      .Field("audioBGM", &GameManager::audioBGM)
      .Method("ApplyWeapons", &GameManager::ApplyWeapons)
      .Method("Fire", &GameManager::Fire);
  r.Component<Patroller>("Patroller")
      .Field("vcam", &Patroller::vcam)
      .Field("muzzle", &Patroller::muzzle)
      .Field("muzzleL", &Patroller::muzzleL)
      .Field("muzzleR", &Patroller::muzzleR)
      .Field("startHeight", &Patroller::startHeight)
      .Field("heightLerpSpeed", &Patroller::heightLerpSpeed)
      .Field("audioBulletFlyby", &Patroller::audioBulletFlyby);
  // inBulletTime, bulletTimeTimer and timeScale are left out because they are running state,
  // written by StartBulletTime, Update and SetTimeScale. An interval of 0 ends bullet time at the
  // first Update.
  r.Component<TimeManager>("TimeManager")
      .Field("bulletTimeCurve", &TimeManager::bulletTimeCurve)
      .Field("bulletTimeInterval", &TimeManager::bulletTimeInterval)
      .Field("ppvBulletTime", &TimeManager::ppvBulletTime)
      .Method("StartBulletTime", &TimeManager::StartBulletTime);
  // Registered just before CameraManager, its holder, and under its short name without the
  // enclosing class.
  r.Struct<CameraManager::CameraInfo>("CameraInfo")
      .Field("name", &CameraManager::CameraInfo::name)
      .Field("cam", &CameraManager::CameraInfo::cam);
  r.Component<CameraManager>("CameraManager")
      .Field("main", &CameraManager::main)
      .Field("vcams", &CameraManager::vcams)
      .Field("curVCamName", &CameraManager::curVCamName);
  // There is nothing to tune: the on/off switch is the component's own enabled state, which
  // Trigger checks.
  r.Component<HapticCenter>("HapticCenter");
  r.Component<AimReticle>("AimReticle")
      .Field("distance", &AimReticle::distance)
      .Field("screenSize", &AimReticle::screenSize)
      .Field("segments", &AimReticle::segments);
  // The weight is peak times the square of the remaining fraction of duration, so halfway through
  // the default 0.45 s it is a quarter of peak. A duration of 0 shows no flash.
  r.Component<HitVignette>("HitVignette")
      .Field("volume", &HitVignette::volume)
      .Field("duration", &HitVignette::duration)
      .Field("peak", &HitVignette::peak);
}

}  // namespace patroller

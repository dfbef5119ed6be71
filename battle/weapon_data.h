#pragma once
#include <string>

#include "audio/audio_data.h"
#include "engine/content/asset.h"
#include "engine/content/registry.h"

namespace engine {
namespace ui {
class Sprite;
}
class Material;
}  // namespace engine

namespace patroller {

// Weapon rarity and card colour. Card records alias it as CardItem::CardColor.
enum class CardColor : int { Red = 0, Blue = 1, Purple = 2, Orange = 3, Green = 4 };

// One weapon definition. Its identity and title is `name` (the asset's name, which a
// per-stage copy keeps), compared ordinally.
class WeaponData : public engine::Asset {
 public:
  engine::ui::Sprite* imageSprite = nullptr;
  CardColor WeaponColor = CardColor::Red;
  int unlockPiece = 0;  // pieces that complete a piece weapon
  int price = 0;  // coins, for a coin weapon
  int starLevel = 0;
  int ammoPerClip = 0;  // one unit per shot, whatever bulletPerShot is
  float maxOffset = 0;  // spread radius around the aim point, world units
  float reloadTime = 0;  // seconds
  float fireInterval = 0;  // seconds between shots
  int bulletPerShot = 1;  // per muzzle for a double shooter
  bool doubleShooter = false;
  bool leftRightAlt = false;
  engine::Prefab bulletPrefab;
  engine::Prefab firingPrefab;  // optional
  AudioData* audioFireStart = nullptr;  // optional
  AudioData* audioFireLoop = nullptr;  // optional
  AudioData* audioFireEnd = nullptr;
  AudioData* audioFire = nullptr;

  // The stored level (WeaponManager::GetWeaponLevel); defined with the catalogue.
  int CurrentLevel() const;
  bool IsCoinWeapon() const;
  bool IsPieceWeapon() const;
};

}  // namespace patroller

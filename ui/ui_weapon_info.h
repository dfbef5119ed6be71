#pragma once
// A weapon slot's panel on the game page (the slot's weapon, its selection and the reload)
// and the row of stars that shows a weapon's star level.
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"

namespace engine::ui {
class Image;
class Text;
class Sprite;
}  // namespace engine::ui

namespace patroller {

class TweenColor;
class WeaponData;

class UIWeaponStars : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> stars;  // in display order

  int StarCount() const { return starCount_; }
  // Shows the first n stars and hides the rest.
  void SetStarCount(int n);

 private:
  int starCount_ = 0;
};

class UIWeaponInfo : public engine::Component {
 public:
  engine::Ref<TweenColor> fillAmmoOut;  // tinted while out of ammunition
  engine::Ref<engine::ui::Image> reloadFill;  // fill amount shows the reload
  engine::Ref<engine::ui::Image> backgroundImage;
  engine::Ref<engine::ui::Image> weaponImage;
  engine::Ref<engine::ui::Text> weaponNameText;
  engine::Ref<UIWeaponStars> weaponStars;
  engine::ui::Sprite* selectedBackground = nullptr;
  engine::ui::Sprite* normalBackground = nullptr;

  bool Selected() const { return selected_; }
  void SetSelected(bool b);
  bool IsAmmoOut() const { return isAmmoOut_; }
  void SetIsAmmoOut(bool b);
  // Stored only: the panel draws nothing from them.
  int AmmoCur() const { return ammoCur_; }
  void SetAmmoCur(int v) { ammoCur_ = v; }
  int AmmoRest() const { return ammoRest_; }
  void SetAmmoRest(int v) { ammoRest_ = v; }
  // 1 when a reload starts, down to 0.
  float ReloadPercent() const { return reloadPercent_; }
  void SetReloadPercent(float p);
  // The slot's weapon: a run-time copy with the buffs applied. Null: an empty slot.
  WeaponData* Weapon() const { return weapon_; }
  void SetWeapon(WeaponData* w);

 private:
  bool selected_ = false;
  bool isAmmoOut_ = false;
  int ammoCur_ = 0, ammoRest_ = 0;
  float reloadPercent_ = 0;
  WeaponData* weapon_ = nullptr;
};

}  // namespace patroller

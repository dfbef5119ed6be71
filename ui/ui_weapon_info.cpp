/*
 * Copies a weapon slot's values into its widgets as they are set. The setters store the value
 * first and then update the widget if one is assigned, so the getters stay right on a panel that
 * lacks some parts. SetWeapon also drives the star row.
 */
#include "ui/ui_weapon_info.h"

#include <algorithm>

#include "battle/weapon_data.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"
#include "tween/tween_components.h"

namespace patroller {

void UIWeaponStars::SetStarCount(int n) {
  starCount_ = n;
  for (auto& s : stars)
    if (s) s->SetActive(false);
  // Clamped to the stars that exist: with five, 7 shows five and -1 shows none, while StarCount
  // still returns n as given.
  const int shown = std::min<int>(std::max(n, 0), static_cast<int>(stars.size()));
  for (int i = 0; i < shown; ++i)
    if (auto& s = stars[static_cast<size_t>(i)]) s->SetActive(true);
}

void UIWeaponInfo::SetSelected(bool b) {
  selected_ = b;
  if (backgroundImage) backgroundImage->SetSprite(b ? selectedBackground : normalBackground);
}

void UIWeaponInfo::SetIsAmmoOut(bool b) {
  isAmmoOut_ = b;
  if (fillAmmoOut) fillAmmoOut->SetState(b);
}

void UIWeaponInfo::SetReloadPercent(float p) {
  reloadPercent_ = p;
  if (reloadFill) reloadFill->SetFillAmount(p);
}

void UIWeaponInfo::SetWeapon(WeaponData* w) {
  weapon_ = w;
  if (w) {
    if (weaponImage) {
      weaponImage->SetSprite(w->imageSprite);
      // White again, because an empty slot leaves the picture transparent.
      weaponImage->SetColor(engine::Color(1, 1, 1, 1));
    }
    if (weaponNameText) weaponNameText->SetText(w->name);
    if (weaponStars) weaponStars->SetStarCount(w->starLevel);
  } else {
    if (weaponImage) weaponImage->SetColor(engine::Color(0, 0, 0, 0));
    if (weaponNameText) weaponNameText->SetText("");
    if (weaponStars) weaponStars->SetStarCount(0);
  }
}

}  // namespace patroller

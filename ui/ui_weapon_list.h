#pragma once
// The weapon list that slides in over the game page, the store and the menu: every weapon
// of the catalogue, the selected weapon's details, coin purchases, the advertisement unlock
// of completed piece weapons and the equip mode that puts a weapon into one of the three
// slots. UIWeaponItem is one entry, and also each of the three equipped-slot entries.
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/rx/subject.h"

namespace engine::ui {
class Image;
class Text;
class Sprite;
}  // namespace engine::ui

namespace patroller {

class TweenPosition;
class UIWeaponStars;
class WeaponData;

class UIWeaponItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> bgImage;
  engine::Ref<engine::ui::Image> weaponImage;
  engine::ui::Sprite* lockedBGSprite = nullptr;
  engine::Ref<engine::ui::Image> switchImage;  // may be absent
  engine::Ref<engine::GameObject> ad;
  engine::Ref<engine::GameObject> equipped;  // may be absent
  engine::Ref<engine::GameObject> buy;  // may be absent
  engine::Ref<engine::ui::Text> buyCoinText;
  engine::Ref<UIWeaponStars> stars;
  engine::ui::Sprite* redBackgroundImage = nullptr;
  engine::ui::Sprite* blueBackgroundImage = nullptr;
  engine::ui::Sprite* purpleBackgroundImage = nullptr;
  engine::ui::Sprite* orangeBackgroundImage = nullptr;
  engine::ui::Sprite* greenBackgroundImage = nullptr;
  int index = 0;  // slot of an equipped-slot entry
  bool isLocked = false;  // a piece weapon not owned yet: taps are ignored
  bool showAd = false;  // a completed piece weapon: a tap asks for its advertisement
  engine::Subject<UIWeaponItem*> selectWeaponSubject;  // the entry, on every tap

  UIWeaponItem() = default;
  // A copy from a template starts with its own, empty stream.
  UIWeaponItem(const UIWeaponItem& o);

  bool isEquiped() const { return isEquiped_; }
  void SetIsEquiped(bool b) { isEquiped_ = b; }
  WeaponData* weapon() const { return weapon_; }
  void SetWeapon(WeaponData* w);
  bool waitSwitch() const { return waitSwitch_; }
  void SetWaitSwitch(bool b);

  void UpdateUI();
  void OnSelect();

 private:
  bool isEquiped_ = false;
  bool waitSwitch_ = false;
  WeaponData* weapon_ = nullptr;
};

class UIWeaponList : public engine::Component {
 public:
  engine::Ref<engine::Transform> weaponListContainer;
  engine::Prefab weaponListItemPrefab;  // an entry carrying UIWeaponItem
  std::vector<engine::Ref<UIWeaponItem>> currentWeaponItems;  // the three slots, index = slot
  engine::Ref<engine::GameObject> equipItButonn;
  engine::Ref<engine::GameObject> cancelButonn;
  engine::Ref<engine::ui::Image> weaponImage;
  engine::Ref<engine::ui::Text> weaponNameText, bulletDamageText, fireIntervalText;
  engine::Ref<TweenPosition> rightInfo, leftInfo;
  engine::Ref<UIWeaponStars> selectedWeaponStars;

  WeaponData* selectedWeapon() const { return selectedWeapon_; }
  void SetSelectedWeapon(WeaponData* w);
  // Rebuilds the slots and the entries from the stored state.
  void Reload();
  void OnEquipIt();
  void OnCancel();
  // The close button: the game screen slides the list out.
  void OnClose();

  // The entries in display order (tests and the bot read them).
  std::vector<UIWeaponItem*> Entries() const;

  void OnEnable() override;
  void Start() override;

 private:
  void OnEntry(UIWeaponItem& item);
  void OnSlot(UIWeaponItem& slot);
  UIWeaponItem* Slot(size_t i) const;
  WeaponData* selectedWeapon_ = nullptr;
  bool slotsSubscribed_ = false;
};

}  // namespace patroller

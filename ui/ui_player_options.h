#pragma once
// The settings page's own controls beyond the three switches (music and effects volume,
// language, reduced motion, text size, progress reset), and the label that shows a
// localisation key in the player's language.
#include <string>

#include "engine/core/component.h"
#include "engine/rx/subscription.h"

namespace engine::ui {
class Dropdown;
class Slider;
class Text;
}  // namespace engine::ui

namespace patroller {

class UISwitch;

class UIPlayerOptions final : public engine::Component {
 public:
  engine::Ref<engine::ui::Slider> musicSlider, effectsSlider;
  engine::Ref<engine::ui::Dropdown> languageDropdown;
  engine::Ref<UISwitch> reducedMotionSwitch, largeTextSwitch;
  engine::Ref<engine::GameObject> resetConfirmObject;  // "really reset?" with its two buttons
  engine::Ref<engine::GameObject> developerObject;  // the developer block's frame and labels

  void Start() override;
  // Reads the stored values into the controls (the page calls it when it opens).
  void Refresh();
  void OnSelectLanguage();
  void OnAskResetProgress();
  void OnConfirmResetProgress();  // resets and reloads the start scene
  void OnCancelResetProgress();
  int ResetCount() const { return resets_; }

  // The controller's settings operations, for the page's own controls (a template's
  // bindings reach only its own objects): each runs on the scene's UIGame when one exists.
  void OnShowPrivacy();
  void OnShowSocialMedia(int index);
  void OnSelectBonusboss();
  void OnSelectBloodType();
  void OnSelectLevel();
  void OnUnlockAllWeapon();
  void OnShowQuillDebugger();

 private:
  int resets_ = 0;
};

// A label's text as a localisation key: the key is resolved when the label starts and
// again whenever the language changes.
class UILocalizedText final : public engine::Component {
 public:
  std::string key;
  void Start() override;
  void Update() override;

 private:
  std::string shownLanguage_;
};

}  // namespace patroller

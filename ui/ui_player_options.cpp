/*
 * Connects the settings controls to PlayerOptions in both directions. Start attaches the listeners
 * and calls Refresh, which copies the stored values into the controls; after that a change in a
 * control goes straight to the store. A progress reset takes two steps, ask and confirm, and the
 * link and developer operations are handed to the scene's UIGame. UILocalizedText works separately
 * and compares languages every frame.
 */
#include "ui/ui_player_options.h"

#include "battle/data_manager.h"
#include "battle/global_data.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "tween/text_utils.h"
#include "ui/player_options.h"
#include "ui/ui_button.h"
#include "ui/ui_game.h"

namespace patroller {

namespace {
constexpr const char* kStartScene = "SC Start";
}

void UIPlayerOptions::Start() {
  // The listeners hold a Ref and look the component up at each call, so one that fires after the
  // page is gone does nothing.
  engine::Ref<UIPlayerOptions> self(this);
  if (engine::ui::Slider* s = musicSlider.Get())
    s->OnValueChanged().AddListener([self] {
      if (UIPlayerOptions* o = self.Get()) PlayerOptions::SetMusicVolume(o->musicSlider->Value());
    });
  if (engine::ui::Slider* s = effectsSlider.Get())
    s->OnValueChanged().AddListener([self] {
      if (UIPlayerOptions* o = self.Get()) PlayerOptions::SetEffectsVolume(o->effectsSlider->Value());
    });
  if (engine::ui::Dropdown* d = languageDropdown.Get()) {
    std::vector<std::string> names;
    // Names are added in the order of Languages(), so a dropdown index is also an index into that
    // list; Refresh and OnSelectLanguage rely on this.
    for (const std::string& code : PlayerOptions::Languages()) names.push_back(TextUtils::Loc("language_" + code));
    d->SetOptions(std::move(names));
  }
  if (reducedMotionSwitch)
    reducedMotionSwitch->currentSubject.Subscribe([](bool on) { PlayerOptions::SetReducedMotion(on); })
        .AddTo(gameObject());
  if (largeTextSwitch)
    largeTextSwitch->currentSubject.Subscribe([](bool on) { PlayerOptions::SetLargeText(on); }).AddTo(gameObject());
  Refresh();
  // Listened to after the stored value is shown, so that showing it changes nothing.
  if (engine::ui::Dropdown* d = languageDropdown.Get())
    d->OnValueChanged().AddListener([self] {
      if (UIPlayerOptions* o = self.Get()) o->OnSelectLanguage();
    });
}

void UIPlayerOptions::Refresh() {
  // Set before the listeners run the stored values back into the store unchanged.
  if (musicSlider) musicSlider->SetValue(PlayerOptions::MusicVolume());
  if (effectsSlider) effectsSlider->SetValue(PlayerOptions::EffectsVolume());
  if (languageDropdown) {
    const auto& codes = PlayerOptions::Languages();
    // A current language missing from the list leaves the dropdown on its former entry.
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == engine::Application::language) languageDropdown->SetValue(static_cast<int>(i));
  }
  if (reducedMotionSwitch) reducedMotionSwitch->SetCurrent(PlayerOptions::ReducedMotion());
  if (largeTextSwitch) largeTextSwitch->SetCurrent(PlayerOptions::LargeText());
  if (resetConfirmObject) resetConfirmObject->SetActive(false);
  GlobalData* g = DataManager::GlobalData();
  if (developerObject) developerObject->SetActive(g && g->debugMode);
}

void UIPlayerOptions::OnSelectLanguage() {
  if (!languageDropdown) return;
  const auto& codes = PlayerOptions::Languages();
  // A negative dropdown value becomes a huge size_t here, so the one range check below rejects it
  // too.
  const size_t i = static_cast<size_t>(languageDropdown->Value());
  // Choosing the language already in use changes nothing, which also covers a Refresh that selects
  // the current entry once the listener is attached.
  if (i < codes.size() && codes[i] != engine::Application::language) PlayerOptions::SetLanguage(codes[i]);
}

void UIPlayerOptions::OnAskResetProgress() {
  if (resetConfirmObject) resetConfirmObject->SetActive(true);
}

void UIPlayerOptions::OnConfirmResetProgress() {
  if (resetConfirmObject) resetConfirmObject->SetActive(false);
  // A reset that reports failure is not counted and leaves the player in the current scene, with
  // the confirmation closed.
  if (!PlayerOptions::ResetProgress()) return;
  ++resets_;
  engine::SceneManager::LoadScene(kStartScene);
}

void UIPlayerOptions::OnCancelResetProgress() {
  if (resetConfirmObject) resetConfirmObject->SetActive(false);
}

namespace {
// Runs f on the scene's UIGame, or does nothing when there is none, so the forwarders below need
// no check of their own.
template <class F>
void WithGame(F f) {
  if (UIGame* game = UIGame::instance.Get()) f(*game);
}
}  // namespace

void UIPlayerOptions::OnShowPrivacy() {
  WithGame([](UIGame& g) { g.OnShowPrivacy(); });
}
void UIPlayerOptions::OnShowSocialMedia(int index) {
  WithGame([index](UIGame& g) { g.OnShowSocialMedia(index); });
}
void UIPlayerOptions::OnSelectBonusboss() {
  WithGame([](UIGame& g) { g.OnSelectBonusboss(); });
}
void UIPlayerOptions::OnSelectBloodType() {
  WithGame([](UIGame& g) { g.OnSelectBloodType(); });
}
void UIPlayerOptions::OnSelectLevel() {
  WithGame([](UIGame& g) { g.OnSelectLevel(); });
}
void UIPlayerOptions::OnUnlockAllWeapon() {
  WithGame([](UIGame& g) { g.OnUnlockAllWeapon(); });
}
void UIPlayerOptions::OnShowQuillDebugger() {
  WithGame([](UIGame& g) { g.OnShowQuillDebugger(); });
}

void UILocalizedText::Start() {
  shownLanguage_.clear();
  Update();
}

void UILocalizedText::Update() {
  // The key is looked up only when the language differs from the one last shown; a changed key
  // alone appears at the next language change or Start.
  if (shownLanguage_ == engine::Application::language) return;
  shownLanguage_ = engine::Application::language;
  if (auto* t = GetComponent<engine::ui::Text>()) t->SetText(TextUtils::Loc(key));
}

}  // namespace patroller

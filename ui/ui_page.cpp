#include "ui/ui_page.h"

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "engine/core/game_object.h"

namespace patroller {

namespace {
void PlaySound(AudioData* a) {
  if (!a) return;
  if (AudioCenter* c = AudioCenter::Instance()) c->Play(a);
}
}  // namespace

void UIPage::SetState(bool value) {
  state_ = value;
  value ? In() : Out();
}

void UIPage::In() {
  if (activeWhenIn) gameObject().SetActive(true);
  StopAllRoutines();
  StartRoutine(Opening());
}

void UIPage::Out() {
  StopAllRoutines();
  StartRoutine(Closing());
}

void UIPage::Start() {
  if (triggerInOnStart) onIn.Invoke();
}

engine::Routine UIPage::Opening() {
  co_await engine::WaitSeconds(delayIn);
  state_ = true;
  PlaySound(audioIn);
  onIn.Invoke();
}

engine::Routine UIPage::Closing() {
  co_await engine::WaitSeconds(delayOut);
  state_ = false;
  PlaySound(audioOut);
  if (disactiveWhenOut) StartRoutine(Deactivating());
  onOut.Invoke();
}

engine::Routine UIPage::Deactivating() {
  co_await engine::WaitSeconds(delayDisactive);
  gameObject().SetActive(false);
}

void RegisterUiPage(engine::Registry& r) {
  r.Component<UIPage>("UIPage")
      .Field("triggerInOnStart", &UIPage::triggerInOnStart)
      .Field("activeWhenIn", &UIPage::activeWhenIn)
      .Field("disactiveWhenOut", &UIPage::disactiveWhenOut)
      .Field("delayDisactive", &UIPage::delayDisactive)
      .Field("delayIn", &UIPage::delayIn)
      .Field("delayOut", &UIPage::delayOut)
      .Field("audioIn", &UIPage::audioIn)
      .Field("audioOut", &UIPage::audioOut)
      .Field("onIn", &UIPage::onIn)
      .Field("onOut", &UIPage::onOut)
      .Method("In", &UIPage::In)
      .Method("Out", &UIPage::Out)
      .Method("SetState", &UIPage::SetState);
  r.Component<UIMenu>("UIMenu");
}

}  // namespace patroller

/*
 * Runs a page's opening and closing as delayed routines. In and Out first stop the running
 * routines, a pending deactivation included, then start Opening or Closing; after the delay these
 * change the state, play the sound and raise the event.
 */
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
  // Started before onOut is raised, so a listener that calls In also stops this deactivation.
  if (disactiveWhenOut) StartRoutine(Deactivating());
  onOut.Invoke();
}

engine::Routine UIPage::Deactivating() {
  co_await engine::WaitSeconds(delayDisactive);
  gameObject().SetActive(false);
}

}  // namespace patroller

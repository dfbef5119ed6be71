#include "ui/register.h"

#include "audio/audio_data.h"
#include "engine/content/registry.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"

namespace patroller {

void RegisterUi(engine::Registry& r) {
  r.Component<UIGame>("UIGame");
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

#include "ui/register.h"

#include "audio/audio_data.h"
#include "engine/content/registry.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"
#include "ui/ui_button.h"
#include "ui/ui_fire_area.h"
#include "ui/ui_game.h"
#include "ui/ui_loading.h"
#include "ui/ui_page.h"

namespace patroller {

void RegisterUi(engine::Registry& r) {
  r.Component<UIGame>("UIGame").Method("SetIsFiring", &UIGame::SetIsFiring);
  r.Component<UIFireArea>("UIFireArea");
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
  auto button = [](auto b) {
    return b.Field("PointerEnter", &UIButton::PointerEnter)
        .Field("PointerExit", &UIButton::PointerExit)
        .Field("PointerDown", &UIButton::PointerDown)
        .Field("PointerUp", &UIButton::PointerUp)
        .Field("PointerClick", &UIButton::PointerClick)
        .Field("PointerClickDouble", &UIButton::PointerClickDouble)
        .Field("PointerMove", &UIButton::PointerMove)
        .Field("audioClick", &UIButton::audioClick)
        .Field("hapticType", &UIButton::hapticType)
        .Field("altKey", &UIButton::altKey);
  };
  button(r.Component<UIButton>("UIButton"));
  button(r.Component<UIButtonSwitch>("UIButtonSwitch"))
      .Field("StartValue", &UIButtonSwitch::StartValue)
      .Field("On", &UIButtonSwitch::On)
      .Field("Off", &UIButtonSwitch::Off)
      .Method("SetState", &UIButtonSwitch::SetState);
  r.Component<UISwitch>("UISwitch")
      .Field("onSprite", &UISwitch::onSprite)
      .Field("offSprite", &UISwitch::offSprite)
      .Field("_current", &UISwitch::_current)
      .Method("SetCurrent", &UISwitch::SetCurrent);
  r.Component<UILoading>("UILoading").Field("bar", &UILoading::bar);
  r.Component<UISceneAnchor>("UISceneAnchor")
      .Field("target", &UISceneAnchor::target)
      .Field("sceneOffset", &UISceneAnchor::sceneOffset)
      .Field("uiOffset", &UISceneAnchor::uiOffset)
      .Method("UpdatePos", &UISceneAnchor::UpdatePos);
}

}  // namespace patroller

/*
 * Describes the BonusBox component to the content registry, so that content can set its fields,
 * choose the bonus kind by the words Weapon or Money, and refer to Destroy by name.
 */
#include "progression/register.h"

#include "audio/audio_data.h"
#include "engine/content/registry.h"
#include "engine/core/transform.h"
#include "progression/card_item.h"

namespace patroller {

void RegisterProgression(engine::Registry& r) {
  r.Enum<BonusBox::BonusType>("BonusBox.BonusType",
                              {{"Weapon", BonusBox::BonusType::Weapon}, {"Money", BonusBox::BonusType::Money}});
  // Both "type" and "bonusType" bind to the same member, BonusBox::type.
  r.Component<BonusBox>("BonusBox")
      .Field("indicator", &BonusBox::indicator)
      .Field("audioDestroyed", &BonusBox::audioDestroyed)
      .Field("type", &BonusBox::type)
      .Field("bonusType", &BonusBox::type)  // content's name: "type" names the component there
      .Field("coins", &BonusBox::coins)
      .Method("Destroy", &BonusBox::Destroy);
}

}  // namespace patroller

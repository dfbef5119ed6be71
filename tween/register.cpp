#include "tween/register.h"

#include "engine/content/registry.h"
#include "tween/text_utils.h"

namespace patroller {

void RegisterTweenUtils(engine::Registry& r) {
  r.Asset<LocalizationTable>("LocalizationTable").Field("terms", &LocalizationTable::terms);
}

}  // namespace patroller

#include "ui/register.h"

#include "engine/content/registry.h"
#include "ui/ui_game.h"

namespace patroller {

void RegisterUi(engine::Registry& r) { r.Component<UIGame>("UIGame"); }

}  // namespace patroller

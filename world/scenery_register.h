#pragma once
#include "engine/content/registry.h"

namespace patroller {
// Buildings, debris area, light fittings, snowmen and their area, for content.
void RegisterScenery(engine::Registry& r);
}  // namespace patroller

#pragma once
#include "engine/content/registry.h"

namespace patroller {
// The effect components and their designer fields, for content.
void RegisterFx(engine::Registry& r);
}  // namespace patroller

#pragma once
#include "engine/store/store.h"

namespace patroller {

// The store behind the profile, the level position and the weapon levels: the current
// one, or, when the program has set none, an unsaved in-memory one (logged once).
engine::Store& ProfileStore();

}  // namespace patroller

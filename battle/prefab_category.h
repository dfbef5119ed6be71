#pragma once
#include "engine/content/asset.h"

namespace patroller {

// The object-template catalogue. Held by DataManager; nothing reads from it yet.
class PrefabCategory : public engine::Asset {};

}  // namespace patroller

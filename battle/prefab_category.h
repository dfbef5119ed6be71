#pragma once
#include "engine/content/asset.h"

namespace patroller {

// The object-template catalogue, held by DataManager as content names it; it has no fields.
class PrefabCategory : public engine::Asset {};

}  // namespace patroller

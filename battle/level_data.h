#pragma once
#include <utility>
#include <vector>

#include "battle/stage_data.h"

namespace patroller {

// One level, shown to the player as one area. A plain record inside GlobalData::Levels.
struct LevelData {
  std::vector<StageData> Stages;

  LevelData() = default;  // for the content loader
  explicit LevelData(std::vector<StageData> stages) : Stages(std::move(stages)) {}
};

}  // namespace patroller

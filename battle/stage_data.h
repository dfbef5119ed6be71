#pragma once
#include <string>

namespace patroller {

// One stage of a level: a combat stage (normal or boss) or a reward stage in the bonus scene.
struct StageData {
  enum class StageType : int { normal = 0, reward = 1, boss = 2 };

  StageType Type = StageType::normal;
  std::string name;  // identity: stages are found by name
  std::string scene;  // combat stages only; reward stages always load "SC Level Bonus"
  int pieceCount = 0;  // pieces of the current piece weapon paid when the stage is won
  bool tryWeapon = false;

  bool NotRewardState() const { return Type != StageType::reward; }
};

}  // namespace patroller

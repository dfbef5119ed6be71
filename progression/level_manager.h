#pragma once
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "battle/stage_data.h"

namespace patroller {

class GlobalData;

// Where the player stands: the current level and stage, stored as two integers, over the
// active level list (the designer's A list, or its B or C variant). Everything is static.
// Lookups past the end of a list return null. A stored level index past the end of the
// list is endless play: no current stage.
class LevelManager {
 public:
  using Levels_t = std::vector<LevelData>;

  static Levels_t& aTestLevels();  // GlobalData::Levels itself
  static Levels_t& bTestLevels();  // one bonus stage just before each level's last stage
  static Levels_t& cTestLevels();  // no bonus stages
  static Levels_t* Levels();  // the active list; null until Init
  // Every stage of the active list, at most six of them reward stages. Kept until a switch.
  static const std::vector<StageData*>& AllStages();
  static inline int endlessIndex = 0;  // endless games won; not persisted

  static int currentLevelIndex();
  static int currentStageIndex();
  static LevelData* currentLevel();
  static StageData* currentStage();
  static bool IsEndless();
  static StageData* lastStage();
  static bool isEndStage();
  static std::string CurLevelNum();

  // Activates the list the stored position was written in (the designer's list on a fresh
  // profile), so the stored indices name the stage they named when they were saved.
  static void Init();
  static LevelData* GetLevel(int levelId);
  static StageData* GetStage(int levelId, int stageId);
  static StageData* GetStage(const std::string& name);
  static LevelData* NextLevel();
  static StageData* NextStage();
  static void SetCurrentStage(const std::string& name, bool isSkipBonus = true);
  static void SetCurrentWithSceneName(const std::string& name);
  static void ClearStageProgress();
  static void SwitchToATest();
  static void SwitchToBTest();
  static void SwitchToCTest();

  // Forgets the run-time state (active list, variants, caches, endlessIndex), as at app
  // start. Also done by itself when the global data asset changes.
  static void Reset();

 private:
  static void SyncSource();
  static int ActiveListId();  // -1 before Init
  static void SwitchTo(Levels_t& (*target)());
  static void StorePosition(int levelId, int stageId);
  static bool SetCurrentBy(const std::string& value, bool byScene, bool isSkipBonus);
};

}  // namespace patroller

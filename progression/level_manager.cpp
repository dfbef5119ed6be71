#include "progression/level_manager.h"

#include <optional>

#include "battle/data_manager.h"
#include "progression/profile_store.h"

namespace patroller {

namespace {
constexpr const char* kLevelKey = "currentLevelId";
constexpr const char* kStageKey = "currentStageId";
// Which list the stored indices count in (0 the designer's, 1 the B, 2 the C list). The
// same two integers name different stages in different lists, so they are only read in
// the list they were written in.
constexpr const char* kListKey = "currentLevelList";
constexpr int kMaxRewardStagesInAll = 6;

struct State {
  engine::Ref<GlobalData> source;  // the asset the lists were taken from
  LevelManager::Levels_t* levels = nullptr;
  std::optional<LevelManager::Levels_t> b, c;
  std::optional<std::vector<StageData*>> all;
};
State& S() {
  static State s;
  return s;
}

std::vector<StageData> CombatStages(const LevelData& level) {
  std::vector<StageData> kept;
  for (const StageData& s : level.Stages)
    if (s.NotRewardState()) kept.push_back(s);
  return kept;
}
}  // namespace

void LevelManager::SyncSource() {
  GlobalData* g = DataManager::GlobalData();
  State& s = S();
  if (s.source.Get() == g && g) return;
  s = State{};
  s.source = g;
}

void LevelManager::Reset() {
  S() = State{};
  endlessIndex = 0;
}

LevelManager::Levels_t& LevelManager::aTestLevels() {
  SyncSource();
  return S().source->Levels;
}

LevelManager::Levels_t& LevelManager::bTestLevels() {
  SyncSource();
  State& s = S();
  if (!s.b) {
    Levels_t levels = s.source->Levels;  // a copy: the designer's records stay as they are
    for (LevelData& level : levels) {
      std::vector<StageData> kept = CombatStages(level);
      // A level without a combat stage has nothing to place its bonus before: keep it.
      if (kept.empty()) continue;
      StageData bonus;
      bonus.Type = StageData::StageType::reward;
      bonus.name = kept.back().name + " bonus";
      kept.insert(kept.end() - 1, bonus);
      level.Stages = std::move(kept);
    }
    s.b = std::move(levels);
  }
  return *s.b;
}

LevelManager::Levels_t& LevelManager::cTestLevels() {
  SyncSource();
  State& s = S();
  if (!s.c) {
    Levels_t levels = s.source->Levels;
    // No bonus stage at all, even where that leaves a level without stages.
    for (LevelData& level : levels) level.Stages = CombatStages(level);
    s.c = std::move(levels);
  }
  return *s.c;
}

LevelManager::Levels_t* LevelManager::Levels() {
  SyncSource();
  return S().levels;
}

const std::vector<StageData*>& LevelManager::AllStages() {
  SyncSource();
  State& s = S();
  // Before Init there is nothing to collect; caching that would hide the list for good.
  static const std::vector<StageData*> none;
  if (!s.levels) return none;
  if (!s.all) {
    s.all.emplace();
    int rewards = 0;
    for (LevelData& level : *s.levels)
      for (StageData& stage : level.Stages) {
        if (!stage.NotRewardState() && rewards++ >= kMaxRewardStagesInAll) continue;
        s.all->push_back(&stage);
      }
  }
  return *s.all;
}

int LevelManager::currentLevelIndex() { return ProfileStore().GetInt(kLevelKey, 0); }
int LevelManager::currentStageIndex() { return ProfileStore().GetInt(kStageKey, 0); }
LevelData* LevelManager::currentLevel() { return GetLevel(currentLevelIndex()); }
StageData* LevelManager::currentStage() { return GetStage(currentLevelIndex(), currentStageIndex()); }
bool LevelManager::IsEndless() { return currentStage() == nullptr; }

StageData* LevelManager::lastStage() {
  int s = currentStageIndex();
  if (s <= 0) return nullptr;
  return GetStage(currentLevelIndex(), s - 1);
}

bool LevelManager::isEndStage() {
  StageData* cur = currentStage();
  Levels_t* levels = Levels();
  if (!cur || !levels || levels->empty() || levels->back().Stages.empty()) return false;
  return cur->name == levels->back().Stages.back().name;
}

std::string LevelManager::CurLevelNum() {
  StageData* cur = currentStage();
  return cur ? cur->name : std::string();
}

void LevelManager::Init() {
  SyncSource();
  if (S().levels) return;
  switch (ProfileStore().GetInt(kListKey, 0)) {
    case 1: S().levels = &bTestLevels(); break;
    case 2: S().levels = &cTestLevels(); break;
    default: S().levels = &S().source->Levels; break;
  }
}

int LevelManager::ActiveListId() {
  State& s = S();
  if (!s.levels) return -1;
  if (s.b && s.levels == &*s.b) return 1;
  if (s.c && s.levels == &*s.c) return 2;
  return 0;
}

LevelData* LevelManager::GetLevel(int levelId) {
  Levels_t* levels = Levels();
  if (!levels || levelId < 0 || levelId >= static_cast<int>(levels->size())) return nullptr;
  return &(*levels)[levelId];
}

StageData* LevelManager::GetStage(int levelId, int stageId) {
  LevelData* level = GetLevel(levelId);
  if (!level || stageId < 0 || stageId >= static_cast<int>(level->Stages.size())) return nullptr;
  return &level->Stages[stageId];
}

StageData* LevelManager::GetStage(const std::string& name) {
  Levels_t* levels = Levels();
  if (!levels) return nullptr;
  for (LevelData& level : *levels)
    for (StageData& stage : level.Stages)
      if (stage.name == name) return &stage;
  return nullptr;
}

void LevelManager::StorePosition(int levelId, int stageId) {
  engine::Store& store = ProfileStore();
  int list = ActiveListId();
  // One transaction, so a kill cannot leave indices of one list marked as the other's.
  store.Batch([&] {
    store.SetInt(kLevelKey, levelId);
    store.SetInt(kStageKey, stageId);
    if (list >= 0) store.SetInt(kListKey, list);
  });
}

LevelData* LevelManager::NextLevel() {
  if (!currentStage()) return nullptr;
  int next = currentLevelIndex() + 1;
  // Past the end on purpose: that is endless play.
  StorePosition(next, currentStageIndex());
  return GetLevel(next);
}

StageData* LevelManager::NextStage() {
  if (!currentStage()) return nullptr;
  int level = currentLevelIndex();
  int s = currentStageIndex();
  if (StageData* next = GetStage(level, s + 1)) {
    StorePosition(level, s + 1);
    return next;
  }
  // Both keys move together, so a kill between them cannot send the player back.
  StorePosition(level + 1, 0);
  LevelData* n = GetLevel(level + 1);
  return n && !n->Stages.empty() ? &n->Stages[0] : nullptr;
}

bool LevelManager::SetCurrentBy(const std::string& value, bool byScene, bool isSkipBonus) {
  Levels_t* levels = Levels();
  if (!levels) return false;
  bool found = false;
  for (int i = 0; i < static_cast<int>(levels->size()); ++i) {
    std::vector<StageData>& stages = (*levels)[i].Stages;
    for (int j = 0; j < static_cast<int>(stages.size()); ++j) {
      const StageData& st = stages[j];
      if ((byScene ? st.scene : st.name) != value) continue;
      int level = i, stage = j;
      if (isSkipBonus && !st.NotRewardState()) ++stage;
      // Skipping a bonus that ends its level lands on the next level's first stage, as
      // NextStage would; a stage index past the level's end would read as endless play.
      if (stage >= static_cast<int>(stages.size())) {
        ++level;
        stage = 0;
      }
      StorePosition(level, stage);
      found = true;
      break;
    }
  }
  return found;
}

void LevelManager::SetCurrentStage(const std::string& name, bool isSkipBonus) {
  SetCurrentBy(name, false, isSkipBonus);
}
void LevelManager::SetCurrentWithSceneName(const std::string& name) { SetCurrentBy(name, true, true); }
void LevelManager::ClearStageProgress() { StorePosition(currentLevelIndex(), 0); }

void LevelManager::SwitchTo(Levels_t& (*target)()) {
  if (!currentStage()) return;
  // Already there: translating the place into its own list could only move it (past a
  // bonus stage), and a start must load the stage that was saved.
  if (S().levels == &target()) return;
  S().all.reset();
  // Moving past a bonus stage and storing the place in the new list land together.
  ProfileStore().Batch([&] {
    StageData* cur = currentStage();
    if (!cur->NotRewardState()) {
      NextStage();
      cur = currentStage();
      if (!cur) return;
    }
    std::string name = cur->name;
    Levels_t* from = S().levels;
    S().levels = &target();
    // A stage the other list lacks has no place there: stay where the stored indices count.
    if (!SetCurrentBy(name, false, true)) {
      S().levels = from;
      S().all.reset();
    }
  });
}

void LevelManager::SwitchToATest() { SwitchTo(&LevelManager::aTestLevels); }
void LevelManager::SwitchToBTest() { SwitchTo(&LevelManager::bTestLevels); }
void LevelManager::SwitchToCTest() { SwitchTo(&LevelManager::cTestLevels); }

}  // namespace patroller

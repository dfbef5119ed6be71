/*
 * Checks how the stored level and stage indices are read, advanced and carried between the
 * designer's list and its B and C variants. Most tests load levels with SetLevels, place the
 * player with SetPosition, call the manager, and then read either the stage it reports or the raw
 * currentLevelId and currentStageId integers in the store. The indices matter as much as the
 * names, because one stage can have a different index in each list. The last two tests cover what
 * survives a restart and a change of global data.
 */
#include "progression/level_manager.h"

#include "testing/profile_fixture.h"

using namespace patroller;
using namespace patroller::testing;
using ST = StageData::StageType;

namespace {

using LevelFlow = Profile;

std::vector<std::string> Names(const LevelData& level) {
  std::vector<std::string> out;
  for (const StageData& s : level.Stages) out.push_back(s.name);
  return out;
}
// Takes the pointers that AllStages returns; each is dereferenced, so the list must hold no null.
std::vector<std::string> Names(const std::vector<StageData*>& stages) {
  std::vector<std::string> out;
  for (const StageData* s : stages) out.push_back(s->name);
  return out;
}
using V = std::vector<std::string>;

TEST_F(LevelFlow, NothingIsActiveBeforeInit) {
  // The level goes straight into the global data, so the manager has stages to find but no active
  // list yet.
  global.Levels.emplace_back(std::vector<StageData>{Normal("1-1")});
  EXPECT_EQ(LevelManager::Levels(), nullptr);
  EXPECT_EQ(LevelManager::currentStage(), nullptr);
  EXPECT_TRUE(LevelManager::AllStages().empty());
  LevelManager::Init();
  EXPECT_EQ(LevelManager::Levels(), &global.Levels);
  // A read before Init must not stand in for the real list afterwards.
  EXPECT_EQ(Names(LevelManager::AllStages()), (V{"1-1"}));
  LevelManager::SwitchToCTest();
  LevelManager::Init();  // a second Init keeps the switched list
  EXPECT_EQ(LevelManager::Levels(), &LevelManager::cTestLevels());
}

TEST_F(LevelFlow, WinningEveryStageEntersEndlessPlay) {
  // Play starts at level 0, stage 0. Four NextStage calls return a stage; the fifth returns null
  // and stores level 2, stage 0, one past the last level index of 1.
  SetLevels({{Normal("1-1"), Boss("1-2")}, {Normal("2-1"), Reward("2-2"), Boss("2-3")}});
  EXPECT_EQ(LevelManager::currentStage()->name, "1-1");
  // lastStage is the stage before the current one, not the final one, so there is none at the very
  // start.
  EXPECT_EQ(LevelManager::lastStage(), nullptr);

  V seen;
  while (StageData* s = LevelManager::NextStage()) seen.push_back(s->name);
  EXPECT_EQ(seen, (V{"1-2", "2-1", "2-2", "2-3"}));
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 2);
  EXPECT_EQ(store->GetInt("currentStageId", -1), 0);
  EXPECT_TRUE(LevelManager::IsEndless());
  EXPECT_EQ(LevelManager::CurLevelNum(), "");
  EXPECT_FALSE(LevelManager::isEndStage());

  // Endless play does not move the stored position any further.
  EXPECT_EQ(LevelManager::NextStage(), nullptr);
  EXPECT_EQ(LevelManager::NextLevel(), nullptr);
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 2);
}

TEST_F(LevelFlow, DerivedPositionReadsTheStoreEachTime) {
  SetLevels({{Normal("1-1"), Normal("1-2"), Boss("1-3")}, {Normal("2-1"), Boss("2-2")}});
  SetPosition(0, 2);
  EXPECT_EQ(LevelManager::CurLevelNum(), "1-3");
  EXPECT_EQ(LevelManager::lastStage()->name, "1-2");
  // 1-3 ends its level but another level follows. Only the last stage of the last level, here (1,
  // 1), is the end stage.
  EXPECT_FALSE(LevelManager::isEndStage());
  SetPosition(1, 1);
  EXPECT_EQ(LevelManager::currentLevel(), &global.Levels[1]);
  EXPECT_TRUE(LevelManager::isEndStage());
  SetPosition(1, 2);  // a stage index past its level is no current stage
  EXPECT_TRUE(LevelManager::IsEndless());
  // Index 2 is one past level 1's two stages, yet stepping back from it still finds index 1.
  EXPECT_EQ(LevelManager::lastStage()->name, "2-2");

  // Both indices are tried below zero and one past the end. Level 0 has three stages, so {0, 3} is
  // the first stage index that must give null.
  struct Case {
    int level, stage;
    bool found;
  } cases[] = {{0, 0, true}, {1, 1, true}, {-1, 0, false}, {0, -1, false}, {2, 0, false}, {0, 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(LevelManager::GetStage(c.level, c.stage) != nullptr, c.found) << c.level << "," << c.stage;
  EXPECT_EQ(LevelManager::GetStage("2-1"), &global.Levels[1].Stages[0]);
  EXPECT_EQ(LevelManager::GetStage("2-9"), nullptr);
}

TEST_F(LevelFlow, NextLevelReturnsTheNewLevelAndRestartsNothing) {
  SetLevels({{Normal("1-1"), Boss("1-2")}, {Normal("2-1")}});
  SetPosition(0, 1);
  EXPECT_EQ(LevelManager::NextLevel(), &global.Levels[1]);
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 1);
  // Level 1 has a single stage, so the index 1 left here names no stage. A caller that uses
  // NextLevel alone has to reset the stage index too, as ClearStageProgress does.
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);  // NextLevel alone leaves the stage index
}

TEST_F(LevelFlow, BListPutsOneBonusBeforeEachLevelsLastStage) {
  // The boss gets a piece count and a trial flag so that a bonus stage copied from it without
  // clearing them would be caught.
  StageData last = Boss("s3");
  last.pieceCount = 4;
  last.tryWeapon = true;
  // Three shapes of level: a designer's bonus in the middle, a single stage, and nothing but a
  // bonus. In the first, the designer's bonus is dropped and a new one, named after the last
  // stage, goes in at index 2, between s2 and s3.
  SetLevels({{Normal("s1"), Reward("designer bonus"), Normal("s2"), last}, {Boss("t1")}, {Reward("only bonus")}});
  const auto& b = LevelManager::bTestLevels();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(Names(b[0]), (V{"s1", "s2", "s3 bonus", "s3"}));
  const StageData& bonus = b[0].Stages[2];
  EXPECT_EQ(bonus.Type, ST::reward);
  EXPECT_EQ(bonus.scene, "");
  EXPECT_EQ(bonus.pieceCount, 0);
  EXPECT_FALSE(bonus.tryWeapon);
  EXPECT_EQ(b[0].Stages[3].pieceCount, 4);  // the kept stages keep their fields
  EXPECT_EQ(Names(b[1]), (V{"t1 bonus", "t1"}));
  EXPECT_EQ(Names(b[2]), (V{"only bonus"}));  // nothing to place a bonus before: kept as it is

  // Built once, from a copy: the designer's list is untouched.
  EXPECT_EQ(&LevelManager::bTestLevels(), &b);
  EXPECT_EQ(Names(global.Levels[0]), (V{"s1", "designer bonus", "s2", "s3"}));
}

TEST_F(LevelFlow, CListDropsEveryBonusStage) {
  SetLevels({{Reward("r0"), Normal("s1"), Reward("r1"), Boss("s2")},
             {Normal("t1"), Reward("r2")},
             {Reward("only bonus"), Reward("another")}});
  const auto& c = LevelManager::cTestLevels();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(Names(c[0]), (V{"s1", "s2"}));
  EXPECT_EQ(Names(c[1]), (V{"t1"}));
  EXPECT_TRUE(c[2].Stages.empty()) << "a level of bonus stages only is emptied, not kept whole";
  // Bonus stages are removed from a copy, so the designer's levels must still have their full four
  // and two stages.
  EXPECT_EQ(global.Levels[0].Stages.size(), 4u);
  EXPECT_EQ(global.Levels[2].Stages.size(), 2u);
}

TEST_F(LevelFlow, AllStagesKeepsOnlyTheFirstSixBonusStages) {
  // The limit of six runs across levels, not per level: r1 to r3, then r4 and r5, then r6 use it
  // up. r7 and r8 are dropped, while the ordinary stages c and d after them are still kept.
  SetLevels({{Reward("r1"), Normal("a"), Reward("r2"), Reward("r3")},
             {Reward("r4"), Normal("b"), Reward("r5")},
             {Reward("r6"), Reward("r7"), Normal("c"), Reward("r8"), Boss("d")}});
  EXPECT_EQ(Names(LevelManager::AllStages()), (V{"r1", "a", "r2", "r3", "r4", "b", "r5", "r6", "c", "d"}));

  // Rebuilt for the new list after a switch.
  LevelManager::SwitchToCTest();
  EXPECT_EQ(Names(LevelManager::AllStages()), (V{"a", "b", "c", "d"}));
}

TEST_F(LevelFlow, SwitchingKeepsThePlayersPlace) {
  // t2 is index 2 here, behind the designer's bonus, but index 1 in B, where that bonus is gone. A
  // switch therefore has to find the stage again in the new list and rewrite the index; keeping
  // the number 2 would put the player on "t3 bonus".
  SetLevels({{Normal("s1"), Normal("s2"), Boss("s3")}, {Normal("t1"), Reward("t bonus"), Normal("t2"), Boss("t3")}});
  SetPosition(1, 2);  // t2
  LevelManager::SwitchToBTest();
  EXPECT_EQ(LevelManager::Levels(), &LevelManager::bTestLevels());
  EXPECT_EQ(LevelManager::currentStage()->name, "t2");
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);  // [t1, t2, t3 bonus, t3]
  LevelManager::SwitchToATest();
  EXPECT_EQ(LevelManager::Levels(), &global.Levels);
  EXPECT_EQ(store->GetInt("currentStageId", -1), 2);
}

TEST_F(LevelFlow, SwitchingFromABonusStageMovesPastItFirst) {
  SetLevels({{Normal("s1"), Reward("designer bonus"), Normal("s2"), Boss("s3")}});
  // B has no stage called "designer bonus" to land on. The position first moves on to s2, index 2
  // in the designer's list, which is then found at index 1 in B.
  SetPosition(0, 1);
  LevelManager::SwitchToBTest();  // B: [s1, s2, s3 bonus, s3]
  EXPECT_EQ(LevelManager::currentStage()->name, "s2");
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);
}

TEST_F(LevelFlow, SwitchingInEndlessPlayChangesNothing) {
  SetLevels({{Normal("s1"), Boss("s2")}});
  // Level index 1 is past the only level, so there is no current stage to look for in B. Both the
  // active list and the stored index stay as they are.
  SetPosition(1, 0);
  LevelManager::SwitchToBTest();
  EXPECT_EQ(LevelManager::Levels(), &global.Levels);
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 1);
}

TEST_F(LevelFlow, SwitchingFromALastBonusIntoEndlessStops) {
  SetLevels({{Normal("s1"), Reward("the end")}});
  // The bonus is the last stage of the only level, so moving past it runs off the list. The switch
  // ends there: the position is now endless, and the designer's list stays active.
  SetPosition(0, 1);
  LevelManager::SwitchToCTest();
  EXPECT_TRUE(LevelManager::IsEndless());
  EXPECT_EQ(LevelManager::Levels(), &global.Levels);
}

TEST_F(LevelFlow, SetCurrentStageByName) {
  SetLevels({{Normal("s1"), Reward("bonus"), Normal("s2"), Reward("tail bonus")},
             {Normal("t1"), Normal("dup")},
             {Normal("dup")}});
  struct Case {
    const char* name;
    bool skip;
    int level, stage;
  } cases[] = {
      {"s2", true, 0, 2},
      {"bonus", true, 0, 2},  // a reward stage is skipped
      {"bonus", false, 0, 1},
      {"dup", true, 2, 0},  // a later level's match wins
      // Skipping a bonus that ends its level lands on the next level's first stage,
      // not on an index past the level (which would read as endless play).
      {"tail bonus", true, 1, 0},
      {"tail bonus", false, 0, 3},
  };
  for (const Case& c : cases) {
    // No case expects (0, 0), so a call that moves nothing cannot pass on the position left by the
    // case before.
    SetPosition(0, 0);
    LevelManager::SetCurrentStage(c.name, c.skip);
    EXPECT_EQ(store->GetInt("currentLevelId", -1), c.level) << c.name;
    EXPECT_EQ(store->GetInt("currentStageId", -1), c.stage) << c.name;
    EXPECT_FALSE(LevelManager::IsEndless()) << c.name;
  }
  // Starting away from (0, 0) shows that an unknown name leaves the position alone instead of
  // resetting it.
  SetPosition(1, 1);
  LevelManager::SetCurrentStage("no such stage");
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 1);
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);
}

TEST_F(LevelFlow, SetCurrentWithSceneNameMatchesScenes) {
  SetLevels({{Normal("s1", "SC Village"), Normal("s2", "SC Depot")}, {Normal("t1", "SC Camp")}});
  LevelManager::SetCurrentWithSceneName("SC Camp");
  EXPECT_EQ(LevelManager::currentStage()->name, "t1");
  // The player is on t1, so matching by stage name would visibly move them back to level 0.
  LevelManager::SetCurrentWithSceneName("s2");  // names are not scenes
  EXPECT_EQ(LevelManager::currentStage()->name, "t1");
}

TEST_F(LevelFlow, ClearStageProgressKeepsTheLevel) {
  SetLevels({{Normal("s1")}, {Normal("t1"), Normal("t2"), Boss("t3")}});
  SetPosition(1, 2);
  LevelManager::ClearStageProgress();
  EXPECT_EQ(LevelManager::currentStage()->name, "t1");
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 1);
}

TEST_F(LevelFlow, ARestartReadsThePlaceInTheListItWasSavedIn) {
  SetLevels({{Normal("s1"), Reward("r"), Normal("s2"), Boss("s3")}, {Normal("t1")}});
  // Each saved index would mislead if read in the wrong list. "s3 bonus" is index 2 in B, which is
  // s2 in the designer's list; s2 is index 1 in C, which is r there; t1 is index 1 in B, which is
  // past the end of the designer's second level.
  struct Case {
    void (*to)();
    const char* saved;  // the stage the player stands on when the run ends
  } cases[] = {{&LevelManager::SwitchToBTest, "s3 bonus"},
               {&LevelManager::SwitchToCTest, "s2"},
               {&LevelManager::SwitchToATest, "r"},
               {&LevelManager::SwitchToBTest, "t1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    // Reset drops the run-time state while the store keeps its values, so Reset followed by Init
    // stands for an app restart.
    LevelManager::Reset();
    LevelManager::Init();
    c.to();
    // Skipping must be off, because two of the saved stages are bonus stages and would otherwise
    // be passed over.
    LevelManager::SetCurrentStage(c.saved, false);
    ASSERT_EQ(LevelManager::CurLevelNum(), c.saved);
    for (int restart = 0; restart < 3; ++restart) {
      LevelManager::Reset();
      LevelManager::Init();
      EXPECT_EQ(LevelManager::CurLevelNum(), c.saved);
      c.to();  // the same cohort again: nothing moves, not even past a bonus stage
      EXPECT_EQ(LevelManager::CurLevelNum(), c.saved);
    }
  }
}

TEST_F(LevelFlow, NewGlobalDataStartsAfresh) {
  SetLevels({{Normal("s1")}});
  LevelManager::SwitchToBTest();  // B: [s1 bonus, s1], at s1
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);
  GlobalData other;
  other.Levels.emplace_back(std::vector<StageData>{Normal("x1"), Normal("x2")});
  DataManager::Instance().globalData = &other;
  EXPECT_EQ(LevelManager::Levels(), nullptr);  // as at app start: Init again
  LevelManager::Init();
  // The stored place counts in the B list, which is built afresh from the new data.
  EXPECT_EQ(LevelManager::Levels(), &LevelManager::bTestLevels());
  // B is now [x1, x2 bonus, x2], and the stored index 1 is kept as a number, not matched by name.
  EXPECT_EQ(LevelManager::currentStage()->name, "x2 bonus");
  // `other` is a local, so the shared pointer must go back to the fixture's data before it goes
  // out of scope.
  DataManager::Instance().globalData = &global;
}

}  // namespace

// Fifty stages in a row, as a long session plays them: what the game keeps between stages
// must not grow with every stage. The same stage each time, so that every stage needs what
// the first one did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/game_world.h"
#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "audio/audio_unit.h"
#include "battle/game_manager.h"
#include "engine/core/runtime.h"
#include "progression/level_manager.h"
#include "ui/ui_game.h"

using namespace patroller;

namespace {
struct Census {
  size_t others = 0;  // every object that is not a pooled sound player
  size_t loops = 0;  // players held by a looping sound (music, fire loops)
  size_t pool = 0;  // pooled players, idle or not
};

Census Take(engine::Runtime& rt) {
  Census c;
  c.pool = AudioCenter::Instance()->AudioUnits().size();
  size_t units = 0;
  for (engine::Scene* s : rt.Scenes())
    s->Walk([&](const engine::GameObject& g) {
      if (g.GetComponent<AudioUnit>()) ++units;
      return true;
    });
  c.others = rt.ObjectCount() - units;
  for (const auto& r : AudioCenter::Instance()->AudioUnits())
    if (AudioUnit* u = r.Get(); u && !u->IsIdle() && u->AudioData() && u->AudioData()->loop && u->IsPlaying())
      ++c.loops;
  return c;
}
}  // namespace

// The pool of sound players may grow to the most sounds that ever played at once (a
// stage's sounds overlap the next one's first seconds); nothing else may grow.
TEST(Soak, FiftyStagesLeaveNoObjectsAndNoLoopsBehind) {
  patroller::testing::GameWorld game(std::string(PATROLLER_SOURCE_DIR) + "/content", 7);
  engine::Runtime& rt = game.world().runtime();
  GameManager::ChooseLevelList();
  const std::string first = LevelManager::CurLevelNum();
  UIGame::LoadCurrentStage();
  std::vector<Census> after;
  for (int stage = 0; stage < 50; ++stage) {
    // Stages load in the background.
    for (int f = 0; f < 120 && !GameManager::instance.Get(); ++f) game.Step(1);
    game.Step(2);
    GameManager* gm = GameManager::instance.Get();
    ASSERT_NE(gm, nullptr) << "stage " << stage;
    // Fire as in play, held through the win as a player's finger would be.
    gm->SetIsFiring(true);
    game.Step(60);
    if (UIGame* ui = UIGame::instance.Get()) ui->nextStageDelay = ui->bossStageDelay = 0;
    gm->SetEnemyKillCount(gm->EnemyCount());
    gm->SetVehicleDestroyCount(gm->VehicleCount());
    ASSERT_TRUE(gm->IsWon()) << "stage " << stage;
    LevelManager::SetCurrentStage(first, false);  // and the same stage again
    if (UIGame* ui = UIGame::instance.Get()) ui->OnExitTheStore();  // the store's continue button
    engine::Ref<GameManager> old = gm;  // a new stage's controller may reuse the address
    for (int f = 0; f < 600 && (old.Get() || !GameManager::instance.Get()); ++f) game.Step(1);
    for (int f = 0; f < 120 && !GameManager::instance.Get(); ++f) game.Step(1);
    ASSERT_TRUE(!old.Get() && GameManager::instance.Get()) << "the next stage did not load after stage " << stage;
    game.Step(2);
    after.push_back(Take(rt));
  }
  std::string seen;
  for (const Census& c : after)
    seen += "(" + std::to_string(c.others) + " " + std::to_string(c.loops) + " " + std::to_string(c.pool) + ")";
  SCOPED_TRACE("objects, loops and sound players after each stage: " + seen);
  EXPECT_EQ(after.back().others, after.front().others);
  EXPECT_EQ(after.back().loops, after.front().loops);
}

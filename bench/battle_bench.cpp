// The reference stress battle: 200 soldiers, 40 trucks, 10 gun nests, 6 launchers and 20
// buildings of 33-73 pieces, with the bot firing all the time. A whole game frame against
// the physics step alone over the same bodies, in the same run.
#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "testing/game_world.h"
#include "battle/game_manager.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "progression/player_manager.h"

namespace {
struct Stress {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/content", 5};
  explicit Stress(bool bot = true) {
    game.LoadScene("SC Stress");
    // The gunship must live through the whole measurement.
    patroller::PlayerManager::SetMaxHP(1000000000);
    patroller::PlayerManager::SetCurrentHP(1000000000);
    engine::Runtime& rt = game.world().runtime();
    if (bot) rt.AddSystem(std::make_unique<patroller::app::AutoplayBot>(engine::InputSystem::Get()->scripted(), 1000));
    game.Step(120);  // alerted, firing, first pieces falling
  }
};
}  // namespace

static void BM_StressGameFrame(benchmark::State& state) {
  Stress s;  // one world per benchmark: others in this program must not see it
  for (auto _ : state) s.game.Step(1);
  state.counters["objects"] = static_cast<double>(s.game.world().runtime().ObjectCount());
}
BENCHMARK(BM_StressGameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same battle with the fire control simply held, without the bot's target search.
static void BM_StressGameFrameHeldFire(benchmark::State& state) {
  Stress s(false);
  for (auto _ : state) {
    if (auto* gm = patroller::GameManager::instance.Get(); gm && !gm->IsFiring()) gm->SetIsFiring(true);
    s.game.Step(1);
  }
}
BENCHMARK(BM_StressGameFrameHeldFire)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_StressPhysicsStepAlone(benchmark::State& state) {
  Stress s;
  auto* physics = s.game.world().runtime().GetSystem<engine::PhysicsWorld>();
  for (auto _ : state) physics->OnFixedStep(0.02f);
}
BENCHMARK(BM_StressPhysicsStepAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

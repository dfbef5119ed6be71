#include "app/summary_line.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/stage_report.h"
#include "audio/audio_center.h"
#include "battle/game_manager.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "progression/player_manager.h"

namespace patroller::app {

namespace {
// Rounded to the digits a reader needs.
// Dividing by the power of ten gives the double nearest the decimal, which prints short.
double Rounded(double v, double perUnit) { return std::round(v * perUnit) / perUnit; }
}  // namespace

std::string SummaryLine(engine::Runtime& rt, double wallMs) {
  nlohmann::ordered_json j;
  j["scene"] = engine::SceneManager::ActiveSceneName();
  j["frames"] = static_cast<long long>(engine::Time::frameCount);
  j["sim_seconds"] = Rounded(engine::Time::time, 1000);
  j["wall_ms"] = Rounded(wallMs, 10);
  j["objects"] = rt.ObjectCount();
  // From the stage lines, so that a replay without the bot prints the same.
  StageReport* report = rt.GetSystem<StageReport>();
  AutoplayBot* bot = rt.GetSystem<AutoplayBot>();
  if (report && (bot || report->SawStage())) {
    j["result"] = report->Result();
    j["stages_played"] = report->StagesPlayed();
    j["stages_won"] = report->StagesWon();
    j["areas_completed"] = report->AreasCompleted();
    j["endless_reached"] = report->EndlessReached();
  } else if (bot) {
    j["result"] = bot->Result();
  }
  if (GameManager* gm = GameManager::instance.Get()) {
    j["enemy_kills"] = gm->EnemyKillCount();
    j["enemy_total"] = gm->EnemyCount();
    j["vehicle_kills"] = gm->VehicleDestroyCount();
    j["vehicle_total"] = gm->VehicleCount();
    j["hp"] = gm->EndHP().value_or(PlayerManager::currentHP());
    j["shots"] = gm->shotCount;
  }
  if (AudioCenter* c = AudioCenter::instance.Get()) {
    j["music_playing"] = c->MusicPlayingCount();
    j["loops_playing"] = c->LoopsPlayingCount();
  }
  // Invalid UTF-8 in a scene name is replaced, never a throw at the end of a run.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace patroller::app

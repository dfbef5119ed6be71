#include "app/summary_line.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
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
  if (AutoplayBot* bot = rt.GetSystem<AutoplayBot>()) {
    j["result"] = bot->Result();
    j["stages_played"] = bot->StagesPlayed();
    j["stages_won"] = bot->StagesWon();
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

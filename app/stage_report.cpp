/*
 * Follows the stage being played and turns it into one JSON line. A scene load identifies the
 * stage and starts a record, each frame's end polls the game for a result, and the scene's unload
 * or the end of the run writes the record and drops it. The figures of the fight are frozen when
 * the result is set, while the profile's are read at writing. All of this hangs on current_, which
 * is empty outside a stage.
 */
#include "app/stage_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/weapon_manager.h"
#include "ui/ui_card_item.h"
#include "ui/ui_game.h"
#include "ui/ui_page.h"

namespace patroller::app {

namespace {
const char* TypeName(StageData::StageType t) {
  switch (t) {
    case StageData::StageType::boss: return "boss";
    case StageData::StageType::reward: return "reward";
    case StageData::StageType::normal: break;
  }
  return "normal";
}

// Asks the UI which scene a reward stage loads, by way of a throwaway StageData, so the scene's
// name is not repeated here.
bool IsRewardScene(const std::string& scene) {
  StageData reward;
  reward.Type = StageData::StageType::reward;
  return scene == UIGame::SceneOf(reward);
}

// Owned: level 1 or more (a piece weapon waiting for its unlock advertisement is not).
std::vector<std::string> OwnedWeapons() {
  std::vector<WeaponData*> all = WeaponManager::initialWeapons();
  for (auto* list : {&WeaponManager::coinWeapons(), &WeaponManager::debrisWeapons()})
    all.insert(all.end(), list->begin(), list->end());
  std::vector<std::string> out;
  std::vector<const WeaponData*> seen;
  for (const WeaponData* w : all) {
    // The lists are compared by pointer, so a weapon found in two of them is named once, at its
    // first place.
    if (!w || WeaponManager::GetWeaponLevel(w) < 1 || std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
    seen.push_back(w);
    out.push_back(w->name);
  }
  return out;
}

// Keeps three decimals: 12.34567 becomes 12345.67, rounds to 12346 and gives 12.346.
double Rounded(double v) { return std::round(v * 1000) / 1000; }
}  // namespace

std::optional<StageIdentity> IdentifyStage(const std::string& scene, bool battle) {
  const bool reward = IsRewardScene(scene);
  if (!battle && !reward) return std::nullopt;
  StageData* st = LevelManager::currentStage();
  // No current stage means endless play. The index counts from 0, so endlessIndex 1 reads "Endless
  // 2".
  if (!st)
    return StageIdentity{"Endless " + std::to_string(LevelManager::endlessIndex + 1), reward ? "reward" : "normal"};
  // Both indices count from 0: level 0 and stage 2 give "1-3".
  const std::string name = std::to_string(LevelManager::currentLevelIndex() + 1) + "-" +
                           std::to_string(LevelManager::currentStageIndex() + 1);
  if (reward) return StageIdentity{st->Type == StageData::StageType::reward ? name : "", "reward"};
  // A battle the flow does not stand on keeps an empty name, and counts as normal even if its
  // scene belongs to a boss stage.
  if (st->Type == StageData::StageType::reward || st->scene != scene) return StageIdentity{"", "normal"};
  return StageIdentity{name, TypeName(st->Type)};
}

void StageReport::OnSceneLoaded(engine::Scene& scene) {
  // Awake has run: a battle's controller is there, and the flow still names the stage
  // the reward scene is about to pass.
  GameManager* gm = GameManager::instance.Get();
  std::optional<StageIdentity> id = IdentifyStage(scene.name, gm != nullptr);
  if (!id) return;
  Current c;
  c.id = *id;
  c.scene = scene.name;
  c.startedAt = engine::Time::time;
  c.battle = gm;
  // The failure count carries over between scenes, so this is the baseline: with 2 at load, only a
  // count of 3 or more is a loss of this stage.
  if (UIGame* ui = UIGame::instance.Get()) c.failuresSeen = ui->FailCount();
  current_ = std::move(c);
  lastResult_ = "running";
}

void StageReport::OnEndOfFrame() { Poll(); }

// Polls once more to catch a result reached since the last frame's end. Dropping the record
// afterwards means a stage already written by Finish() is not written again at unload.
void StageReport::OnSceneUnloading(engine::Scene&) {
  Poll();
  Write();
  current_.reset();
}

void StageReport::Finish() {
  Poll();
  Write();
  current_.reset();
}

void StageReport::Poll() {
  if (!current_) return;
  Current& c = *current_;
  UIGame* ui = UIGame::instance.Get();
  if (c.id.type == "reward") {
    // The first taken card settles a reward stage; later polls stop here, so its end time stays
    // put.
    if (!c.result.empty() || !ui || !ui->pageSelectItem) return;
    auto* pick = ui->pageSelectItem->GetComponent<UISelectItem>();
    if (!pick) return;
    for (UICardItem* card : pick->Cards())
      if (card->IsSelect()) return End("taken");
    return;
  }
  GameManager* gm = c.battle.Get();
  if (!gm) return;
  // The win is tested before any failure and returns either way, so a won battle cannot turn into
  // a lost one, and End() runs once for it.
  if (gm->IsWon()) {
    if (c.result != "won") End("won");
    return;
  }
  // Compares counts so that one failure ends the stage once, however many frames the game-over
  // page stays open. A second failure after a revival raises the count again, and End() then
  // overwrites the first failure's figures.
  if (ui && ui->FailCount() > c.failuresSeen) {
    c.failuresSeen = ui->FailCount();
    End("lost");
  } else if (c.result == "lost" && !gm->IsGameOver()) {
    c.result.clear();  // revived: the same stage plays on
    lastResult_ = "running";
  }
}

void StageReport::End(const std::string& result) {
  Current& c = *current_;
  c.result = result;
  c.endedAt = engine::Time::time;
  lastResult_ = result;
  if (GameManager* gm = c.battle.Get()) {
    c.enemyKills = gm->EnemyKillCount();
    c.enemyTotal = gm->EnemyCount();
    c.vehicleKills = gm->VehicleDestroyCount();
    c.vehicleTotal = gm->VehicleCount();
    // EndHP() may hold no value; the player's current hit points then stand in.
    c.hp = gm->EndHP().value_or(PlayerManager::currentHP());
  } else {
    c.hp = PlayerManager::currentHP();
  }
}

void StageReport::Write() {
  if (!current_ || current_->result.empty()) return;
  const Current& c = *current_;
  // The ordered type keeps the keys in the order they are set below, which the plain json type
  // would sort by name.
  nlohmann::ordered_json j;
  j["event"] = "stage";
  j["stage"] = c.id.stage;
  j["scene"] = c.scene;
  j["type"] = c.id.type;
  j["result"] = c.result;
  j["enemy_kills"] = c.enemyKills;
  j["enemy_total"] = c.enemyTotal;
  j["vehicle_kills"] = c.vehicleKills;
  j["vehicle_total"] = c.vehicleTotal;
  j["hp"] = c.hp;
  j["coins"] = PlayerManager::coin();
  j["pieces"] = PlayerManager::currentPieceCount();
  j["weapons"] = OwnedWeapons();
  std::vector<std::string> buffs;
  for (const BuffData* b : PlayerManager::CurrentBuffs())
    if (b) buffs.push_back(b->name);
  j["buffs"] = buffs;
  j["sim_seconds"] = Rounded(c.endedAt - c.startedAt);
  // Indent -1 keeps the object on one line. The replace handler swaps invalid UTF-8 for a
  // replacement character, where the default handler would throw.
  const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (write_) {
    write_(line);
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  ++played_;
  if (c.result == "won") ++won_;
  // Endless battles are typed "normal", so they never add to the areas.
  if (c.result == "won" && c.id.type == "boss") ++areas_;
  // A prefix test: rfind from position 0 can match only at the start. The flag is never cleared.
  if (c.id.stage.rfind("Endless ", 0) == 0) endless_ = true;
}

std::string StageReport::Result() const { return lastResult_; }

bool StageReport::EndlessReached() const {
  if (endless_) return true;
  const LevelManager::Levels_t* levels = LevelManager::Levels();
  // A missing or empty level list does not count as having passed the last area.
  return levels && !levels->empty() && LevelManager::IsEndless();
}

}  // namespace patroller::app

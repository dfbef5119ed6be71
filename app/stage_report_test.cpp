// The stage lines: which stage a scene is, and one line per stage played, written when the
// player leaves it, with the profile as the result pages left it.
#include "app/run_command_for_tests.h"
#include "app/stage_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "battle/data_manager.h"
#include "battle/game_manager.h"
#include "battle/global_data.h"
#include "engine/store/store.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "testing/game_world.h"
#include "testing/profile_fixture.h"
#include "ui/ui_game.h"

using namespace patroller;
using namespace patroller::testing;
using patroller::app::IdentifyStage;
using patroller::app::StageIdentity;

namespace {

using StageNames = Profile;

TEST_F(StageNames, TheFlowNamesTheSceneItPlays) {
  SetLevels({{Normal("1-1"), Reward("1-2"), Boss("1-3")}, {Normal("2-1")}});
  struct Case {
    int level, stage, endless;
    std::string scene;
    bool battle;
    std::optional<StageIdentity> want;
  };
  const Case cases[] = {
      {0, 0, 0, "SC 1-1", true, StageIdentity{"1-1", "normal"}},
      {0, 1, 0, "SC Level Bonus", false, StageIdentity{"1-2", "reward"}},
      {0, 2, 0, "SC 1-3", true, StageIdentity{"1-3", "boss"}},
      {1, 0, 0, "SC 2-1", true, StageIdentity{"2-1", "normal"}},
      // A battle started by name that is not the stage the player stands on.
      {1, 0, 0, "SC 1-1", true, StageIdentity{"", "normal"}},
      {0, 0, 0, "SC Level Bonus", false, StageIdentity{"", "reward"}},
      // Menus are no stage.
      {0, 0, 0, "SC Start", false, std::nullopt},
      {0, 0, 0, "SC Boot", false, std::nullopt},
      // Endless play: the game's number as the result page shows it, whatever the scene;
      // a boss scene drawn there pays as a normal stage.
      {2, 0, 0, "SC 1-1", true, StageIdentity{"Endless 1", "normal"}},
      {2, 0, 1, "SC 1-3", true, StageIdentity{"Endless 2", "normal"}},
      {2, 0, 1, "SC Level Bonus", false, StageIdentity{"Endless 2", "reward"}},
  };
  for (const Case& c : cases) {
    SetPosition(c.level, c.stage);
    LevelManager::endlessIndex = c.endless;
    std::optional<StageIdentity> got = IdentifyStage(c.scene, c.battle);
    SCOPED_TRACE(c.scene + " at " + std::to_string(c.level) + "," + std::to_string(c.stage));
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->stage, c.want->stage);
    EXPECT_EQ(got->type, c.want->type);
  }
}

// A battle on the fixture range, made the first area's boss stage, with the report's lines
// collected.
struct StageLines : ::testing::Test {
  GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/testing/content"};
  std::vector<nlohmann::ordered_json> lines;
  app::StageReport* report = nullptr;

  StageLines() {
    report = game.world().runtime().AddSystem(std::make_unique<app::StageReport>(
        [this](const std::string& line) { lines.push_back(nlohmann::ordered_json::parse(line)); }));
    GlobalData* g = DataManager::GlobalData();
    StageData boss = Normal("1-1", "SC Battle Fixture");
    boss.Type = StageData::StageType::boss;
    g->Levels = {LevelData({boss}), LevelData({Normal("2-1", "SC Boss Fixture")})};
    LevelManager::Reset();
    PlayerManager::isLoadBonusBoss = true;  // the list as given, no cohort's variant
    game.store().SetString("currentBuff", "Buff Damage");
    Play();
  }
  void Play() {
    game.LoadScene("SC Battle Fixture");
    game.Step(1);
  }
  // The start scene, as far as the report can tell: an empty scene of no stage.
  void LeaveToMenu() {
    game.world().runtime().ResetActiveScene("Menu");
    game.Step(1);
  }
  static GameManager& Battle() { return *GameManager::instance.Get(); }
  static void Win() {
    Battle().SetVehicleDestroyCount(3);
    Battle().SetEnemyKillCount(8);
  }
  static void Lose() { PlayerManager::SetCurrentHP(0); }
};

TEST_F(StageLines, ARevivedBattleIsOneStageWrittenWithWhatTheResultPagesPaid) {
  Lose();
  game.Step(2);
  UIGame::instance->OnKeepPlayingAd();  // the test's ad service grants at once
  game.Step(2);
  ASSERT_FALSE(Battle().IsGameOver());
  EXPECT_EQ(report->Result(), "running") << "revived: the stage plays on";
  Win();
  game.Step(2);
  EXPECT_TRUE(lines.empty()) << "written before the player left the stage";
  EXPECT_EQ(report->Result(), "won");
  const int hpAtWin = *Battle().EndHP();
  UIGame::instance->OnCoinX3Ad();  // paid on the result page, after the win
  game.Step(2);

  LeaveToMenu();
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::ordered_json& j = lines[0];
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "stage", "scene", "type", "result", "enemy_kills", "enemy_total",
                                            "vehicle_kills", "vehicle_total", "hp", "coins", "pieces", "weapons",
                                            "buffs", "sim_seconds"}));
  EXPECT_EQ(j["stage"], "1-1");
  EXPECT_EQ(j["scene"], "SC Battle Fixture");
  EXPECT_EQ(j["type"], "boss");
  EXPECT_EQ(j["result"], "won");
  EXPECT_EQ(j["enemy_kills"], 8);
  EXPECT_EQ(j["enemy_total"], 8);
  EXPECT_EQ(j["vehicle_kills"], 3);
  EXPECT_EQ(j["vehicle_total"], 3);
  EXPECT_EQ(j["hp"], hpAtWin);
  // Three times the stage's coins: the tripling is in.
  EXPECT_EQ(j["coins"], 3 * (8 * 50 + 3 * 100));
  EXPECT_EQ(j["coins"], game.store().GetInt("coin"));
  EXPECT_EQ(j["pieces"], game.store().GetInt("pieceCount"));
  EXPECT_EQ(j["weapons"], (std::vector<std::string>{"Cannon", "Minigun", "Twin Gun"}));
  EXPECT_EQ(j["buffs"], std::vector<std::string>{}) << "a boss win clears the buffs";
  EXPECT_GT(j["sim_seconds"].get<double>(), 0.0);
  EXPECT_EQ(report->StagesPlayed(), 1);
  EXPECT_EQ(report->StagesWon(), 1);
  EXPECT_EQ(report->AreasCompleted(), 1);
  EXPECT_FALSE(report->EndlessReached());
}

TEST_F(StageLines, ALossIsWrittenWhenLeftAndAStageNotEndedWritesNothing) {
  const int coins = game.store().GetInt("coin");
  Lose();
  game.Step(2);
  EXPECT_EQ(report->Result(), "lost");
  Play();  // restart
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"], "lost");
  EXPECT_LE(lines[0]["hp"].get<int>(), 0) << "the hit points it ended with, not the refill";
  EXPECT_EQ(lines[0]["coins"], coins);
  EXPECT_EQ(lines[0]["buffs"], std::vector<std::string>{"Buff Damage"});
  EXPECT_EQ(report->Result(), "running");

  // Revived and then left mid-battle, or still running when the run stops: no result, no line.
  Lose();
  game.Step(2);
  UIGame::instance->OnKeepPlayingAd();
  game.Step(2);
  LeaveToMenu();
  Play();
  report->Finish();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(report->StagesPlayed(), 1);
  EXPECT_EQ(report->StagesWon(), 0);
}

TEST_F(StageLines, TheRunStoppingOnTheResultPagesWritesTheLineOnce) {
  Win();
  game.Step(2);
  report->Finish();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"], "won");
  EXPECT_EQ(lines[0]["coins"], game.store().GetInt("coin"));
  report->Finish();
  LeaveToMenu();
  EXPECT_EQ(lines.size(), 1u);
}

// ---- A real run, checked by scripts/check-run -------------------------------------------

using Ran = patroller::testing::CommandResult;
Ran Shell(const std::string& cmd) { return patroller::testing::RunCommand(cmd); }
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Spit(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
// The last occurrence of `from` replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.rfind(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// From a fresh profile through the first area's normal stages, its reward stage and its
// boss; the checker then finds the lines, the profile and events.jsonl in agreement, and
// finds each kind of disagreement planted in a copy.
TEST(StageRun, TheLinesAgreeWithTheProfileAndTheEventsAndTheCheckSeesADisagreement) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("patroller-stages-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string src = PATROLLER_SOURCE_DIR;
  const fs::path profile = dir / "profile";
  Ran game = Shell("'" + std::string(PATROLLER_BINARY) + "' --headless --autoplay --stages 5 --seed 1 --profile '" +
                   profile.string() + "' --content '" + src + "/content' 2>/dev/null");
  ASSERT_EQ(game.code, 0) << game.out;
  Spit(dir / "out.txt", game.out);
  EXPECT_NE(game.out.find("\"type\":\"reward\",\"result\":\"taken\""), std::string::npos) << game.out;
  EXPECT_NE(game.out.find("\"type\":\"boss\""), std::string::npos) << game.out;

  auto check = [&](const fs::path& out, const fs::path& prof) {
    return Shell("python3 '" + src + "/scripts/check-run' '" + out.string() + "' '" + prof.string() + "' --content '" +
                 src + "/content' 2>&1");
  };
  Ran ok = check(dir / "out.txt", profile);
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("agree"), std::string::npos) << ok.out;

  // One planted fault each, in a copy of the output or of events.jsonl.
  const std::string events = Slurp(profile / "events.jsonl");
  const size_t lastLine = game.out.rfind("{\"event\":\"stage\"");
  ASSERT_NE(lastLine, std::string::npos);
  const int coins =
      nlohmann::json::parse(game.out.substr(lastLine, game.out.find('\n', lastLine) - lastLine))["coins"].get<int>();
  const std::string coinsKey = "\"coins\":" + std::to_string(coins) + ",";
  const std::string played = "\"stages_played\":";
  struct Case {
    const char* what;
    std::string out, events, expect;
  };
  const Case cases[] = {
      {"the last line's coins", Replaced(game.out, coinsKey, "\"coins\":" + std::to_string(coins + 1) + ","), events,
       "profile: coins"},
      {"a completion not reported", game.out,
       Replaced(events, "\"event\":\"mission_completed\"", "\"event\":\"mission_lost\""), "events: stage"},
      {"a stage too many in the summary", Replaced(game.out, played, played + "1"), events, "summary: stages_played"},
      {"a stage line gone", Replaced(game.out, "{\"event\":\"stage\"", "{\"event\":\"gone\""), events,
       "summary: stages_played"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.out + c.events, game.out + events) << "nothing planted";
    const fs::path copy = dir / "copy";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(profile / "profile.db", copy / "profile.db");
    Spit(copy / "events.jsonl", c.events);
    Spit(dir / "bad.txt", c.out);
    Ran bad = check(dir / "bad.txt", copy);
    EXPECT_EQ(bad.code, 1) << bad.out;
    EXPECT_NE(bad.out.find(c.expect), std::string::npos) << bad.out;
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {
// Past the last area every battle is an endless game, numbered as the result page numbers
// it, while the analytics count the same games from 0.
TEST(StageRun, EndlessGamesAreNumberedFromOneAndAgreeWithTheEvents) {
  namespace fs = std::filesystem;
  const fs::path profile = fs::temp_directory_path() / ("patroller-endless-" + std::to_string(::getpid()));
  fs::remove_all(profile);
  fs::create_directories(profile);
  const std::string src = PATROLLER_SOURCE_DIR;
  {
    auto store = engine::Store::Open((profile / "profile.db").string());
    store->SetInt("currentLevelId", 99);  // past any area there is
    store->SetInt("currentStageId", 0);
  }
  Ran game = Shell("'" + std::string(PATROLLER_BINARY) + "' --headless --autoplay --stages 2 --seed 2 --profile '" +
                   profile.string() + "' --content '" + src + "/content' 2>/dev/null");
  ASSERT_EQ(game.code, 0) << game.out;
  EXPECT_NE(game.out.find("{\"event\":\"stage\",\"stage\":\"Endless 1\""), std::string::npos) << game.out;
  EXPECT_NE(game.out.find("\"endless_reached\":true"), std::string::npos) << game.out;
  Spit(profile / "out.txt", game.out);
  Ran ok = Shell("python3 '" + src + "/scripts/check-run' '" + (profile / "out.txt").string() + "' '" +
                 profile.string() + "' --content '" + src + "/content' 2>&1");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(Slurp(profile / "events.jsonl").find("\"mission\":\"Endless 0\""), std::string::npos);
  fs::remove_all(profile);
}
}  // namespace

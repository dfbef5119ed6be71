// The game as a player meets it, played by the bot through the pointer alone: from a fresh
// profile through the first area and back to the start scene, then a battle lost and
// revived. Checked against what the profile holds afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/store.h"

namespace {
struct Played {
  int code = -1;
  std::string out;
  std::string profile;
};

Played Play(const std::string& tag, const std::string& args) {
  namespace fs = std::filesystem;
  Played r;
  r.profile = (fs::temp_directory_path() / ("patroller-whole-" + tag + "-" + std::to_string(::getpid()))).string();
  fs::remove_all(r.profile);
  const std::string data = r.profile + "-data";
  const std::string cmd = "env XDG_DATA_HOME='" + data + "' '" + PATROLLER_BINARY + "' --headless --autoplay " + args +
                          " --profile '" + r.profile + "' --content '" + PATROLLER_SOURCE_DIR + "/content' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fs::remove_all(data);
  return r;
}

// The log's lines that carry `marker`, from the marker on.
std::vector<std::string> Lines(const std::string& out, const std::string& marker) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (size_t at = line.find(marker); at != std::string::npos) found.push_back(line.substr(at + marker.size()));
  return found;
}

nlohmann::json GlobalData() {
  std::ifstream in(std::string(PATROLLER_SOURCE_DIR) + "/content/data/global_data.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  for (const auto& a : doc["assets"])
    if (a.contains("coinWeapons")) return a;
  return {};
}
}  // namespace

TEST(WholeGame, FreshProfileThroughTheFirstAreaBuysAndEquipsThenStartsTheNextFromTheMenu) {
  // Five stages: the first area's three battles and its boss (its reward stage is no battle),
  // then the first battle of the next area, reached from the start scene.
  Played run = Play("area", "--stages 5 --seed 3");
  ASSERT_EQ(run.code, 0) << run.out;

  // The way the stages went: each started by the interface, the boss left for the menu.
  std::vector<std::string> flow;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (size_t at = line.find("UIGame: loading stage "); at != std::string::npos)
      flow.push_back(line.substr(at + 22, line.find(' ', at + 22) - at - 22) +
                     (line.find(" bonus ") != std::string::npos ? " reward" : ""));
    else if (line.find("Scene: loaded \"SC Start\"") != std::string::npos) flow.push_back("menu");
    else if (line.find("Bot: pressed Menu Page/Play") != std::string::npos) flow.push_back("play");
  }
  const std::vector<std::string> expected = {"menu",       "play", "1-1",  "1-2",  "1-4",
                                             "1-5 reward", "1-5",  "menu", "play", "2-1"};
  EXPECT_EQ(flow, expected) << run.out;

  // It got there by pressing the buttons a player presses.
  std::multiset<std::string> presses;
  for (const std::string& p : Lines(run.out, "Bot: pressed ")) presses.insert(p);
  for (const char* button :
       {"Success Page/Store Page/Continue", "Success Page/Coin X3", "Advertisement/Card/Close",
        "Select Item Page/Items/Card", "Select Item Page/Continue", "Weapon List/Equip", "Weapon List/Close"})
    EXPECT_GT(presses.count(button), 0u) << button << "\n" << run.out;
  EXPECT_EQ(presses.count("Select Item Page/Continue"), 1u) << "one reward stage in the first area";

  // What the profile holds: the next area, and a weapon bought with coins in a slot.
  auto store = engine::Store::Open(run.profile + "/profile.db");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("currentLevelId", -1), 1);
  EXPECT_EQ(store->GetInt("currentStageId", -1), 1);
  const std::vector<std::string> spent = Lines(run.out, "Bot: spent ");
  ASSERT_FALSE(spent.empty()) << run.out;
  EXPECT_NE(spent.front().find(" coins at Success Page/Store Page/Cards/"), std::string::npos) << spent.front();
  int boughtAndEquipped = 0;
  const nlohmann::json global = GlobalData();
  ASSERT_TRUE(global.contains("coinWeapons"));
  for (const auto& name : global["coinWeapons"]) {
    const std::string w = name.get<std::string>();
    const bool owned = store->GetInt("Weapon_" + w) >= 1;
    bool equipped = false;
    for (int slot = 0; slot < 3; ++slot) equipped |= store->GetString("currentWeapon" + std::to_string(slot)) == w;
    if (owned && equipped) ++boughtAndEquipped;
  }
  EXPECT_GT(boughtAndEquipped, 0) << "no coin weapon both owned and equipped";
  store.reset();
  std::filesystem::remove_all(run.profile);
}

TEST(WholeGame, ALostBattleIsRevivedOnceThroughItsAdvertisementThenLost) {
  // The siege is built to be lost: revived once, lost again, then counted.
  Played run = Play("revive", "--scene 'SC Test Siege' --frames 40000 --seed 3");
  ASSERT_EQ(run.code, 0) << run.out;
  const std::vector<std::string> presses = Lines(run.out, "Bot: pressed ");
  int revives = 0;
  for (const std::string& p : presses) revives += p == "Failed Page/Panel/Revive";
  EXPECT_EQ(revives, 1) << run.out;
  EXPECT_EQ(Lines(run.out, "Bot: revived").size(), 1u) << run.out;
  EXPECT_EQ(Lines(run.out, "LevelFailedAnalysis").size(), 2u) << "lost, revived, lost again\n" << run.out;
  EXPECT_NE(run.out.find("\"result\":\"lost\""), std::string::npos) << run.out;
  // The revive's advertisement ran to its end: the service paid its reward.
  std::ifstream events(run.profile + "/events.jsonl");
  int rewards = 0;
  for (std::string line; std::getline(events, line);)
    rewards += line.find("\"service\":\"mediation\",\"event\":\"reward\"") != std::string::npos;
  EXPECT_EQ(rewards, 1);
  std::filesystem::remove_all(run.profile);
}

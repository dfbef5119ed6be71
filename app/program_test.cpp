// The program as a person runs it: the summary line, and the one-line errors with exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/store.h"

namespace {
struct Result {
  int code = -1;
  std::string out;
};

Result RunGame(const std::string& args, const std::string& env = "") {
  // Whatever a case leaves in the data folder lands in a folder of the test's, not the user's.
  static const std::string data = (std::filesystem::temp_directory_path() / ("patroller-data-" + std::to_string(::getpid()))).string();
  std::string cmd = env + "env XDG_DATA_HOME='" + data + "' '" + PATROLLER_BINARY + "' " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Content() { return std::string(PATROLLER_SOURCE_DIR) + "/content"; }
}  // namespace

TEST(Program, HeadlessRunPrintsOneSummaryLine) {
  // Never the user's own profile: a folder of the test's.
  std::string profile = (std::filesystem::temp_directory_path() / ("patroller-demo-" + std::to_string(::getpid()))).string();
  Result r = RunGame("--headless --scene 'SC Demo' --frames 90 --seed 5 --profile '" + profile + "' --content '" + Content() + "'");
  std::filesystem::remove_all(profile);
  ASSERT_EQ(r.code, 0) << r.out;
  // The last line is one JSON object, its first keys in this order.
  std::string line = r.out.substr(r.out.rfind('{'));
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(line, nullptr, false);
  ASSERT_TRUE(j.is_object()) << line;
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  keys.resize(std::min<size_t>(keys.size(), 5));
  EXPECT_EQ(keys, (std::vector<std::string>{"scene", "frames", "sim_seconds", "wall_ms", "objects"})) << line;
  EXPECT_EQ(j.value("scene", ""), "SC Demo");
  EXPECT_EQ(j.value("frames", -1), 90);
  EXPECT_DOUBLE_EQ(j.value("sim_seconds", 0.0), 1.5);
  EXPECT_GT(j.value("objects", 0), 0);
  EXPECT_NE(r.out.find("degrees after 1 s"), std::string::npos) << r.out;
}

TEST(Program, BadArgumentsAndContentExitWithTwo) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("patroller-bad-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": "x", "position": "up"}]})";
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"--headless --frames -3", "--frames"},
      {"--headless --no-such-flag", "no-such-flag"},
      {"--headless --scene Nowhere --content '" + Content() + "'", "no scene named \"Nowhere\""},
      {"--headless --scene Broken --content '" + dir.string() + "'", "Broken.json: $.objects[0].position: expected"},
  };
  for (const Case& c : cases) {
    Result r = RunGame(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  fs::remove_all(dir);
}

TEST(Program, NoDisplayWithoutHeadlessSaysSoAndExitsTwo) {
  Result r = RunGame("--scene 'SC Demo'", "env -u DISPLAY -u WAYLAND_DISPLAY ");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
}

namespace {
std::string WithoutWallTime(std::string line) {
  size_t a = line.find("\"wall_ms\":");
  if (a == std::string::npos) return line;
  size_t b = line.find(',', a);
  return line.erase(a, b - a);
}
std::string SummaryLine(const std::string& out) {
  size_t a = out.rfind("{\"scene\"");
  if (a == std::string::npos) return "";
  return out.substr(a, out.find('\n', a) - a);
}
std::string FreshProfile(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / ("patroller-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir.string();
}
}  // namespace

TEST(Autoplay, BotWinsTheTestRangeFromAFreshProfileAndRepeatsWithTheSameSeed) {
  std::string summaries[2];
  for (int run = 0; run < 2; ++run) {
    std::string profile = FreshProfile("win" + std::to_string(run));
    Result r = RunGame("--headless --autoplay --scene 'SC Test Range' --frames 20000 --seed 11 --profile '" + profile +
                       "' --content '" + Content() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    summaries[run] = WithoutWallTime(SummaryLine(r.out));
    EXPECT_NE(summaries[run].find("\"result\":\"won\""), std::string::npos) << summaries[run];
    EXPECT_NE(summaries[run].find("\"enemy_kills\":8,\"enemy_total\":8,\"vehicle_kills\":3,\"vehicle_total\":3"),
              std::string::npos)
        << summaries[run];
    std::filesystem::remove_all(profile);
  }
  EXPECT_EQ(summaries[0], summaries[1]);
}

TEST(Autoplay, BotLosesTheSiegeBuiltToBeLost) {
  std::string profile = FreshProfile("lose");
  Result r = RunGame("--headless --autoplay --scene 'SC Test Siege' --frames 30000 --seed 3 --profile '" + profile +
                     "' --content '" + Content() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string s = SummaryLine(r.out);
  EXPECT_NE(s.find("\"result\":\"lost\""), std::string::npos) << s;
  std::filesystem::remove_all(profile);
}

TEST(Autoplay, ASavedGameStartsAgainOnTheSameStageAndTheEndStartsEndlessPlay) {
  std::string profile = FreshProfile("again");
  const std::string common = " --profile '" + profile + "' --content '" + Content() + "'";
  Result played = RunGame("--headless --autoplay --stages 2 --seed 4" + common);
  ASSERT_EQ(played.code, 0) << played.out;
  std::string lastWon = SummaryLine(played.out);
  ASSERT_NE(lastWon.find("\"stages_won\":2"), std::string::npos) << lastWon;
  lastWon = lastWon.substr(0, lastWon.find(','));

  std::string first;
  for (int start = 0; start < 3; ++start) {
    Result r = RunGame("--headless --frames 3" + common);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string scene = SummaryLine(r.out);
    scene = scene.substr(0, scene.find(','));
    EXPECT_NE(scene, lastWon) << "the start went back to a stage already won";
    if (start == 0) first = scene;
    EXPECT_EQ(scene, first) << "start " << start;
  }

  // Past the last boss: the level index equals the number of areas.
  std::ifstream global(Content() + "/data/global_data.json");
  std::stringstream text;
  text << global.rdbuf();
  std::string json = text.str();
  int areas = 0;
  for (size_t at = json.find("\"Stages\""); at != std::string::npos; at = json.find("\"Stages\"", at + 1)) ++areas;
  ASSERT_GT(areas, 0);
  {
    auto store = engine::Store::Open(profile + "/profile.db");
    store->SetInt("currentLevelId", areas);
    store->SetInt("currentStageId", 0);
  }
  for (int start = 0; start < 2; ++start) {
    Result r = RunGame("--headless --frames 3" + common);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(SummaryLine(r.out).find("{\"scene\":\"SC "), std::string::npos) << r.out;
  }
  std::filesystem::remove_all(profile);
}

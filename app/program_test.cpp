// The program as a person runs it: the summary line, and the one-line errors with exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <map>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/run_command_for_tests.h"
#include "engine/store/store.h"

namespace {
using Result = patroller::testing::CommandResult;

// Runs the built program through the shell and returns its exit code and output. 2>&1 folds stderr
// into the output, so cases can look there for error lines and frame times as well as the summary.
// env is put in front of the command and must end with a space; paths inside args need their own
// quotes.
Result RunGame(const std::string& args, const std::string& env = "") {
  // Whatever a case leaves in the data folder lands in a folder of the test's, not the user's.
  static const std::string data =
      (std::filesystem::temp_directory_path() / ("patroller-data-" + std::to_string(::getpid()))).string();
  // The process id in the data folder's name keeps test programs running side by side apart.
  std::string cmd = env + "env XDG_DATA_HOME='" + data + "' '" + PATROLLER_BINARY + "' " + args + " 2>&1";
  return patroller::testing::RunCommand(cmd);
}

// The content in the source tree, named outright so that a case does not depend on the folder it
// is started from.
std::string Content() { return std::string(PATROLLER_SOURCE_DIR) + "/content"; }
}  // namespace

TEST(Program, HeadlessRunPrintsOneSummaryLine) {
  // Never the user's own profile: a folder of the test's.
  std::string profile =
      (std::filesystem::temp_directory_path() / ("patroller-demo-" + std::to_string(::getpid()))).string();
  // 90 frames at the fixed 1/60 s make the 1.5 simulated seconds expected below.
  Result r = RunGame("--headless --scene 'SC Demo' --frames 90 --seed 5 --profile '" + profile + "' --content '" +
                     Content() + "'");
  std::filesystem::remove_all(profile);
  ASSERT_EQ(r.code, 0) << r.out;
  // The last line is one JSON object, its first keys in this order.
  std::string line = r.out.substr(r.out.rfind('{'));
  // Parsing without exceptions turns bad text into a value that is no object, which the next line
  // reports together with the text. The ordered type keeps the keys as printed; the plain one
  // would sort them.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(line, nullptr, false);
  ASSERT_TRUE(j.is_object()) << line;
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // Cuts the list to five but does not pad a shorter one with empty names, so a failure shows the
  // keys that were really there.
  keys.resize(std::min<size_t>(keys.size(), 5));
  EXPECT_EQ(keys, (std::vector<std::string>{"scene", "frames", "sim_seconds", "wall_ms", "objects"})) << line;
  EXPECT_EQ(j.value("scene", ""), "SC Demo");
  EXPECT_EQ(j.value("frames", -1), 90);
  EXPECT_DOUBLE_EQ(j.value("sim_seconds", 0.0), 1.5);
  EXPECT_GT(j.value("objects", 0), 0);
  EXPECT_NE(r.out.find("degrees after 1 s"), std::string::npos) << r.out;
}

// Each case must exit with 2 and name its cause. The cases cover the stages a start goes through:
// option parsing, the checks in Run, the content and the profile folder.
TEST(Program, BadArgumentsAndContentExitWithTwo) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("patroller-bad-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // Valid JSON with a wrong type inside, so the message has to give the path to the value and not
  // just the file.
  std::ofstream(dir / "scenes" / "Broken.json") << R"({"objects": [{"name": "x", "position": "up"}]})";
  fs::create_directories(dir / "data");
  // The settings file lets this content get as far as the broken scene; without it the run would
  // stop at the missing settings, which is what the bare folder tests.
  fs::copy_file(Content() + "/data/quill_settings.json", dir / "data" / "quill_settings.json",
                fs::copy_options::overwrite_existing);
  // A loadable scene but no data folder, so the missing settings asset is the first thing to fail.
  fs::path bare = fs::temp_directory_path() / ("patroller-bare-" + std::to_string(::getpid()));
  fs::create_directories(bare / "scenes");
  std::ofstream(bare / "scenes" / "Empty.json") << R"({"objects": []})";
  // A plain file used as a profile folder, and as the parent of one, fails even for a user who may
  // write anywhere.
  std::ofstream(dir / "a-file") << "not a folder";
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"--headless --frames -3", "--frames"},
      {"--headless --no-such-flag", "no-such-flag"},
      {"--headless --scene Nowhere --content '" + Content() + "'", "no scene named \"Nowhere\""},
      {"--headless --scene Broken --content '" + dir.string() + "'", "Broken.json: $.objects[0].position: expected"},
      {"--headless --ads sometimes", "--ads: \"sometimes\" is not one of fill, nofill, slow"},
      {"--headless --editor-ads", "--editor-ads needs --dev"},
      {"--headless --scene Empty --content '" + bare.string() + "'",
       "expected a QuillSettings data asset named \"QuillStudios.QuillSettings\""},
      {"--headless --scene 'SC Demo' --seed -1", "--seed: expected a whole number"},
      {"--headless --scene 'SC Demo' --seed 18446744073709551616", "not \"18446744073709551616\""},
      {"--headless --scene 'SC Demo' --seed 7x", "--seed"},
      {"--headless --autoplay --stages 0", "--stages"},
      {"--headless --autoplay --bot-skill master", "--bot-skill: master not in {novice,expert}"},
      {"--headless --scene 'SC Demo' --screen 12x", "--screen: expected WIDTHxHEIGHT"},
      {"--headless --scene 'SC Demo' --screen 0x900", "--screen"},
      // A profile the player named that cannot hold the game: a file where the folder should be.
      {"--headless --scene 'SC Demo' --frames 1 --profile '" + (dir / "a-file").string() + "'",
       "cannot open or write the profile " + (dir / "a-file").string()},
      {"--headless --scene 'SC Demo' --frames 1 --profile '" + (dir / "a-file" / "below").string() + "'",
       "cannot open or write the profile"},
  };
  // EXPECT rather than ASSERT, so one failing case neither hides the ones after it nor skips the
  // clean-up.
  for (const Case& c : cases) {
    Result r = RunGame(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  fs::remove_all(dir);
  fs::remove_all(bare);
}

// Dumps the same scene at three screen sizes and checks the texts, the button states and the
// layout arithmetic. The first case passes no --screen and so tests the headless default of
// 1080x1920.
TEST(Program, DumpUiListsWhatAPlayerSeesAtTheScreenAsked) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("patroller-dump-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string screen;
    int w, h;
  } cases[] = {{"", 1080, 1920}, {"--screen 540x960", 540, 960}, {"--screen 1920x1080", 1920, 1080}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    fs::path out = dir / "ui.json";
    // A dump without --frames stops at its own frame, so each run is 3 frames long.
    Result r = RunGame("--headless --scene 'SC UI Demo' --dump-ui '" + out.string() + "' --at-frame 3 " + c.screen +
                       " --profile '" + (dir / "p").string() + "' --content '" + Content() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(out));
    EXPECT_EQ(doc["frame"], 3);
    EXPECT_EQ(doc["scene"], "SC UI Demo");
    EXPECT_EQ(doc["screen"], nlohmann::json::array({c.w, c.h}));
    std::map<std::string, nlohmann::json> byPath;
    // Keyed by path for lookup; of widgets that share a path the last one listed stays.
    for (const auto& w : doc["widgets"]) byPath[w["path"].get<std::string>()] = w;
    const std::string root = "UI Demo/Backdrop/Safe Area/";
    ASSERT_TRUE(byPath.count(root + "Texts/Russian"));
    EXPECT_EQ(byPath[root + "Texts/Russian"]["text"], "Монеты 12 500  Уровень 7");
    EXPECT_EQ(byPath[root + "Button Red"]["sprite"], "Button Red");
    EXPECT_EQ(byPath[root + "Button Red"]["interactable"], true);
    EXPECT_EQ(byPath[root + "Button Disabled"]["interactable"], false);
    // The 1080 x 1920 layout keeps its proportions: the scale is the blend of both sides.
    const double scale = std::sqrt(c.w / 1080.0 * c.h / 1920.0);
    const auto& title = byPath[root + "Title"]["rect"];
    // Element 2 is the width and element 0 the left edge. At 540x960 that is 500 wide from 270 -
    // 500 * 0.5 = 20; at 1920x1080 it is 1000 wide from 960 - 500 = 460.
    EXPECT_NEAR(title[2].get<double>(), 1000 * scale, 0.5);
    EXPECT_NEAR(title[0].get<double>(), c.w / 2.0 - (540 - 40) * scale, 0.5);
    // The scroll list's rows below its mask are still listed, in drawing order after the list.
    ASSERT_TRUE(byPath.count(root + "Scroll View/Content/Row 40"));
  }
  fs::remove_all(dir);
}

TEST(Program, SeveralCaptureFramesWriteOnePictureEach) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("patroller-shots-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The frames are given out of order on purpose. --frames 9 decides which frame "end" is, and
  // with three captures each file gets a suffix.
  Result r = RunGame("--scene 'SC Test Range' --screenshot '" + (dir / "demo.png").string() +
                     "' --at-frame 6,end,3 --frames 9 --seed 2 --profile '" + (dir / "p").string() + "' --content '" +
                     Content() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* name : {"demo-3.png", "demo-6.png", "demo-end.png"}) {
    std::ifstream f(dir / name, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    // Bytes 1 to 3 of the PNG signature spell its name. A missing file leaves the buffer zeroed
    // and fails here too.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG") << name;
  }
  // With several captures the plain name is not written.
  EXPECT_FALSE(fs::exists(dir / "demo.png"));
  EXPECT_NE(r.out.find("\"frames\":9,"), std::string::npos) << r.out;
  // Without "end" the run stops at the last capture instead of the headless default of 600 frames.
  r = RunGame("--scene 'SC Test Range' --screenshot '" + (dir / "one.png").string() + "' --at-frame 4 --profile '" +
              (dir / "p").string() + "' --content '" + Content() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "one.png"));
  EXPECT_NE(r.out.find("\"frames\":4,"), std::string::npos) << r.out;
  // The word is refused while the options are parsed, so nothing is rendered and no file appears.
  EXPECT_EQ(RunGame("--screenshot x.png --at-frame soon").code, 2);
  fs::remove_all(dir);
}

// A screenshot that could not be taken is a failure, never a silent success.
TEST(Program, AScreenshotNotTakenExitsOne) {
  namespace fs = std::filesystem;
  // Holds a small content folder whose only object has no camera, beside the pictures and the
  // profile.
  fs::path dir = fs::temp_directory_path() / ("patroller-shot-" + std::to_string(::getpid()));
  fs::create_directories(dir / "content" / "scenes");
  std::ofstream(dir / "content" / "scenes" / "Dark.json") << R"({"objects": [{"name": "Nothing to see"}]})";
  fs::create_directories(dir / "content" / "data");  // the publisher kit's settings every game content holds
  fs::copy_file(Content() + "/data/quill_settings.json", dir / "content" / "data" / "quill_settings.json",
                fs::copy_options::overwrite_existing);
  struct Case {
    std::string args, says;
  };
  // Two ways to miss a picture: the run ends at frame 5 before the frame asked for, or the frame
  // comes but there is nothing to render it with. Both exit with 1, not 2, because the arguments
  // themselves are valid.
  const Case cases[] = {
      {"--scene 'SC Test Range' --frames 5 --at-frame 20 --content '" + Content() + "'",
       "ended at frame 5, before frame 20"},
      {"--scene Dark --at-frame 3 --content '" + (dir / "content").string() + "'", "no camera"},
  };
  for (const Case& c : cases) {
    const fs::path png = dir / "shot.png";
    Result r = RunGame("--screenshot '" + png.string() + "' --profile '" + (dir / "p").string() + "' " + c.args);
    EXPECT_EQ(r.code, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    // Failing must not leave an empty or half-written file behind that could pass for a picture.
    EXPECT_FALSE(fs::exists(png)) << c.args;
  }
  // The same run long enough does write it.
  Result ok =
      RunGame("--screenshot '" + (dir / "ok.png").string() + "' --scene 'SC Test Range' --at-frame 3 --profile '" +
              (dir / "p").string() + "' --content '" + Content() + "'");
  // Shows that the failures above come from their arguments and not from a machine that cannot
  // render.
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(fs::exists(dir / "ok.png"));
  fs::remove_all(dir);
}

// Both variables are removed, since either one alone lets the program go on to open a window.
// Unsetting them makes the result the same on a desktop and on a build server.
TEST(Program, NoDisplayWithoutHeadlessSaysSoAndExitsTwo) {
  Result r = RunGame("--scene 'SC Demo'", "env -u DISPLAY -u WAYLAND_DISPLAY ");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
}

namespace {
// Removes the one field that differs between equal runs. The comma after it stays, so the result
// is for comparing as text, not for parsing. A line without the field comes back unchanged.
std::string WithoutWallTime(std::string line) {
  size_t a = line.find("\"wall_ms\":");
  if (a == std::string::npos) return line;
  size_t b = line.find(',', a);
  return line.erase(a, b - a);
}
// Takes the last object that begins with the scene key, up to the end of its line, because stage
// reports and stderr lines share the same output. Without one it returns an empty string, which
// fails the callers' checks.
std::string SummaryLine(const std::string& out) {
  size_t a = out.rfind("{\"scene\"");
  if (a == std::string::npos) return "";
  return out.substr(a, out.find('\n', a) - a);
}
// Only names the folder and clears what an earlier run with the same process id left; the program
// creates it. The caller removes it afterwards.
std::string FreshProfile(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / ("patroller-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir.string();
}
}  // namespace

// Plays the same seed twice, each time from its own new profile, so that nothing saved by the
// first run can reach the second. Equal summaries then mean that the game depends on the seed and
// the saved state alone.
TEST(Autoplay, BotWinsTheTestRangeFromAFreshProfileAndRepeatsWithTheSameSeed) {
  std::string summaries[2];
  for (int run = 0; run < 2; ++run) {
    std::string profile = FreshProfile("win" + std::to_string(run));
    // The bot ends the run after its one stage; 20000 frames, about 333 s of game time, only bound
    // a run that never gets there.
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

TEST(Program, FrameTimesTellTheBattlesFramesFromThePagesAround) {
  const std::string profile = FreshProfile("frames");
  // Beside the profile folder rather than in it, because the folder is deleted before the file is
  // read.
  const std::string file = profile + "-frames.txt";
  Result r = RunGame("--headless --autoplay --scene 'SC Test Range' --frames 20000 --seed 11 --profile '" + profile +
                     "' --frame-times '" + file + "' --content '" + Content() + "'");
  std::filesystem::remove_all(profile);
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream in(file);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "frame\tus\tscene\tbattle");
  // The battle runs from the scene's start until it is won; the result page after it is not battle.
  long long frames = 0, battleAfterFirst = 0, lastBattle = 0, firstPage = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
    ASSERT_EQ(cols.size(), 4u) << line;
    ASSERT_TRUE(cols[3] == "0" || cols[3] == "1") << line;
    ++frames;
    if (cols[3] == "1") {
      lastBattle = frames;
      // The first row is left out because the program's own battle count leaves out the scene's
      // load frame; only then can the two numbers be equal.
      if (frames > 1) ++battleAfterFirst;
    } else if (!firstPage) {
      firstPage = frames;
    }
  }
  std::filesystem::remove(file);
  // More than 300 frames is over five seconds of play, enough to rule out a battle flag that is
  // set just briefly.
  EXPECT_GT(battleAfterFirst, 300);
  // Holds only if battle rows form one unbroken run from the start; with no page row at all
  // firstPage is 0 and this fails.
  EXPECT_GT(firstPage, lastBattle) << "a page frame came before the battle ended";
  EXPECT_GT(frames, lastBattle);
  // The headless summary on stderr counts the same battle frames.
  EXPECT_NE(r.out.find("\"battle_frames\":" + std::to_string(battleAfterFirst) + ","), std::string::npos) << r.out;
}

// The counterpart of the winning run: a lost stage is still a completed run, so the exit code
// stays 0 and the result is told only in the summary.
TEST(Autoplay, BotLosesTheSiegeBuiltToBeLost) {
  std::string profile = FreshProfile("lose");
  Result r = RunGame("--headless --autoplay --scene 'SC Test Siege' --frames 30000 --seed 3 --profile '" + profile +
                     "' --content '" + Content() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string s = SummaryLine(r.out);
  EXPECT_NE(s.find("\"result\":\"lost\""), std::string::npos) << s;
  // The hit points the stage ended with, not the refill that follows a loss.
  size_t hp = s.find("\"hp\":");
  ASSERT_NE(hp, std::string::npos) << s;
  // Skips the five characters of the key; stoi reads the number, sign included, and stops at the
  // comma.
  EXPECT_LE(std::stoi(s.substr(hp + 5)), 0) << s;
  std::filesystem::remove_all(profile);
}

// The novice's late, wandering aim shows as time: on each seed it clears the range, and
// takes far longer than the expert. Its draws are the seed's, so a run repeats exactly.
TEST(Autoplay, TheNoviceClearsTheTestRangeFarSlowerThanTheExpert) {
  // Returns the summary as JSON without its wall time, so two runs can be compared whole. Inside
  // it EXPECT is used because ASSERT cannot leave a function that returns a value.
  auto play = [](const std::string& skill, int seed) {
    std::string profile = FreshProfile("skill-" + skill);
    Result r = RunGame("--headless --autoplay --scene 'SC Test Range' --frames 20000 --seed " + std::to_string(seed) +
                       " --bot-skill " + skill + " --profile '" + profile + "' --content '" + Content() + "'");
    std::filesystem::remove_all(profile);
    EXPECT_EQ(r.code, 0) << r.out;
    nlohmann::json j = nlohmann::json::parse(SummaryLine(r.out), nullptr, false);
    if (j.is_object()) j.erase("wall_ms");
    return j;
  };
  for (int seed = 1; seed <= 3; ++seed) {
    nlohmann::json expert = play("expert", seed), novice = play("novice", seed);
    ASSERT_TRUE(expert.is_object() && novice.is_object()) << "seed " << seed;
    EXPECT_EQ(expert.value("result", ""), "won") << expert.dump();
    EXPECT_EQ(novice.value("result", ""), "won") << novice.dump();
    // At least a quarter longer, in whole numbers: if the expert needs 800 frames, the novice must
    // need more than 1000.
    EXPECT_GT(novice.value("frames", 0), expert.value("frames", 0) * 5 / 4) << "seed " << seed << "\n"
                                                                            << expert.dump() << "\n"
                                                                            << novice.dump();
    if (seed == 1) {
      // One repeat on one seed is enough to show that the novice's errors are drawn from the seed,
      // and keeps the test short.
      EXPECT_EQ(play("novice", seed), novice);
    }
  }
}

// Works on one profile throughout: wins two stages, starts three times without playing, then moves
// the saved position past the last area. The steps depend on each other, so their order has to
// stay.
TEST(Autoplay, ASavedGameStartsAgainOnTheSameStageAndTheEndStartsEndlessPlay) {
  std::string profile = FreshProfile("again");
  const std::string common = " --profile '" + profile + "' --content '" + Content() + "'";
  Result played = RunGame("--headless --autoplay --stages 2 --seed 4" + common);
  ASSERT_EQ(played.code, 0) << played.out;
  std::string lastWon = SummaryLine(played.out);
  ASSERT_NE(lastWon.find("\"stages_won\":2"), std::string::npos) << lastWon;
  // Cuts the summary at its first comma, which leaves just the scene field to compare with later
  // starts.
  lastWon = lastWon.substr(0, lastWon.find(','));

  std::string first;
  for (int start = 0; start < 3; ++start) {
    // Long enough for the boot screen to hand over to the stage.
    Result r = RunGame("--headless --frames 120" + common);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string scene = SummaryLine(r.out);
    scene = scene.substr(0, scene.find(','));
    EXPECT_EQ(scene.find("SC Boot"), std::string::npos) << "the boot screen did not load a stage";
    EXPECT_NE(scene, lastWon) << "the start went back to a stage already won";
    // The first start sets what the other two must repeat; if merely opening the game moved the
    // saved position on, the second start would differ.
    if (start == 0) first = scene;
    EXPECT_EQ(scene, first) << "start " << start;
  }

  // Past the last boss: the level index equals the number of areas.
  std::ifstream global(Content() + "/data/global_data.json");
  std::stringstream text;
  text << global.rdbuf();
  std::string json = text.str();
  int areas = 0;
  // Counts the key in the raw text, one for each area, so the test follows the content when areas
  // are added.
  for (size_t at = json.find("\"Stages\""); at != std::string::npos; at = json.find("\"Stages\"", at + 1)) ++areas;
  ASSERT_GT(areas, 0);
  {
    // The braces close the store before the program opens the same database.
    auto store = engine::Store::Open(profile + "/profile.db");
    // Levels count from 0, so with 5 areas the last is 4 and 5 is one past it.
    store->SetInt("currentLevelId", areas);
    store->SetInt("currentStageId", 0);
  }
  // Each start draws a random stage: enough seeds that the draw meets every kind of stage.
  for (int seed = 1; seed <= 12; ++seed) {
    Result r = RunGame("--headless --frames 120 --seed " + std::to_string(seed) + common);
    EXPECT_EQ(r.code, 0) << "seed " << seed << "\n" << r.out;
    // Only the form of the scene's name is checked, since which stage is drawn depends on the
    // seed.
    EXPECT_NE(SummaryLine(r.out).find("{\"scene\":\"SC "), std::string::npos) << r.out;
    EXPECT_EQ(SummaryLine(r.out).find("SC Boot"), std::string::npos) << r.out;
  }
  std::filesystem::remove_all(profile);
}

// From a fresh profile, the outside services hear the game start and the first stage's
// start and completion, each as one JSON line in the profile's events.jsonl.
TEST(Program, FirstStageIsReportedToThePublishersAnalytics) {
  namespace fs = std::filesystem;
  fs::path profile = fs::temp_directory_path() / ("patroller-events-" + std::to_string(::getpid()));
  fs::remove_all(profile);
  // The stage is won by the bot, which the check on the result makes sure of; without a win there
  // would be no completion to look for.
  Result r = RunGame("--headless --autoplay --scene 'SC Village' --seed 3 --profile '" + profile.string() +
                     "' --content '" + Content() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find("\"result\":\"won\""), std::string::npos) << r.out;
  std::ifstream in(profile / "events.jsonl");
  std::vector<std::string> analytics;
  for (std::string line; std::getline(in, line);) {
    // Each line of the file has to begin with its time, whichever service wrote it; only the
    // analytics ones are kept.
    ASSERT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
    if (line.find("\"service\":\"analytics\"") != std::string::npos) analytics.push_back(line);
  }
  fs::remove_all(profile);
  // Counts lines rather than just finding one, so an event reported twice fails as surely as a
  // missing one.
  auto has = [&](const std::string& text) {
    return std::count_if(analytics.begin(), analytics.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  // has() needs the fields side by side in this order, so a change in how events are written shows
  // up here too.
  EXPECT_EQ(has("\"event\":\"game_start\""), 1) << r.out;
  EXPECT_EQ(has("\"event\":\"mission_started\",\"mission\":\"1-1\""), 1);
  EXPECT_EQ(has("\"event\":\"mission_completed\",\"mission\":\"1-1\""), 1);
  EXPECT_EQ(has("mission_failed"), 0);
}

TEST(Program, CheckContentFailsOnEachKindOfBadContent) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("patroller-check-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "empty");
  // The unspoiled copy is checked first. If it failed, the errors of the spoiled copies below
  // would prove nothing.
  fs::copy(Content(), dir / "good", fs::copy_options::recursive);
  Result ok = RunGame("--check-content --content '" + (dir / "good").string() + "'");
  ASSERT_EQ(ok.code, 0) << ok.out;

  // Each case spoils a copy of the shipped content in one way.
  auto copyWith = [&](const std::string& tag, const std::function<void(const fs::path&)>& spoil) {
    // Each case gets a whole copy of its own, so one fault cannot show up in another case's
    // message.
    fs::path c = dir / tag;
    fs::copy(dir / "good", c, fs::copy_options::recursive);
    spoil(c);
    return c.string();
  };
  // Changes the first match only. The file is read completely before it is opened for writing,
  // which empties it. ASSERT here leaves just this lambda, but it still marks the test as failed
  // if the content no longer holds the text.
  auto replaceIn = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    std::ofstream(file) << s.replace(at, from.size(), to);
  };
  struct Case {
    std::string content, says;
  };
  // The spoiled copies are made while this table is built, before the first check runs. The folder
  // "missing" is not created at all, and "empty" exists without content, which gives two different
  // messages.
  const Case cases[] = {
      {(dir / "missing").string(), "no content folder at " + (dir / "missing").string()},
      {(dir / "empty").string(), "it is empty"},
      {copyWith("scene",
                [](const fs::path& c) {
                  std::ofstream(c / "scenes" / "SC Broken.json")
                      << R"({"objects": [{"components": [{"type": "Nope"}]}]})";
                }),
       "SC Broken.json: $.objects[0].components[0].type: expected a registered component type"},
      {copyWith("prefab",
                [&](const fs::path& c) {
                  // Puts a word in front of the real name, so the reference is well formed but no
                  // such template exists. The case after it puts "../" there instead, which must
                  // be refused for its form and not looked up outside the folder.
                  replaceIn(c / "templates" / "PF Bullet Cannon.json", "\"hitPrefab\": \"", "\"hitPrefab\": \"Nope ");
                }),
       "].hitPrefab: expected the name of a template in content/templates"},
      {copyWith("outside",
                [&](const fs::path& c) {
                  replaceIn(c / "templates" / "PF Bullet Cannon.json", "\"hitPrefab\": \"", "\"hitPrefab\": \"../");
                }),
       "].hitPrefab: expected the name of a template (a plain name"},
  };
  for (const Case& c : cases) {
    Result r = RunGame("--check-content --content '" + c.content + "'");
    EXPECT_EQ(r.code, 2) << c.content << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.content << "\n" << r.out;
  }
  // A start with a missing content folder names it too.
  Result r = RunGame("--headless --frames 1 --content '" + (dir / "missing").string() + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("no content folder at"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

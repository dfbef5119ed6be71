// Replays: the file round-trips exactly, bad files are named by line, and a recorded run
// plays back to the same lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_command_for_tests.h"
#include "app/replay.h"
#include "engine/core/time.h"
#include "engine/store/store.h"

namespace {
namespace fs = std::filesystem;
using patroller::app::ProfileValue;
using patroller::app::Replay;
using T = engine::InputEvent::Type;

// The process id keeps test programs running at once out of each other's files. Within one process
// the same name gives the same path, so tests that must not share a file pick different names.
// Nothing is created here.
fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("patroller-replay-test-" + std::to_string(::getpid()) + "-" + name);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so callers check the text they expect.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the next line runs.
void WriteAll(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A header whose values sit where a text format is likely to slip: the largest 64-bit seed, a
// scene name with quotes and backslashes, and flags that differ from their defaults. editorAds
// stays false so that both states of a flag are read back.
Replay SampleHeader() {
  Replay h;
  h.version = "9.9.9+content.0123456789abcdef";
  h.seed = std::numeric_limits<uint64_t>::max();
  h.clock = 1798000000;
  h.source = "window";
  h.scene = "SC \"Quoted\" \\ Scene";
  h.screen = "720x1280";
  h.ads = "slow";
  h.lang = "de";
  h.dev = true;
  h.stages = 3;
  h.show = "settings";
  h.showColliders = true;
  // The first value is the smallest int, written as a subtraction because 2147483648 does not fit
  // an int. The others separate a stored zero from no value, the text "1" from the number 1, and
  // an empty text from a missing one; the odd bytes need escaping to stay on one line.
  h.profile = {{"coin", true, -2147483647 - 1, ""},
               {"zero", true, 0, ""},
               {"looks like a number", false, 0, "1"},
               {"odd bytes", false, 0, std::string("line\nbreak \"q\" \\ \xff\x01 tab\t", 22)},
               {"empty", false, 0, ""}};
  return h;
}
}  // namespace

// Drives the writer through a short run as the game would, reads the file back and compares field
// by field. Frames are given in rising order, since the reader refuses a line whose frame is
// before the last one.
TEST(ReplayFile, WritesAndReadsBackEveryEventAndSavedValueExactly) {
  const fs::path file = TempPath("roundtrip");
  Replay h = SampleHeader();
  // The coordinates are hard to print: 0.1f has no exact binary form, -3.4e38f is close to the
  // lowest float, and 1e-45f below becomes the smallest positive one. Too few digits in the file
  // would bring back a different float.
  engine::InputEvent move{T::PointerMove, {0.1f, -3.4e38f}};
  engine::InputEvent down{T::PointerDown, {1e-45f, 540.25f}, 2};
  engine::InputEvent up{T::PointerUp, {123456.789f, 0}, 0};
  engine::InputEvent scroll{T::Scroll, {0, -1}};
  // A negative finger id that needs 64 bits; a 32-bit or unsigned path through the file would
  // change it.
  engine::InputEvent fingerDown{.type = T::FingerDown, .position = {3, 4}, .finger = -9000000000000000000};
  engine::InputEvent fingerMove{.type = T::FingerMove, .position = {5, 6}, .finger = 7};
  engine::InputEvent fingerUp{.type = T::FingerUp, .position = {7, 8}, .finger = 7};
  engine::InputEvent keyDown{.type = T::KeyDown, .key = engine::Key::Escape};
  engine::InputEvent keyUp{.type = T::KeyUp, .key = engine::Key::Alpha3};
  engine::InputEvent cancel{.type = T::CancelAll};
  // The Events calls below, flattened into one list in the order they are made. Several events may
  // share a frame, and their order within it must survive.
  std::vector<Replay::Event> want = {{1, move},       {1, down},      {4, up},       {4, scroll}, {9, fingerDown},
                                     {9, fingerMove}, {10, fingerUp}, {10, keyDown}, {11, keyUp}, {11, cancel}};
  patroller::app::ReplayWriter w;
  std::string error;
  ASSERT_TRUE(w.Open(file.string(), h, error)) << error;
  // The writer's last length starts at -1, so the first step differs from it and is written even
  // though no step came before.
  w.Step(1, 60000);
  w.Events(1, {move, down});
  w.Step(2, 60000);  // unchanged: not written again
  w.Events(4, {up, scroll});
  // The second length to reach the file. With the one from frame 1 it makes two steps, which the
  // TicksOf checks below look up.
  w.Step(5, 1234);
  w.Events(9, {fingerDown, fingerMove});
  w.Events(10, {fingerUp, keyDown});
  w.Events(11, {keyUp, cancel});
  // The same frame as the last events: a frame number may repeat from line to line, it just may
  // not go back.
  w.Resize(11, 1280, 720);
  ASSERT_TRUE(w.Finish(12, "0123456789abcdef", error)) << error;

  Replay r;
  // The expected version is the header's own, so the version check passes and the rest of the file
  // is read. A failure prints the whole file beside the error, since the error gives a line
  // number.
  ASSERT_TRUE(patroller::app::ReadReplay(file.string(), h.version, r, error)) << error << "\n" << ReadAll(file);
  fs::remove(file);
  EXPECT_EQ(r.seed, h.seed);
  EXPECT_EQ(r.clock, h.clock);
  EXPECT_EQ(r.source, "window");
  EXPECT_EQ(r.scene, h.scene);
  EXPECT_EQ(r.screen, "720x1280");
  EXPECT_EQ(r.ads, "slow");
  EXPECT_EQ(r.lang, "de");
  EXPECT_TRUE(r.dev);
  EXPECT_FALSE(r.editorAds);
  EXPECT_EQ(r.stages, 3);
  EXPECT_EQ(r.show, "settings");
  EXPECT_TRUE(r.showColliders);
  ASSERT_EQ(r.profile.size(), h.profile.size());
  for (size_t i = 0; i < h.profile.size(); ++i) {
    EXPECT_EQ(r.profile[i].key, h.profile[i].key);
    // The type is compared apart from the value: the text "1" and the number 1 must not be taken
    // for each other.
    EXPECT_EQ(r.profile[i].isInt, h.profile[i].isInt) << h.profile[i].key;
    EXPECT_EQ(r.profile[i].intValue, h.profile[i].intValue) << h.profile[i].key;
    EXPECT_EQ(r.profile[i].text, h.profile[i].text) << h.profile[i].key;
  }
  EXPECT_EQ(r.endFrame, 12);
  EXPECT_EQ(r.outcome, "0123456789abcdef");
  // Steps are sparse, so a frame takes the length of the last step at or before it. With steps at
  // 1 and 5, frame 4 still has 60000 ticks, frame 5 has 1234, and so does frame 12, long after the
  // last step.
  EXPECT_EQ(r.TicksOf(1), 60000);
  EXPECT_EQ(r.TicksOf(4), 60000);
  EXPECT_EQ(r.TicksOf(5), 1234);
  EXPECT_EQ(r.TicksOf(12), 1234);
  // An ASSERT, because the lines after it index the first element.
  ASSERT_EQ(r.resizes.size(), 1u);
  EXPECT_EQ(r.resizes[0].frame, 11);
  EXPECT_EQ(r.resizes[0].width, 1280);
  EXPECT_EQ(r.resizes[0].height, 720);
  ASSERT_EQ(r.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Fields an event does not use are compared too, so they must come back with their default
    // values.
    const engine::InputEvent &a = r.events[i].event, &b = want[i].event;
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(r.events[i].frame, want[i].frame);
    EXPECT_EQ(a.type, b.type);
    // Bit for bit: a replay that rounds a pointer position is a different game.
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.button, b.button);
    EXPECT_EQ(a.finger, b.finger);
    EXPECT_EQ(a.key, b.key);
  }
}

// ReplayInput takes the frame from engine::Time::frameCount, so the test sets that by hand and
// drains once per frame, as a running game would.
TEST(ReplayFile, ReplayInputGivesEachFrameItsOwnEvents) {
  engine::InputEvent a{T::PointerMove, {1, 1}}, b{T::PointerDown, {2, 2}}, c{T::PointerUp, {3, 3}};
  patroller::app::ReplayInput in({{2, a}, {2, b}, {5, c}});
  // Seven lists so that the frame number is the index: frames 1 to 6 use got[1] to got[6], and
  // got[0] stays unused.
  std::vector<std::vector<engine::InputEvent>> got(7);
  for (int64_t f = 1; f <= 6; ++f) {
    engine::Time::frameCount = f;
    in.Drain(got[static_cast<size_t>(f)]);
  }
  // The counter is shared by the whole process; left at 6 it would leak into tests that run later.
  engine::Time::frameCount = 0;
  EXPECT_TRUE(got[1].empty());
  ASSERT_EQ(got[2].size(), 2u);
  EXPECT_EQ(got[2][0].type, T::PointerMove);
  EXPECT_EQ(got[2][1].type, T::PointerDown);
  // Frames 3 and 4 lie between events and must not receive the one from frame 5 early. Frame 6
  // comes after the last event, where the source has run out.
  EXPECT_TRUE(got[3].empty() && got[4].empty() && got[6].empty());
  ASSERT_EQ(got[5].size(), 1u);
  EXPECT_EQ(got[5][0].position.x, 3);
}

// Each case is a whole file with one mistake. The reader must blame the right line and say what it
// wanted there, so that a file edited by hand can be mended from the message.
TEST(ReplayFile, MalformedFilesNameTheFileTheLineAndWhatWasExpected) {
  const std::string v = "1.0+content.00";
  const std::string head = "patroller-replay 1\nversion \"" + v +
                           "\"\nseed 1\nclock 0\nsource bot\nscene \"SC Boot\"\nscreen 1080x1920\nads fill\nlang "
                           "\"en\"\ndev 0\neditor-ads 0\n";
  // The line is the one the error must name, and the expected text is a part of the message, not
  // all of it.
  struct Case {
    std::string text;
    int line;
    std::string expected;
  };
  const Case cases[] = {
      {"", 1, "\"patroller-replay 1\", got the end of the file"},
      {"{\"seed\": 1}\n", 1, "is this a replay file?"},
      {"patroller-replay 2\n", 1, "\"patroller-replay 1\""},
      {"patroller-replay 1\nseed 1\nprofile 0\n", 3, "the \"version\" line before the profile"},
      {head + "colour blue\n", 12, "one of version, seed"},
      {head + "seed 2\n", 12, "one \"seed\" line, not a second"},
      {"patroller-replay 1\nversion \"" + v + "\"\nseed -1\n", 3, "a seed from 0 to 18446744073709551615, got \"-1\""},
      {"patroller-replay 1\nversion \"" + v + "\"\nscene \"SC Boot\n", 3, "a closing quote"},
      {"patroller-replay 1\nversion \"" + v + "\"\nscene \"a\\q\"\n", 3, "escapes"},
      {head + "dev 2\n", 12, "one \"dev\" line, not a second"},
      {head + "profile 2\nkv \"coin\" int 5\n7 move 1 2\n", 14, "a \"kv\" line (1 saved values still to come)"},
      {head + "profile 1\nkv \"coin\" float 5\n", 13, "int or text, got \"float\""},
      {head + "profile 1\nkv \"coin\" int 4294967296\n", 13, "a whole number from -2147483648 to 2147483647"},
      {head + "profile 0\n3 jump 1 2\n", 13, "one of move, down, up"},
      {head + "profile 0\n3 move 1\n", 13, "y, got the end of the line"},
      {head + "profile 0\n3 move 1 nan\n", 13, "y, got \"nan\""},
      {head + "profile 0\n3 move 1 2 3\n", 13, "move x y, and nothing after it"},
      {head + "profile 0\n3 key-down Hyperspace\n", 13, "a key name such as Escape or Alpha1, got \"Hyperspace\""},
      {head + "profile 0\n5 move 1 2\n4 move 1 2\n", 14, "frame 4 not before frame 5"},
      {head + "profile 0\nstep 1 9999999\n", 13, "a frame length from 0 to 3600000 ticks"},
      {head + "profile 0\n5 move 1 2\n", 14, "an \"end FRAME\" line (was the recording cut short?), got the end"},
      {head + "profile 0\noutcome 0123456789abcdef\nend 3\n4 move 1 2\n", 15, "nothing after the end line"},
      {head + "profile 0\n3 move 1 2\nend 3\n", 14, "an \"outcome HEX\" line before the end"},
      {head + "profile 0\noutcome 0123456789ABCDEF\n", 13, "16 lower-case hex digits, got \"0123456789ABCDEF\""},
      {head + "profile 0\noutcome 0123456789abcdef\n3 move 1 2\n", 14, "the \"end FRAME\" line after the outcome"},
      {head + "profile 0\n4 screen 0x720\n", 13, "a screen size WIDTHxHEIGHT of 1 to 16384 pixels each, got \"0x720\""},
      {head + "profile 0\n4 screen 1280x720\n3 move 1 2\n", 14, "frame 3 not before frame 4"},
      {head + "profile 0\n\nend 3\n", 13, "a line, not an empty one"},
  };
  const fs::path file = TempPath("bad");
  // One path serves all the cases, as WriteAll replaces the content. The Replay and the error are
  // new each time, so nothing carries over from the case before.
  for (const Case& c : cases) {
    WriteAll(file, c.text);
    Replay r;
    std::string error;
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(patroller::app::ReadReplay(file.string(), v, r, error));
    EXPECT_EQ(error.rfind(file.string() + ":" + std::to_string(c.line) + ": expected ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  fs::remove(file);
}

// The two versions share the program's number and differ in the content digest alone, which is
// enough to refuse. The message gives the recorded version first, then the running one.
TEST(ReplayFile, AnotherVersionIsRefusedNamingBoth) {
  const fs::path file = TempPath("version");
  patroller::app::ReplayWriter w;
  std::string error;
  Replay h = SampleHeader();
  h.version = "0.9.0+content.aaaaaaaaaaaaaaaa";
  ASSERT_TRUE(w.Open(file.string(), h, error)) << error;
  ASSERT_TRUE(w.Finish(1, "0123456789abcdef", error)) << error;
  Replay r;
  EXPECT_FALSE(patroller::app::ReadReplay(file.string(), "0.9.0+content.bbbbbbbbbbbbbbbb", r, error));
  EXPECT_NE(error.find("recorded by Patroller 0.9.0+content.aaaaaaaaaaaaaaaa, this is 0.9.0+content.bbbbbbbbbbbbbbbb"),
            std::string::npos)
      << error;
  fs::remove(file);
}

// Makes one change at a time to a small folder and compares with the first digest, going back to
// the starting state between changes.
TEST(ReplayFile, ContentDigestChangesWithAnyFileAndOnlyThen) {
  const fs::path dir = TempPath("content");
  // A file left from an earlier process with the same id would become part of the digest.
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  WriteAll(dir / "data" / "a.json", "{\"hp\": 100}");
  WriteAll(dir / "b.json", "{}");
  const std::string base = patroller::app::ContentDigest(dir.string());
  EXPECT_EQ(base.size(), 16u);
  EXPECT_EQ(patroller::app::ContentDigest(dir.string()), base);
  // The new text is as long as the old, so a digest of names and sizes alone would miss it.
  WriteAll(dir / "data" / "a.json", "{\"hp\": 101}");
  EXPECT_NE(patroller::app::ContentDigest(dir.string()), base) << "one changed byte";
  // Writing the old bytes again gives the file a new write time, but the digest must return to its
  // first value: it may not depend on times.
  WriteAll(dir / "data" / "a.json", "{\"hp\": 100}");
  EXPECT_EQ(patroller::app::ContentDigest(dir.string()), base) << "the same bytes again";
  // The bytes stay the same and the relative path changes, which must count as other content.
  fs::rename(dir / "b.json", dir / "c.json");
  EXPECT_NE(patroller::app::ContentDigest(dir.string()), base) << "a renamed file";
  // The old name comes back first; otherwise the next check would pass because of the rename and
  // prove nothing about the empty file.
  fs::rename(dir / "c.json", dir / "b.json");
  WriteAll(dir / "data" / "empty.json", "");
  EXPECT_NE(patroller::app::ContentDigest(dir.string()), base) << "an added empty file";
  fs::remove_all(dir);
  // The real content folder ties the two functions together: GameVersion has to end in the digest
  // that ContentDigest gives for the same root.
  const std::string shipped = std::string(PATROLLER_SOURCE_DIR) + "/content";
  EXPECT_TRUE(patroller::app::GameVersion(shipped).ends_with("content." + patroller::app::ContentDigest(shipped)));
}

// Copies a saved game from one store to another that already holds values, and checks that the
// target ends up with the snapshot and nothing else.
TEST(ReplayFile, ASavedGameComesBackWithItsTypes) {
  auto from = engine::Store::OpenInMemory();
  from->SetInt("coin", 0);
  from->SetInt("hp", -5);
  from->SetString("name", "1");
  from->SetString("weapons", "");
  std::vector<ProfileValue> snap = patroller::app::SnapshotProfile(*from);
  auto to = engine::Store::OpenInMemory();
  // Two values that must not survive: a key the snapshot lacks, and a key it has with another
  // type. Restoring replaces the whole store rather than merging into it.
  to->SetInt("left over", 3);
  to->SetString("coin", "text before");
  ASSERT_TRUE(patroller::app::RestoreProfile(*to, snap));
  EXPECT_EQ(to->Keys(), (std::vector<std::string>{"coin", "hp", "name", "weapons"}));
  // The fallback 7 tells a stored 0 from a missing or wrongly typed value, which would give 7.
  EXPECT_EQ(to->GetInt("coin", 7), 0);
  EXPECT_EQ(to->GetInt("hp"), -5);
  EXPECT_EQ(to->GetString("name"), "1");
  EXPECT_EQ(to->GetInt("name", 7), 7) << "a text stays text";
  // An empty text is still a saved value. Its key must exist, and asking for it as a number gives
  // the fallback, not 0.
  EXPECT_TRUE(to->HasKey("weapons"));
  EXPECT_EQ(to->GetInt("weapons", 7), 7);
}

// ---- The program -------------------------------------------------------------------------

namespace {
// The result of one run of the game program. The code starts at -1, so a result that was never
// filled in does not look like success.
struct GameRun {
  int code = -1;
  std::string out;  // stdout only: the lines a replay must repeat
  std::string err;
};

std::string Content() { return std::string(PATROLLER_SOURCE_DIR) + "/content"; }

// Runs the built program through the shell and waits for it. The arguments go in unquoted so that
// they can hold several options, so callers put single quotes around their paths. XDG_DATA_HOME
// points into the temporary folder, which keeps a run without --profile away from the player's own
// data.
GameRun Game(const std::string& args, const std::string& content = Content()) {
  const fs::path err = TempPath("stderr");
  const fs::path data = TempPath("data");
  std::string cmd = "env XDG_DATA_HOME='" + data.string() + "' '" + PATROLLER_BINARY + "' " + args + " --content '" +
                    content + "' 2>'" + err.string() + "'";
  patroller::testing::CommandResult ran = patroller::testing::RunCommand(cmd);
  GameRun r;
  r.code = ran.code;
  r.out = std::move(ran.out);
  // Standard error goes through a file so that it does not mix with the JSON lines on stdout. All
  // runs use the same file, so they must follow one another, and it is read and removed before
  // returning.
  r.err = ReadAll(err);
  fs::remove(err);
  return r;
}

// Every stdout line as JSON, with the wall time (the one thing a replay may change) taken out.
std::vector<nlohmann::ordered_json> Lines(const std::string& out) {
  // The ordered JSON type keeps keys as they were printed, so comparing dumps also notices a
  // changed key order.
  std::vector<nlohmann::ordered_json> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    // With exceptions off, a line that is not JSON yields a discarded value, and the next line
    // skips it.
    auto j = nlohmann::ordered_json::parse(l, nullptr, false);
    if (j.is_discarded()) continue;
    j.erase("wall_ms");
    lines.push_back(std::move(j));
  }
  return lines;
}

// The events the outside services heard, without the impression ids (unique per process).
std::vector<std::string> Events(const fs::path& file, size_t skip = 0) {
  // The skip counts lines from the top of the file. A caller that noted the length before a run
  // gets just what that run appended.
  std::vector<std::string> out;
  std::ifstream in(file);
  static const std::regex id("\"impression\":\"[^\"]*\"");
  for (std::string l; std::getline(in, l);)
    if (skip > 0) --skip;
    else out.push_back(std::regex_replace(l, id, "\"impression\":\"\""));
  return out;
}

// Unlike TempPath, this also clears what is there, so a run given the path as its profile starts
// with no saved game.
fs::path Fresh(const std::string& name) {
  fs::path p = TempPath(name);
  fs::remove_all(p);
  return p;
}
}  // namespace

// Three runs build on one another: the first fills a profile, the second records from that
// profile, and the third replays the second in an empty folder. Lines, events and saved values
// must then agree between the second and third.
TEST(Replay, PlaysARecordedRunFromASavedGameBackToTheSameLinesAndEvents) {
  const fs::path profile = Fresh("saved"), again = Fresh("again");
  const fs::path first = TempPath("first.replay"), second = TempPath("second.replay");
  // One stage into a fresh profile, then a recording that starts from what it saved.
  GameRun a = Game("--headless --autoplay --stages 1 --seed 3 --profile '" + profile.string() + "' --record '" +
                   first.string() + "'");
  ASSERT_EQ(a.code, 0) << a.out << a.err;
  // The second run appends to the same events file, so its own events begin after this many lines.
  const size_t eventsBefore = Events(profile / "events.jsonl").size();
  GameRun b = Game("--headless --autoplay --stages 1 --seed 4 --profile '" + profile.string() + "' --record '" +
                   second.string() + "'");
  ASSERT_EQ(b.code, 0) << b.out << b.err;
  const std::string file = ReadAll(second);
  // The two checks keep the comparison from being hollow: the recording must start from a real
  // saved game and must hold input.
  ASSERT_NE(file.find("\nkv \"coin\" int "), std::string::npos) << "the saved game is in the file";
  ASSERT_NE(file.find(" down "), std::string::npos) << "the bot's presses are in the file";

  // No seed, stage count or bot is given; those come from the file. The new profile folder shows
  // that the starting values do too.
  GameRun r = Game("--replay '" + second.string() + "' --profile '" + again.string() + "'");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::vector<nlohmann::ordered_json> recorded = Lines(b.out), replayed = Lines(r.out);
  ASSERT_FALSE(recorded.empty()) << b.out;
  ASSERT_EQ(replayed.size(), recorded.size()) << r.out;
  // The stage lines and the summary, its tally of the stages included: a replay plays without the bot.
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i].dump(), recorded[i].dump()) << "line " << i;
  // Every mission start, ad and purchase the services heard, in the same order at the same times.
  std::vector<std::string> heard = Events(profile / "events.jsonl", eventsBefore);
  // Two empty lists would also be equal, so the recorded run must have produced some events first.
  EXPECT_GT(heard.size(), 5u);
  EXPECT_EQ(Events(again / "events.jsonl"), heard);
  // The replay played in the folder it was given, from the saved game in its file.
  auto store = engine::Store::Open((again / "profile.db").string());
  auto played = engine::Store::Open((profile / "profile.db").string());
  // The fallbacks differ, so a key missing from both stores fails the check instead of passing as
  // equal.
  EXPECT_EQ(store->GetInt("coin", -1), played->GetInt("coin", -2));
  EXPECT_EQ(store->GetInt("currentStageId", -1), played->GetInt("currentStageId", -2));
  // Both stores are let go here, well before the folders under them are deleted at the end.
  store.reset();
  played.reset();

  // Without the bot's presses the run comes to another end: the replay says it drifted.
  std::string unpressed;
  {
    // Drops the press and release lines and keeps the rest, the header and recorded outcome
    // included, so the file still reads well but plays out differently. The spaces in the search
    // text leave key-down and key-up lines alone.
    std::istringstream in(file);
    for (std::string l; std::getline(in, l);)
      if (l.find(" down ") == std::string::npos && l.find(" up ") == std::string::npos) unpressed += l + "\n";
  }
  const fs::path drifted = TempPath("drifted.replay");
  WriteAll(drifted, unpressed);
  GameRun d = Game("--replay '" + drifted.string() + "'");
  // Code 1 means the replay was played and ended elsewhere; a replay refused before play exits
  // with 2, as the next test checks.
  EXPECT_EQ(d.code, 1) << d.err;
  EXPECT_NE(d.err.find("drifted.replay drifted: the run ended elsewhere than it was recorded to"), std::string::npos)
      << d.err;
  fs::remove(drifted);

  // The same seed from the same saved game plays the same game: the same lines, and the
  // same input at the same frames.
  const fs::path twin = Fresh("twin"), twinFile = TempPath("twin.replay");
  // The same options as the first run, again from an empty profile, so the two recordings can be
  // compared as text.
  GameRun t = Game("--headless --autoplay --stages 1 --seed 3 --profile '" + twin.string() + "' --record '" +
                   twinFile.string() + "'");
  ASSERT_EQ(t.code, 0) << t.out << t.err;
  EXPECT_EQ(Lines(t.out), Lines(a.out));
  // The start time differs between two real runs, so that line is cut from both files. The pattern
  // takes the newline on both sides, hence one is put back.
  static const std::regex clock("\nclock [0-9]+\n");
  EXPECT_EQ(std::regex_replace(ReadAll(twinFile), clock, "\n"), std::regex_replace(ReadAll(first), clock, "\n"));
  for (const fs::path& p : {profile, again, twin, first, second, twinFile}) fs::remove_all(p);
}

// Records a short run without the bot, shows that its file replays, and then spoils the file, the
// options or the content in turn. Since the unspoiled file plays, each refusal comes from the one
// thing changed.
TEST(Replay, RefusesAnotherVersionABrokenFileAndASavedGameOnDisk) {
  const fs::path profile = Fresh("refuse"), file = TempPath("short.replay");
  GameRun rec = Game("--headless --frames 5 --scene 'SC Demo' --seed 2 --profile '" + profile.string() +
                     "' --record '" + file.string() + "'");
  ASSERT_EQ(rec.code, 0) << rec.out << rec.err;
  const std::string text = ReadAll(file);
  ASSERT_NE(text.find("\nend 5\n"), std::string::npos) << text;
  GameRun ok = Game("--replay '" + file.string() + "'");
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(Lines(ok.out), Lines(rec.out));

  // The file names the version --version prints: the program's and its content's.
  GameRun version = Game("--version");
  ASSERT_EQ(version.code, 0) << version.err;
  // The search text is ten characters long, counting the newline and the opening quote, so v is
  // the first character of the version itself.
  const size_t v = text.find("\nversion \"") + 10;
  EXPECT_EQ("patroller " + text.substr(v, text.find('"', v) - v) + "\n", version.out);
  // Swaps the text between the quotes and keeps the rest of the file as recorded.
  const std::string other = text.substr(0, v) + "0.0.1+content.ffffffffffffffff" + text.substr(text.find('"', v));
  // Ends just before the newline in front of the end line, so the case below adds that newline
  // back.
  const std::string cut = text.substr(0, text.find("\nend "));
  const int cutLines = static_cast<int>(std::count(cut.begin(), cut.end(), '\n')) + 2;
  // The extra text is added to the command line. A replay may not start over an existing saved
  // game, and options that the file already settles, such as the seed, are refused beside it.
  struct Case {
    std::string text;
    std::string extra;
    std::string message;
  } cases[] = {
      {other, "", "recorded by Patroller 0.0.1+content.ffffffffffffffff, this is "},
      {cut + "\n", "", ":" + std::to_string(cutLines) + ": expected an \"end FRAME\" line"},
      {text, " --profile '" + profile.string() + "'", "profile.db exists"},
      {text, " --seed 4", "--seed"},
      {text, " --autoplay", "--autoplay"},
  };
  const fs::path edited = TempPath("edited.replay");
  for (const Case& c : cases) {
    WriteAll(edited, c.text);
    GameRun r = Game("--replay '" + edited.string() + "'" + c.extra);
    EXPECT_EQ(r.code, 2) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("\"frames\""), std::string::npos) << "no run, no summary: " << r.out;
  }

  // Files that cannot be had: named, exit 2, nothing played.
  GameRun missing = Game("--replay '" + (profile / "no such.replay").string() + "'");
  EXPECT_EQ(missing.code, 2) << missing.err;
  EXPECT_NE(missing.err.find("no such.replay: cannot read the replay"), std::string::npos) << missing.err;
  // The parent folder does not exist and opening a file does not create it. The program has to
  // notice this before it plays, so no summary may appear.
  GameRun unwritable =
      Game("--headless --frames 2 --scene 'SC Demo' --record '" + (profile / "no folder" / "x.replay").string() + "'");
  EXPECT_EQ(unwritable.code, 2) << unwritable.err;
  EXPECT_NE(unwritable.err.find("--record: cannot write"), std::string::npos) << unwritable.err;
  EXPECT_EQ(unwritable.out.find("\"frames\""), std::string::npos) << unwritable.out;

  // The same program over content with one changed byte is another game.
  const fs::path changed = Fresh("changed-content");
  // Works on a copy because the content folder belongs to the source tree. The added space means
  // nothing to a JSON parser, yet it changes the digest, which goes by bytes. The stream's own
  // block closes the file before the game reads it.
  fs::copy(Content(), changed, fs::copy_options::recursive);
  { std::ofstream(changed / "data" / "global_data.json", std::ios::app) << " "; }
  GameRun r = Game("--replay '" + file.string() + "'", changed.string());
  EXPECT_EQ(r.code, 2) << r.err;
  // Only the recorded version is spelled out; the digest of the changed copy is left open, as it
  // depends on the content.
  EXPECT_NE(r.err.find("recorded by Patroller " + text.substr(v, text.find('"', v) - v) + ", this is "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("\"frames\""), std::string::npos) << r.out;
  for (const fs::path& p : {profile, file, edited, changed}) fs::remove_all(p);
}

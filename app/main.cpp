// patroller: the game in a window, or headless for tests, benchmarks and the autoplay bot.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/autoplay.h"
#include "app/game_systems.h"
#include "app/platform.h"
#include "app/replay.h"
#include "app/register.h"
#include "app/summary_line.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_mesh.h"
#include "engine/render/screen.h"
#include "engine/services/mediation.h"
#include "ads/kit/retention.h"
#include "ads/local_ad_manager.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "progression/level_manager.h"
#include "app/show_view.h"
#include "ui/service_views.h"
#include "ui/ui_game.h"

namespace {
// The handler and the frame loop share only this flag; volatile sig_atomic_t is a type the
// language lets a signal handler write. Run reads it between frames and again after the loop, so
// an interrupted run still closes its recording and prints its summary, but is not blamed for
// missing captures or a drifted replay.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// The command line's values with their defaults. main fills it, ApplyReplay overwrites part of it
// for a replay, and Run works on its own copy.
struct Options {
  bool headless = false, autoplay = false, dev = false, fullscreen = false, checkContent = false, soundTest = false,
       showColliders = false;
  std::string scene = "SC Boot";
  std::string content;
  std::string profile;
  std::string screenshot;
  std::string dumpUi;
  std::string screen;  // WxH
  std::string lang = "en";
  // -1 means not given: frames then takes a default in Run or stays unlimited, and stages counts
  // as 1. The range checks in main refuse negative numbers, so a user cannot type it.
  int frames = -1, stages = -1;
  // Holds only until parsing: main clears the list and refills it from the --at-frame words, whose
  // own default is also 30.
  std::vector<int> atFrames{30};
  bool atEnd = false;  // "end" among the capture frames: the last frame drawn
  // Kept as text through option parsing so that ParseSeed decides what counts as a number; seed
  // has a meaning only once seedGiven is true.
  std::string seedText;
  uint64_t seed = 0;
  bool seedGiven = false;
  std::string ads = "fill";
  std::string show;
  bool editorAds = false;
  std::string botSkill = "expert";
  std::string record, replay;
  std::string frameTimes, bakeNav;
  bool version = false;
};

// Hands the exit code back so that a caller can report and leave in one statement. In this program
// 2 marks bad arguments, content or folders, and 1 a run that failed on the way.
int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "patroller: %s\n", line.c_str());
  return code;
}

// Decimal digits only: a sign or a value past 2^64-1 is refused, never wrapped.
bool ParseSeed(const std::string& text, uint64_t& out) {
  // 2^64-1 has 20 digits, so longer text is refused, even if it is only leading zeros. Twenty
  // digits can still be too many: 18446744073709551616 passes here and is stopped by from_chars.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Overflow shows in ec and leaves out as it was.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Puts a backslash before quotes and backslashes and drops control characters, so a newline inside
// an argument cannot break the one-line error it is quoted in.
std::string JsonEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they would
    // count as control characters and vanish.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    o += c;
  }
  return o;
}

// With several capture frames, frame N goes to FILE-N.png beside FILE.png.
std::string ShotPath(const std::string& file, const std::string& frame, size_t count) {
  // A single capture keeps the name it was given; count includes the "end" capture.
  if (count < 2) return file;
  size_t dot = file.rfind('.');
  // A dot with a slash after it belongs to a folder, not to an extension: "out.d/shot" with frame
  // 3 gives "out.d/shot-3", while "demo.png" gives "demo-3.png".
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) dot = file.size();
  return file.substr(0, dot) + "-" + frame + file.substr(dot);
}

// The options a replay's header decides, as the recorded run had them.
void ApplyReplay(const patroller::app::Replay& r, Options& o) {
  // The recorded input drives the game, so the bot stays off even when the recording was made with
  // it.
  o.headless = true;
  o.autoplay = false;
  o.seed = r.seed;
  o.seedGiven = true;
  o.scene = r.scene;
  o.screen = r.screen;
  o.ads = r.ads;
  o.lang = r.lang;
  o.dev = r.dev;
  o.editorAds = r.editorAds;
  o.show = r.show;
  o.showColliders = r.showColliders;
  // The header's 64-bit frame count is capped at 2^30, the limit --frames has too, so that it fits
  // the int.
  o.frames = static_cast<int>(std::min<int64_t>(r.endFrame, 1 << 30));
}

// Sets the run up in a fixed order: replay header, global settings, runtime and systems, profile,
// recorder, first scene. Then it steps frames until a limit, a quit, a signal or the bot ends
// them, and reports. The order matters because later steps read what earlier ones set; o is a copy
// since a replay rewrites it.
int Run(Options o) {
  using clock = std::chrono::steady_clock;
  patroller::app::Replay replay;
  const bool replaying = !o.replay.empty();
  std::string replayProfile;  // a folder of our own when the replay was given none
  if (replaying) {
    // The game version comes from the content folder and a replay is tied to it, so the folder is
    // looked up here already, before the runtime exists.
    std::string root = o.content.empty() ? engine::content::DefaultContentRoot() : o.content;
    if (std::error_code ec; !std::filesystem::is_directory(root, ec))
      return Fail("no content folder at " + root + " (see --content)", 2);
    std::string error;
    if (!patroller::app::ReadReplay(o.replay, patroller::app::GameVersion(root), replay, error)) return Fail(error, 2);
    ApplyReplay(replay, o);
    // The replay starts from the saved game in its file, never from one already on disk.
    if (o.profile.empty()) {
      // mkdtemp writes the folder's real name over the X's in place, so tmpl holds the finished
      // path afterwards.
      std::string tmpl = (std::filesystem::temp_directory_path() / "patroller-replay-XXXXXX").string();
      if (!::mkdtemp(tmpl.data())) return Fail("--replay: cannot make a folder for the replay's profile", 1);
      replayProfile = o.profile = tmpl;
    } else if (std::error_code ec; std::filesystem::exists(o.profile + "/profile.db", ec)) {
      return Fail("--replay: " + o.profile +
                      "/profile.db exists; a replay starts from the saved game in its file: name an empty folder",
                  2);
    }
  }
  // Deletes the temporary replay profile on every return from here on. It is declared before the
  // runtime and the store, so it is destroyed after them and the folder goes only once the
  // database is closed. With an empty dir it does nothing, and the error_code keeps the destructor
  // from throwing.
  struct RemoveAfter {
    std::string dir;
    ~RemoveAfter() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } removeAfter{replayProfile};
  // The game's calendar is the start's UTC time moved on by the game's own clock: a run
  // decides the same at any speed, and a replay on the day it was recorded.
  const int64_t clockStart =
      replaying ? replay.clock
                : std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count();
  // The start is captured by value because this global function can outlive Run's locals. Only
  // whole seconds of game time count: at 59.9 s the calendar has moved by 59.
  patroller::QuillStudios::Retention::utcNow = [clockStart] {
    return patroller::QuillStudios::Retention::TimePoint(
        std::chrono::seconds(clockStart + static_cast<int64_t>(std::floor(engine::Time::unscaledTime))));
  };
  // Asking for a picture is enough to run without a window; a content check is headless as well.
  const bool offscreen = !o.screenshot.empty();
  const bool headless = o.headless || offscreen || o.checkContent;
  engine::Application::isEditor = o.dev;
  engine::Application::isHeadless = headless;
  // Headless nothing is heard: lengths are enough. In the window, decoding runs beside
  // the game from the moment a scene names a clip, so that no frame waits for it.
  engine::AudioClip::SetDecoding(headless ? engine::AudioClip::Decoding::Never
                                          : engine::AudioClip::Decoding::Background);
  engine::Application::language = o.lang;
  // Must come before the store is opened below, since the profile's path is built from DataPath().
  if (!o.profile.empty()) engine::Application::SetDataPath(o.profile);
  engine::services::AdFill fill;
  if (!engine::services::Mediation::ParseFill(o.ads, fill))
    return Fail("--ads: \"" + o.ads + "\" is not one of fill, nofill, slow", 2);
  // Checked after ApplyReplay, so a replay is judged by the dev and ad settings in its header.
  if (o.editorAds && !o.dev) return Fail("--editor-ads needs --dev", 2);
  engine::services::Mediation::SetFill(fill);
  patroller::LocalAdManager::useEditorAd = o.editorAds;

  // Either variable is enough, for X11 or for Wayland. Testing here gives a one-line reason before
  // any system is built.
  if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return Fail("no display to open a window on (DISPLAY is not set); use --headless or --screenshot FILE", 2);

  engine::Runtime rt;
  // Without --seed the clock supplies one. The value is kept because the ad network, the bot and
  // the recording's header all take the same seed, and the header is what lets the run be
  // repeated.
  const uint64_t seed = o.seedGiven ? o.seed : static_cast<uint64_t>(clock::now().time_since_epoch().count());
  engine::Random::InitState(seed);
  engine::services::Mediation::SetSeed(seed);
  std::string root = o.content.empty() ? engine::content::DefaultContentRoot() : o.content;
  if (std::error_code ec; !std::filesystem::is_directory(root, ec))
    return Fail("no content folder at " + root + " (see --content)", 2);
  // InstallGame asks the content system for its root to find the layer file and the baked walkable
  // areas, so the content has to be installed first.
  engine::content::InstallContent(rt, root);
  patroller::RegisterGame(engine::Registry::Global());

  patroller::app::PlatformOptions popt;
  // A headless screen is the interface's reference phone unless told otherwise.
  if (headless && !offscreen) popt.width = 1080, popt.height = 1920;
  if (!o.screen.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed; the fourth only catches trailing text. "1080x1920"
    // gives 3, "12x" gives 2 and "1080x1920p" gives 4, so the last two are refused.
    if (std::sscanf(o.screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
        h < 16 || w > 16384 || h > 16384)
      return Fail("--screen: expected WIDTHxHEIGHT in pixels (16 to 16384 each), got \"" + o.screen + "\"", 2);
    popt.width = w;
    popt.height = h;
  }
  popt.headless = headless;
  popt.offscreen = offscreen;
  popt.fullscreen = o.fullscreen;
  std::string error;
  // Also adds the input systems, so it has to precede InstallGame, which adds the bot only when it
  // finds a scripted input.
  if (!patroller::app::InstallDisplay(rt, popt, error)) return Fail(error, 2);
  patroller::app::InstallAudio(rt, popt);
  patroller::app::InstallGame(rt, o.autoplay, o.stages < 0 ? 1 : o.stages, o.showColliders);
  // There is a bot only with --autoplay. The lookup by name is dereferenced unchecked because the
  // option accepts nothing but novice and expert.
  if (auto* bot = rt.GetSystem<patroller::app::AutoplayBot>())
    bot->SetSkill(*patroller::app::BotSkill::Named(o.botSkill), seed);
  // In a window the player closes advertisements and answers the review prompt.
  // A replay answers them as the recorded run did, by its recorded input.
  patroller::InstallServiceViews(rt, replaying ? replay.source != "headless" : o.autoplay || !headless);
  if (!o.show.empty() && !patroller::app::ShowViewOnStart(rt, o.show))
    return Fail("--show: \"" + o.show + "\" is not one of settings, ad, rewarded, consent, review", 2);
  // Returns before the profile is opened, so a check leaves the saved game alone. A bad file ends
  // it by an exception that main turns into exit code 2.
  if (o.checkContent) {
    rt.GetSystem<engine::content::ContentSystem>()->CheckAll();
    std::printf("content ok: %s\n", root.c_str());
    return 0;
  }

  // The profile: <data folder>/profile.db. Closing it at the end checkpoints the log.
  auto store = engine::Store::Open(engine::Application::DataPath() + "/profile.db");
  // Only a plain pointer is passed on; the local store stays the owner until Run returns.
  engine::Store::SetCurrent(store.get());
  // A profile folder the player named must hold the game: playing on unsaved would lose it.
  if (!o.profile.empty() && !store->IsPersistent())
    return Fail("cannot open or write the profile " + engine::Application::DataPath() + "/profile.db", 2);
  // The recorded save has to be in place before the start-up and the scene read the profile.
  if (replaying && !patroller::app::RestoreProfile(*store, replay.profile))
    return Fail("--replay: cannot write the replay's saved game into " + store->path(), 1);
  patroller::app::ReplayWriter recorder;
  // The header gathers everything ApplyReplay later puts back, plus the clock and the saved game.
  // It is written before start-up and the first scene can change the profile.
  if (!o.record.empty()) {
    patroller::app::Replay h;
    h.version = patroller::app::GameVersion(root);
    h.seed = seed;
    h.clock = clockStart;
    h.source = o.autoplay ? "bot" : headless ? "headless" : "window";
    h.scene = o.scene;
    // The size the display really got, not the one asked for.
    h.screen = std::to_string(engine::Screen::width) + "x" + std::to_string(engine::Screen::height);
    h.ads = o.ads;
    h.lang = o.lang;
    h.dev = o.dev;
    h.editorAds = o.editorAds;
    // 0 stages marks a run without the bot; with it, a missing --stages is written as the 1 that
    // InstallGame was given.
    h.stages = o.autoplay ? (o.stages < 0 ? 1 : o.stages) : 0;
    if (o.autoplay) h.botSkill = o.botSkill;
    h.show = o.show;
    h.showColliders = o.showColliders;
    h.profile = patroller::app::SnapshotProfile(*store);
    if (!recorder.Open(o.record, h, error)) return Fail(error, 2);
  }
  engine::InputSystem* input = engine::InputSystem::Get();
  // The tap refers to the local recorder, so it is taken off again after the loop. Frames without
  // input write nothing.
  if (!o.record.empty() && input)
    input->tap = [&recorder](const std::vector<engine::InputEvent>& events) {
      if (!events.empty()) recorder.Events(engine::Time::frameCount, events);
    };
  if (replaying && input) input->AddSource(std::make_unique<patroller::app::ReplayInput>(replay.events));
  // The last size known to the recorder. The header already holds the starting size, so only
  // changes from it are written.
  int recordedWidth = engine::Screen::width, recordedHeight = engine::Screen::height;
  size_t nextResize = 0;

  std::string scene = o.scene;
  auto* content = rt.GetSystem<engine::content::ContentSystem>();
  bool playsStage = false;  // what the menu's play button does, which reports a level start
  if (scene == "SC Start" && !content->SceneExists(scene)) {
    // Content without a start scene: go straight to the stage the player stands on, counted
    // in the level list of this run's cohort.
    patroller::GameManager::ChooseLevelList();
    // With no stage to load, scene keeps its missing name and the check below ends the run with
    // exit code 2.
    if (patroller::StageData* st = patroller::UIGame::StageToLoad()) {
      scene = st->scene;
      playsStage = true;
    }
  }
  // Tested before RunStartup, so a mistyped scene does not bring the outside services up or report
  // a level start.
  if (!content->SceneExists(scene)) return Fail("no scene named \"" + scene + "\" in " + root + "/scenes", 2);
  patroller::app::RunStartup();
  if (playsStage) patroller::LocalAdManager::Instance().LevelStartedAnalysis();
  engine::SceneManager::LoadScene(scene);
  // Content without this template skips the level lookup, which lets a folder with a single scene
  // run.
  if (!playsStage && content->TemplateExists("SYS Data Manager")) {
    // Named on the command line: still the play button's start when it is the player's stage.
    patroller::LevelManager::Init();
    patroller::StageData* st = patroller::LevelManager::currentStage();
    if (st && st->scene == scene) patroller::LocalAdManager::Instance().LevelStartedAnalysis();
  }

  int frames = o.frames;
  std::vector<int> atFrames = o.atFrames;
  // Sorted and without repeats, so the loop can walk the list with one index: "6,end,3" becomes 3
  // and 6 with atEnd set, which makes captures 3 and firstFrame 3.
  std::sort(atFrames.begin(), atFrames.end());
  atFrames.erase(std::unique(atFrames.begin(), atFrames.end()), atFrames.end());
  const size_t captures = atFrames.size() + (o.atEnd ? 1 : 0);
  const int firstFrame = atFrames.empty() ? 600 : atFrames.front();
  const bool dumping = !o.dumpUi.empty();
  // A headless run needs an end of its own. Pictures stop it at the last capture, or at 600 when
  // "end" is asked for; a dump stops it at its frame; otherwise it runs 600. With the bot, or in a
  // window, frames stays -1 and sets no limit.
  if (headless && frames < 0 && !o.autoplay) {
    if (offscreen) frames = o.atEnd || atFrames.empty() ? 600 : atFrames.back();
    else frames = dumping ? firstFrame : 600;
  }
  bool dumped = false;
  // Headless frames step by this whatever they cost, so 90 frames are 1.5 s of game time on any
  // machine.
  const double fixedDt = 1.0 / 60.0;
  auto start = clock::now();
  auto last = start;
  size_t shots = 0;
  std::vector<double> frameUs;  // headless: each frame's wall time, for the summary
  std::vector<double> battleUs;  // headless: the frames of a running battle, which the pages between do not dilute
  // A battle runs while its stage is neither over nor paused; the pages around it are cheap frames.
  const auto inBattle = [] {
    // A scene without a game manager, such as a menu, counts as no battle.
    const patroller::GameManager* gm = patroller::GameManager::instance.Get();
    return gm && !gm->isGameOver && !gm->isGamePaused;
  };
  std::FILE* frameLog = nullptr;  // --frame-times: every frame's time and scene, headless or in the window
  // Replaces the folder InstallGame chose, before the first frame runs. The folder has to exist
  // already; it is not created.
  if (!o.bakeNav.empty()) {
    if (std::error_code ec; !std::filesystem::is_directory(o.bakeNav, ec))
      return Fail("--bake-nav: no folder at " + o.bakeNav, 2);
    if (auto* nav = rt.GetSystem<engine::NavSystem>()) {
      nav->SetBakedFolder(o.bakeNav);
      nav->SetBaking(true);
    }
  }
  if (!o.frameTimes.empty() && !(frameLog = std::fopen(o.frameTimes.c_str(), "w")))
    return Fail("--frame-times: cannot write " + o.frameTimes, 2);
  // Closes the log on each later return, including the failures inside the loop. The member refers
  // to frameLog itself, and null means nothing was opened.
  struct CloseLog {
    std::FILE*& f;
    ~CloseLog() {
      if (f) std::fclose(f);
    }
  } closeLog{frameLog};
  if (frameLog) std::fputs("frame\tus\tscene\tbattle\n", frameLog);
  while (!rt.IsQuitRequested() && !g_stop) {
    // Tested before the frame runs, so --frames 0 runs none and --frames 90 stops with frameCount
    // at 90. A negative limit is no limit.
    if (frames >= 0 && engine::Time::frameCount >= frames) break;
    if (patroller::app::GameFinished(rt)) break;
    double dt = fixedDt;
    if (replaying) {
      // frameCount still names the frame before, so the coming one is frameCount + 1. Its step is
      // read from the file in ticks and takes the place of the fixed or measured one.
      dt = engine::Time::TicksToSeconds(replay.TicksOf(engine::Time::frameCount + 1));
      // The window's size changes before anything of the frame it changed in looks at it.
      for (; nextResize < replay.resizes.size() && replay.resizes[nextResize].frame <= engine::Time::frameCount + 1;
           ++nextResize) {
        // A size that changed during recorded frame 10 is applied here while frameCount is 9,
        // ahead of frame 10.
        engine::Screen::width = replay.resizes[nextResize].width;
        engine::Screen::height = replay.resizes[nextResize].height;
      }
    } else if (!headless) {
      // In a window the step is the real time since the last frame began, so the sleep at the end
      // of the loop is part of it.
      auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    // The frame clamps its own step; the file keeps the step the frame will take.
    if (!o.record.empty())
      recorder.Step(engine::Time::frameCount + 1, engine::Time::SecondsToTicks(std::clamp(dt, 0.0, 1.0 / 3.0)));
    // Only RunFrame is timed; dumps, pictures and the sleep below stay out of the figures.
    auto frameStart = clock::now();
    rt.RunFrame(dt);
    // Looked at after the frame, when frameCount already names the frame the change happened in.
    if (!o.record.empty() && (engine::Screen::width != recordedWidth || engine::Screen::height != recordedHeight)) {
      recordedWidth = engine::Screen::width;
      recordedHeight = engine::Screen::height;
      recorder.Resize(engine::Time::frameCount, recordedWidth, recordedHeight);
    }
    const double us = std::chrono::duration<double, std::micro>(clock::now() - frameStart).count();
    const bool battle = inBattle();
    if (headless) {
      frameUs.push_back(us);
      // The first frame carries the scene's load and is left out, as it is from the overall
      // percentiles.
      if (battle && frameUs.size() > 1) battleUs.push_back(us);
    }
    if (frameLog)
      std::fprintf(frameLog, "%lld\t%.0f\t%s\t%d\n", static_cast<long long>(engine::Time::frameCount), us,
                   engine::SceneManager::ActiveSceneName().c_str(), battle ? 1 : 0);
    // The flag makes this happen once, although the frame test stays true from then on.
    if (dumping && !dumped && engine::Time::frameCount >= firstFrame) {
      engine::ui::UiSystem* ui = engine::ui::UiSystem::Get();
      std::ofstream f(o.dumpUi, std::ios::binary | std::ios::trunc);
      if (!ui || !f) return Fail("--dump-ui: cannot write " + o.dumpUi, 1);
      f << engine::ui::DumpUi(*ui, engine::Time::frameCount, engine::SceneManager::ActiveSceneName()) << "\n";
      // Buffered text may fail only when it is written out, so the flush is what shows a full
      // disk.
      if (!f.flush()) return Fail("--dump-ui: cannot write " + o.dumpUi, 1);
      dumped = true;
    }
    // One picture a frame is enough because the list has no repeats; shots is both the count taken
    // and the index of the next.
    if (offscreen && shots < atFrames.size() && engine::Time::frameCount >= atFrames[shots]) {
      const std::string file = ShotPath(o.screenshot, std::to_string(atFrames[shots]), captures);
      if (!patroller::app::SaveScreenshot(rt, file, error)) return Fail(error, 1);
      // The last picture ends the run only if neither --frames nor "end" asks for more.
      if (++shots == atFrames.size() && o.frames < 0 && !o.atEnd) break;
    }
    if (!headless && engine::Time::targetFrameRate > 0) {
      // last is the time this frame began. At a target of 50 a frame of 5 ms sleeps about 15 ms
      // more, and one of 30 ms does not sleep.
      auto next = last + std::chrono::duration<double>(1.0 / engine::Time::targetFrameRate);
      std::this_thread::sleep_until(next);
    }
  }
  // Without a frame run there is nothing drawn to save, hence the test on frameCount.
  if (offscreen && o.atEnd && engine::Time::frameCount > 0 && !g_stop &&
      !patroller::app::SaveScreenshot(rt, ShotPath(o.screenshot, "end", captures), error))
    return Fail(error, 1);
  double wallMs = std::chrono::duration<double, std::milli>(clock::now() - start).count();
  // Taken off before the recording is finished, so no event can follow its end.
  if (input) input->tap = nullptr;
  // Digested while the store is still open; a recording keeps it and a replay is compared with it
  // further down.
  const std::string outcome = o.record.empty() && !replaying ? "" : patroller::app::OutcomeDigest(store.get());
  if (!o.record.empty() && !recorder.Finish(engine::Time::frameCount, outcome, error)) return Fail(error, 1);
  const long long lastFrame = static_cast<long long>(engine::Time::frameCount);
  if (headless) {
    // One frame alone leaves the list below empty, and back() needs at least one element.
    if (frameUs.size() > 1) {
      // After the first frame (the scene's load): the median, the 99th percentile and the
      // worst. On stderr, so that the summary stays the same for the same seed.
      std::vector<double> t(frameUs.begin() + 1, frameUs.end());
      std::sort(t.begin(), t.end());
      std::sort(battleUs.begin(), battleUs.end());
      // Picks the value at q of the sorted list, held to the last index: of 200 values 0.5 takes
      // index 100 and 0.99 takes 198. An empty list gives 0, as when no battle ran.
      auto at = [](const std::vector<double>& v, double q) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
      };
      std::fprintf(stderr,
                   "{\"frame_us_p50\":%.1f,\"frame_us_p99\":%.1f,\"frame_us_max\":%.1f,\"first_frame_ms\":%.1f,"
                   "\"battle_frames\":%zu,\"battle_us_p50\":%.1f,\"battle_us_p99\":%.1f}\n",
                   at(t, 0.5), at(t, 0.99), t.back(), frameUs[0] / 1000, battleUs.size(), at(battleUs, 0.5),
                   at(battleUs, 0.99));
    }
    // Has to come before the summary, which readers take as the last line on stdout.
    patroller::app::FinishStageReport(rt);
    std::printf("%s\n", patroller::app::SummaryLine(rt, wallMs).c_str());
    std::fflush(stdout);
  }
  // Played to the end but not to where it was recorded: say so rather than pass off another game.
  if (replaying && !g_stop && outcome != replay.outcome)
    return Fail("--replay: " + o.replay + " drifted: the run ended elsewhere than it was recorded to (outcome " +
                    outcome + ", recorded " + replay.outcome + "); was the game changed without a new version?",
                1);
  // With "end" asked for, a stage that ends early is expected: the end frame stands in.
  if (offscreen && shots < atFrames.size() && !o.atEnd && !g_stop)
    return Fail("the run ended at frame " + std::to_string(lastFrame) + ", before frame " +
                    std::to_string(atFrames[shots]) + " of --at-frame: no screenshot written to " +
                    ShotPath(o.screenshot, std::to_string(atFrames[shots]), captures),
                1);
  return rt.QuitCode();
}
}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Patroller: a gunship circles the battlefield; hold the pointer to fire where it points."};
  app.add_flag("--headless", o.headless, "No window and no sound device; fixed 1/60 s frames, as fast as possible");
  app.add_flag("--autoplay", o.autoplay, "Let the bot play through the real input path");
  app.add_option("--scene", o.scene, "Scene to start in")->capture_default_str();
  app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::Range(0, 1 << 30));
  app.add_option("--stages", o.stages, "Stop after this many stages (autoplay)")->check(CLI::Range(1, 1 << 30));
  app.add_option("--seed", o.seedText, "Seed of the random source, 0 to 18446744073709551615 (random when not given)");
  app.add_option("--profile", o.profile,
                 "Folder of the player's profile and reports (default: the user's data folder)");
  app.add_option("--screenshot", o.screenshot, "Render offscreen and write frame --at-frame as a PNG");
  app.add_option("--dump-ui", o.dumpUi, "Write the active interface widgets at frame --at-frame as JSON");
  app.add_option("--screen", o.screen, "Screen size WxH in pixels (headless default 1080x1920)");
  // Words rather than numbers, since "end" may stand among them.
  std::vector<std::string> atFrameArgs{"30"};
  app.add_option("--at-frame", atFrameArgs,
                 "Frames to capture with --screenshot (several: 300,900,end write FILE-300.png, ..., FILE-end.png); "
                 "--dump-ui takes the first")
      ->delimiter(',')
      ->capture_default_str()
      ->check([](const std::string& v) -> std::string {
        // Refusing other words here means std::stoi below meets only whole numbers from 1 to 2^30.
        if (v == "end") return "";
        return CLI::Range(1, 1 << 30)(v);
      });
  app.add_option("--content", o.content, "Content folder (default: ./content or the source tree's)");
  app.add_flag("--dev", o.dev, "Developer mode: debug controls and editor-only behaviour");
  app.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  app.add_option("--lang", o.lang, "Language of the texts")->capture_default_str();
  app.add_flag("--check-content", o.checkContent, "Load every data asset and template, report the first error");
  app.add_flag("--sound-test", o.soundTest, "Play every sound definition in turn");
  app.add_option("--ads", o.ads, "How the advertising network answers: fill, nofill or slow")->capture_default_str();
  app.add_flag("--editor-ads", o.editorAds, "With --dev: the ad service that grants at once, without outside services");
  app.add_option("--show", o.show, "Open one screen a second after start: settings, ad, rewarded, consent or review");
  app.add_option("--bot-skill", o.botSkill, "How well the autoplay bot aims and reacts: novice or expert")
      ->capture_default_str()
      ->check(CLI::IsMember({"novice", "expert"}));
  app.add_flag("--show-colliders", o.showColliders, "Draw the physics colliders as wire lines");
  app.add_option("--record", o.record, "Write the seed, the saved game, the options and every input event to FILE");
  app.add_option(
      "--frame-times", o.frameTimes,
      "Write each frame's number, time (microseconds, the frame's own work), scene and whether a battle runs to FILE");
  app.add_option("--bake-nav", o.bakeNav,
                 "Build every walkable area the run needs and write it to FOLDER/<scene>.nav (scripts/make-navmesh)");
  app.add_flag("--version", o.version, "Print the game version a replay is tied to (with --content: of that content)");
  // Added after the options it excludes, because get_option finds only those already there.
  // --profile, --content, --frame-times and --bake-nav stay allowed beside a replay.
  auto* replayOpt = app.add_option(
      "--replay", o.replay, "Play FILE back headless, without the bot; its header decides seed, scene and options");
  for (const char* other : {"--record", "--autoplay", "--seed", "--scene", "--screen", "--ads", "--lang", "--dev",
                            "--editor-ads", "--frames", "--stages", "--screenshot", "--dump-ui", "--show",
                            "--sound-test", "--check-content", "--fullscreen", "--bot-skill", "--show-colliders"})
    replayOpt->excludes(app.get_option(other));
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help arrives here as an exception too; it prints its text and is not an error.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "patroller: %s (see --help)\n", e.what());
    return 2;
  }
  o.seedGiven = app.count("--seed") > 0;
  o.atFrames.clear();
  for (const std::string& v : atFrameArgs) {
    if (v == "end") o.atEnd = true;
    else o.atFrames.push_back(std::stoi(v));
  }
  if (o.seedGiven && !ParseSeed(o.seedText, o.seed)) {
    std::fprintf(stderr, "patroller: --seed: expected a whole number from 0 to 18446744073709551615, not \"%s\"\n",
                 JsonEscape(o.seedText).c_str());
    return 2;
  }
  // Overrides a --scene given beside it.
  if (o.soundTest) o.scene = "SC Sound Test";
  if (o.version) {
    std::string root = o.content.empty() ? engine::content::DefaultContentRoot() : o.content;
    if (std::error_code ec; !std::filesystem::is_directory(root, ec))
      return Fail("no content folder at " + root + " (see --content)", 2);
    std::printf("patroller %s\n", patroller::app::GameVersion(root).c_str());
    return 0;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    return Run(o);
  } catch (const engine::content::ContentError& e) {
    // Caught ahead of the general case so that bad content exits with 2, while other exceptions
    // exit with 1.
    return Fail(std::string("content error: ") + e.what(), 2);
  } catch (const std::exception& e) {
    return Fail(std::string("error: ") + e.what(), 1);
  }
}

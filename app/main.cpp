// patroller: the game in a window, or headless for tests, benchmarks and the autoplay bot.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/platform.h"
#include "app/game_systems.h"
#include "app/register.h"
#include "app/summary_line.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/store/store.h"
#include "battle/game_manager.h"
#include "battle/stage_data.h"
#include "ui/ui_game.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  bool headless = false, autoplay = false, dev = false, fullscreen = false, checkContent = false, soundTest = false,
       showColliders = false;
  std::string scene = "SC Start";
  std::string content;
  std::string profile;
  std::string screenshot;
  std::string lang = "en";
  int frames = -1, stages = -1, atFrame = 30;
  uint64_t seed = 0;
  bool seedGiven = false;
};

int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "patroller: %s\n", line.c_str());
  return code;
}

int Run(const Options& o) {
  using clock = std::chrono::steady_clock;
  const bool offscreen = !o.screenshot.empty();
  const bool headless = o.headless || offscreen || o.checkContent;
  engine::Application::isEditor = o.dev;
  engine::Application::isHeadless = headless;
  engine::Application::language = o.lang;
  if (!o.profile.empty()) engine::Application::SetDataPath(o.profile);

  if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return Fail("no display to open a window on (DISPLAY is not set); use --headless or --screenshot FILE", 2);

  engine::Runtime rt;
  engine::Random::InitState(o.seedGiven ? o.seed : static_cast<uint64_t>(clock::now().time_since_epoch().count()));
  std::string root = o.content.empty() ? engine::content::DefaultContentRoot() : o.content;
  engine::content::InstallContent(rt, root);
  patroller::RegisterGame(engine::Registry::Global());

  patroller::app::PlatformOptions popt;
  popt.headless = headless;
  popt.offscreen = offscreen;
  popt.fullscreen = o.fullscreen;
  std::string error;
  if (!patroller::app::InstallDisplay(rt, popt, error)) return Fail(error, 2);
  patroller::app::InstallAudio(rt, popt);
  patroller::app::InstallGame(rt, o.autoplay, o.stages < 0 ? 1 : o.stages, o.showColliders);
  if (o.checkContent) {
    rt.GetSystem<engine::content::ContentSystem>()->CheckAll();
    std::printf("content ok: %s\n", root.c_str());
    return 0;
  }

  // The profile: <data folder>/profile.db. Closing it at the end checkpoints the log.
  auto store = engine::Store::Open(engine::Application::DataPath() + "/profile.db");
  engine::Store::SetCurrent(store.get());

  std::string scene = o.scene;
  auto* content = rt.GetSystem<engine::content::ContentSystem>();
  if (scene == "SC Start" && !content->SceneExists(scene)) {
    // No start screen yet: go straight to the stage the player stands on, counted in the
    // level list of this run's cohort.
    patroller::GameManager::ChooseLevelList();
    if (patroller::StageData* st = patroller::UIGame::StageToLoad()) scene = st->scene;
  }
  if (!content->SceneExists(scene)) return Fail("no scene named \"" + scene + "\" in " + root + "/scenes", 2);
  engine::SceneManager::LoadScene(scene);

  int frames = o.frames;
  if (headless && frames < 0 && !o.autoplay) frames = offscreen ? o.atFrame : 600;
  const double fixedDt = 1.0 / 60.0;
  auto start = clock::now();
  auto last = start;
  bool shot = false;
  while (!rt.QuitRequested() && !g_stop) {
    if (frames >= 0 && engine::Time::frameCount >= frames) break;
    if (patroller::app::GameFinished(rt)) break;
    double dt = fixedDt;
    if (!headless) {
      auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    rt.RunFrame(dt);
    if (offscreen && !shot && engine::Time::frameCount >= o.atFrame) {
      if (!patroller::app::SaveScreenshot(rt, o.screenshot, error)) return Fail(error, 1);
      shot = true;
      if (o.frames < 0) break;
    }
    if (!headless && engine::Time::targetFrameRate > 0) {
      auto next = last + std::chrono::duration<double>(1.0 / engine::Time::targetFrameRate);
      std::this_thread::sleep_until(next);
    }
  }
  double wallMs = std::chrono::duration<double, std::milli>(clock::now() - start).count();
  if (headless) {
    std::printf("%s\n", patroller::app::SummaryLine(rt, wallMs).c_str());
    std::fflush(stdout);
  }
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
  app.add_option("--stages", o.stages, "Stop after this many stages (autoplay)")->check(CLI::Range(0, 1 << 30));
  app.add_option("--seed", o.seed, "Seed of the random source (random when not given)");
  app.add_option("--profile", o.profile, "Folder of the player's profile and reports (default: the user's data folder)");
  app.add_option("--screenshot", o.screenshot, "Render offscreen and write frame --at-frame as a PNG");
  app.add_option("--at-frame", o.atFrame, "Frame to capture with --screenshot")->capture_default_str()->check(CLI::Range(1, 1 << 30));
  app.add_option("--content", o.content, "Content folder (default: ./content or the source tree's)");
  app.add_flag("--dev", o.dev, "Developer mode: debug controls and editor-only behaviour");
  app.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  app.add_option("--lang", o.lang, "Language of the texts")->capture_default_str();
  app.add_flag("--check-content", o.checkContent, "Load every data asset and template, report the first error");
  app.add_flag("--sound-test", o.soundTest, "Play every sound definition in turn");
  app.add_flag("--show-colliders", o.showColliders, "Draw the physics colliders as wire lines");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "patroller: %s (see --help)\n", e.what());
    return 2;
  }
  o.seedGiven = app.count("--seed") > 0;
  if (o.soundTest) o.scene = "SC Sound Test";
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    return Run(o);
  } catch (const engine::content::ContentError& e) {
    return Fail(std::string("content error: ") + e.what(), 2);
  } catch (const std::exception& e) {
    return Fail(std::string("error: ") + e.what(), 1);
  }
}

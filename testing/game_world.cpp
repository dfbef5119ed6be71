/*
 * Builds a complete headless game for one test and takes down its store and data folder
 * afterwards. The constructor first points the process-wide data path and current store at the
 * test's own, then installs content, display, audio and game systems, and last puts static
 * managers into a known state. That state outlives any single world, so each new world has to set
 * it again.
 */
#include "testing/game_world.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "app/game_systems.h"
#include "app/platform.h"
#include "app/register.h"
#include "ads/local_ad_manager.h"
#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input_system.h"
#include "engine/store/store.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"

namespace patroller::testing {

namespace {
// The process id keeps test programs running side by side apart, and the counter does the same for
// worlds within one process. The path is only composed here, not created.
std::string TestDataPath() {
  static int n = 0;
  return (std::filesystem::temp_directory_path() /
          ("patroller-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n)))
      .string();
}
}  // namespace

// The old data path is read in the initializer list, before the body replaces the setting, so that
// the destructor can restore it.
GameWorld::GameWorld(const std::string& contentRoot, uint64_t seed)
    : dataPath_(TestDataPath()),
      savedDataPath_(engine::Application::DataPathSetting()),
      store_(engine::Store::OpenInMemory()),
      world_(seed) {
  engine::Application::SetDataPath(dataPath_);
  engine::Store::SetCurrent(store_.get());
  engine::Runtime& rt = world_.runtime();
  engine::content::InstallContent(rt, contentRoot, registry_);
  RegisterGame(registry_);
  app::PlatformOptions p;
  p.headless = true;
  std::string error;
  if (!app::InstallDisplay(rt, p, error)) throw std::runtime_error(error);
  app::InstallAudio(rt, p);
  app::InstallGame(rt, false);
  LevelManager::Reset();
  PlayerManager::isLoadBonusBoss = false;
  // Tests run the ad service that grants at once; the kit's own tests choose the kit.
  LocalAdManager::useEditorAd = true;
  LocalAdManager::SetInstance(nullptr);
  // The first-play guide would take a test's first press; tests of the guide turn it on.
  PlayerManager::SetIsShowGuide(false);
}

GameWorld::~GameWorld() {
  // Clears the current store only if it is still this world's, so one set by other code since then
  // stays in place.
  if (engine::Store::Current() == store_.get()) engine::Store::SetCurrent(nullptr);
  engine::Application::SetDataPath(savedDataPath_);
  // With an error code, remove_all reports failure without throwing a filesystem error, which must
  // not escape a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dataPath_, ec);
}

engine::ScriptedInput& GameWorld::input() { return *engine::InputSystem::Get()->scripted(); }

void GameWorld::LoadScene(const std::string& name) { engine::SceneManager::LoadScene(name); }
}  // namespace patroller::testing

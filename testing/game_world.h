#pragma once
// A whole game for a test: the real content, every type registered, every engine system
// headless (null renderer, silent mixer, scripted input), an in-memory profile.
#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/testing/world.h"

namespace engine {
class ScriptedInput;
class Store;
}  // namespace engine

namespace patroller::testing {

class GameWorld {
 public:
  explicit GameWorld(const std::string& contentRoot, uint64_t seed = 1);
  ~GameWorld();
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  engine::testing::World& world() { return world_; }
  engine::ScriptedInput& input();
  engine::Store& store() { return *store_; }
  void Step(int frames = 1) { world_.Step(frames); }
  void StepSeconds(double s) { world_.StepSeconds(s); }
  void LoadScene(const std::string& name);

 private:
  std::string dataPath_;  // a folder of the test's for the services' reports
  std::string savedDataPath_;
  std::unique_ptr<engine::Store> store_;
  engine::Registry registry_;  // outlives the world's content system
  engine::testing::World world_;
};

}  // namespace patroller::testing

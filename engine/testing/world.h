#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine::testing {

// A fresh engine for one test: seeded random, fixed frame time, log capture, and
// whatever systems the test installs. Folders add their own systems through
// World::installers so that one fixture serves every test program.
class World {
 public:
  explicit World(uint64_t seed = 1, double frameTime = 1.0 / 60.0);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Runtime& runtime() { return *runtime_; }
  log::Capture& logs() { return logs_; }

  void Step(int frames = 1);
  void StepSeconds(double seconds);  // whole frames, rounded up
  double frameTime = 1.0 / 60.0;

  // Functions that every new World runs after creating its runtime (e.g. to add the
  // null renderer or an in-memory store). Registered once by a test program's setup.
  static std::vector<std::function<void(Runtime&)>>& installers();

 private:
  log::Capture logs_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace engine::testing

/*
 * Builds a runtime with seeded random for one test, lets the registered installers add to it, then
 * advances it in whole frames of fixed length.
 */
#include "engine/testing/world.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"

namespace engine::testing {

std::vector<std::function<void(Runtime&)>>& World::installers() {
  static std::vector<std::function<void(Runtime&)>> v;
  return v;
}

World::World(uint64_t seed, double ft) : frameTime(ft) {
  log::SetConsole(false);
  runtime_ = std::make_unique<Runtime>();
  Random::InitState(seed);
  for (auto& f : installers()) f(*runtime_);
}

World::~World() { runtime_.reset(); }

void World::Step(int frames) {
  for (int i = 0; i < frames; ++i) runtime_->RunFrame(frameTime);
}

// The 1e-9 stops rounding noise from adding a frame: 30.0000000001 gives 30 steps, 30.5 gives 31.
void World::StepSeconds(double seconds) { Step(static_cast<int>(std::ceil(seconds / frameTime - 1e-9))); }
}  // namespace engine::testing

#pragma once
#include <string>

namespace engine {
class Runtime;
}  // namespace engine

namespace patroller::app {
// The one JSON line a headless run ends with: scene, frames, sim_seconds, wall_ms, objects,
// then the stages' tally (the last stage's result, stages played and won, areas completed,
// whether endless play was reached), the battle's counts and the sound service's counts when there are
// any, in that order.
std::string SummaryLine(engine::Runtime& rt, double wallMs);
}  // namespace patroller::app

#pragma once
#include <cstdint>
#include <functional>

namespace engine {
class Runtime;
}

namespace engine::services {

// Deferred work of the outside services and the ad layer: callbacks due after some real
// (unscaled) seconds, or every frame, run on the main thread between frames. Kept for the
// process, across scenes; the frame loop drives it once the services are installed.
class Scheduler {
 public:
  using Id = uint64_t;
  // Runs `fn` in the first tick at least `seconds` of real time from now (0: the next tick).
  static Id After(double seconds, std::function<void()> fn);
  // Runs `fn` every tick until it returns false.
  static Id EveryFrame(std::function<bool()> fn);
  static void Cancel(Id id);
  // Runs what is due at real time `now` (seconds). Callbacks may schedule more; those run
  // in a later tick.
  static void Tick(double now);
  static double Now();  // the time of the last tick
  static size_t Pending();
  static void Reset();  // drops everything (tests, a new runtime)
};

// Adds the system that ticks the scheduler after each frame's routines.
void InstallServices(Runtime& rt);

}  // namespace engine::services

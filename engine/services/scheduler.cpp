/*
 * Keeps a process-wide list of callbacks and runs them from one tick per frame. After and
 * EveryFrame append jobs, Cancel only marks them, and Tick moves the clock, runs what is due in
 * order of time and then erases the marked jobs. The shared state has no lock, so all calls belong
 * on one thread.
 */
#include "engine/services/scheduler.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine::services {
namespace {
struct Job {
  Scheduler::Id id;
  double due;
  std::function<void()> once;
  std::function<bool()> repeat;
  bool cancelled = false;
};
struct State {
  std::vector<std::shared_ptr<Job>> jobs;
  Scheduler::Id next = 1;
  double now = 0;
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}

class ServicesSystem final : public System {
 public:
  void OnAfterRoutines(float) override { Scheduler::Tick(Time::unscaledTime); }
};
}  // namespace

Scheduler::Id Scheduler::After(double seconds, std::function<void()> fn) {
  State& s = S();
  auto j = std::make_shared<Job>();
  j->id = s.next++;
  // Counted from the last tick, not from the moment of the call: after Tick(10.0), a delay of 2 is
  // due at 12.0.
  j->due = s.now + std::max(0.0, seconds);
  j->once = std::move(fn);
  s.jobs.push_back(j);
  return j->id;
}

Scheduler::Id Scheduler::EveryFrame(std::function<bool()> fn) {
  State& s = S();
  auto j = std::make_shared<Job>();
  j->id = s.next++;
  j->due = 0;
  j->repeat = std::move(fn);
  s.jobs.push_back(j);
  return j->id;
}

void Scheduler::Cancel(Id id) {
  for (auto& j : S().jobs)
    if (j->id == id) j->cancelled = true;
}

void Scheduler::Tick(double now) {
  State& s = S();
  s.now = std::max(s.now, now);
  // Snapshot: work scheduled by a callback waits for the next tick.
  std::vector<std::shared_ptr<Job>> due;
  for (auto& j : s.jobs)
    if (!j->cancelled && (j->repeat || j->due <= s.now)) due.push_back(j);
  // Repeating jobs have due 0 and so run ahead of timed ones with a later due; equal times keep
  // the order of adding.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
  for (auto& j : due) {
    // An earlier callback of this tick may have cancelled it.
    if (j->cancelled) continue;
    if (j->repeat) {
      if (!j->repeat()) j->cancelled = true;
    } else {
      j->cancelled = true;
      auto fn = std::move(j->once);
      if (fn) fn();
    }
  }
  std::erase_if(s.jobs, [](const auto& j) { return j->cancelled; });
}

double Scheduler::Now() { return S().now; }
size_t Scheduler::Pending() {
  size_t n = 0;
  for (auto& j : S().jobs) n += j->cancelled ? 0 : 1;
  return n;
}
void Scheduler::Reset() {
  State& s = S();
  // The id counter goes on, so an old id cannot cancel a new job.
  s.jobs.clear();
  s.now = 0;
}

void InstallServices(Runtime& rt) {
  // A new runtime starts its clock at 0: what an earlier one left behind is not carried over.
  Scheduler::Reset();
  rt.AddSystem(std::make_unique<ServicesSystem>());
}
}  // namespace engine::services

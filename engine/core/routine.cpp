/*
 * Passes control between coroutine frames: a child starts directly from its parent and hands
 * control back when it ends, while the task's current handle follows the frame to resume next.
 * Timed waits become absolute tick deadlines stored on the task.
 */
#include "engine/core/routine.h"

#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    if (p.task) p.task->current = p.parent;
    return p.parent;
  }
  if (p.task) p.task->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::SuspendForChild(Handle child, std::coroutine_handle<> parent, RoutineTask* task) {
  child.promise().task = task;
  child.promise().parent = parent;
  if (task) {
    task->current = child;
    // Holds only until the child reaches a wait of its own, which replaces it.
    task->wait = {RoutineWait::Kind::Child, 0, {}};
  }
  return child;
}

void SetRoutineWait(RoutineTask* task, RoutineWait wait) {
  if (!task) return;
  task->wait = std::move(wait);
  task->lastResumedFrame = Time::frameCount;
}

RoutineWait WaitSeconds::MakeWait() const {
  return {RoutineWait::Kind::GameTicks, Time::gameTicks + Time::SecondsToTicks(seconds), {}};
}
RoutineWait WaitSecondsRealtime::MakeWait() const {
  return {RoutineWait::Kind::RealTicks, Time::realTicks + Time::SecondsToTicks(seconds), {}};
}
}  // namespace engine

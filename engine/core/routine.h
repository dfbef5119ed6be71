#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   engine::Routine Blink() { for (;;) { co_await engine::WaitSeconds(0.5f); Toggle(); } }
//   StartRoutine(Blink());
//
// A routine runs until its first wait inside StartRoutine. Game-time waits stand still while
// the time scale is 0. Destroying (or deactivating) the owner ends its routines; their
// locals are destroyed then. A routine may co_await another Routine and continues when
// that one finishes.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Component;
struct RoutineTask;

class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> parent;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  Handle Release() { return std::exchange(h_, {}); }
  bool IsValid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it as a child of the awaiting one.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      return SuspendForChild(child, parent, parent.promise().task);
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{h_}; }  // h_ still owned here

 private:
  static std::coroutine_handle<> SuspendForChild(Handle child, std::coroutine_handle<> parent, RoutineTask* task);
  void Destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// What a routine waits for.
struct RoutineWait {
  enum class Kind { None, NextFrame, GameTicks, RealTicks, EndOfFrame, Until, Child };
  Kind kind = Kind::None;
  int64_t untilTicks = 0;
  std::function<bool()> predicate;
};

// One started top-level routine. Owned by the scheduler.
struct RoutineTask {
  Routine::Handle root;
  std::coroutine_handle<> current;  // innermost running frame
  RoutineWait wait;
  Component* owner = nullptr;
  uint32_t ownerSlot = 0, ownerGen = 0;
  uint64_t id = 0;
  bool finished = false;
  int64_t lastResumedFrame = -1;
  RoutineTask() = default;
  RoutineTask(const RoutineTask&) = delete;
  RoutineTask& operator=(const RoutineTask&) = delete;
  ~RoutineTask() {
    if (root) root.destroy();
  }
};

void SetRoutineWait(RoutineTask* task, RoutineWait wait);

template <class Derived>
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    SetRoutineWait(h.promise().task, static_cast<const Derived*>(this)->MakeWait());
  }
  void await_resume() const noexcept {}
};

// Waits t seconds of scaled game time (stands still while paused).
struct WaitSeconds : WaitBase<WaitSeconds> {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  RoutineWait MakeWait() const;
};
// Waits t seconds of real (unscaled) time.
struct WaitSecondsRealtime : WaitBase<WaitSecondsRealtime> {
  double seconds;
  explicit WaitSecondsRealtime(double s) : seconds(s) {}
  RoutineWait MakeWait() const;
};
// Resumes in the next frame's routine phase.
struct NextFrame : WaitBase<NextFrame> {
  RoutineWait MakeWait() const { return {RoutineWait::Kind::NextFrame, 0, {}}; }
};
// Resumes after this frame has rendered.
struct EndOfFrame : WaitBase<EndOfFrame> {
  RoutineWait MakeWait() const { return {RoutineWait::Kind::EndOfFrame, 0, {}}; }
};
// Resumes in the first routine phase in which the predicate is true.
struct WaitUntil : WaitBase<WaitUntil> {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  RoutineWait MakeWait() const { return {RoutineWait::Kind::Until, 0, pred}; }
};

using RoutineId = uint64_t;

}  // namespace engine

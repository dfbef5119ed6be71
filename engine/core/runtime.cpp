/*
 * Drives each frame in a fixed order: clock, input, fixed steps, updates, routines, late updates,
 * rendering and queued destroys, with a requested scene switch last. Components go from Awaken
 * through the start queue into the tick lists. Destruction has two stages: hooks run and flags are
 * set first, and memory is freed only after PurgeDestroyed has taken the marked components out of
 * the lists, which hold raw pointers.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

Runtime::Runtime()
    : dontDestroy_(std::make_unique<Scene>("DontDestroyOnLoad")), active_(std::make_unique<Scene>("Untitled")) {
  previous_ = current_;
  current_ = this;
  Time::Reset();
}

Runtime::~Runtime() {
  // Tear down with hooks while the systems still exist, then the systems.
  Runtime* saved = current_;
  // Hooks that call Get() during teardown must reach this runtime, even when another one is
  // current.
  current_ = this;
  shuttingDown_ = true;
  for (auto& s : systems_) s->OnShutdown();
  routines_.clear();
  for (Scene* s : {active_.get(), dontDestroy_.get()}) {
    for (auto& r : s->roots_) RunDestroyHooks(*r);
  }
  updateList_.clear();
  lateList_.clear();
  fixedList_.clear();
  active_.reset();
  dontDestroy_.reset();
  while (!systems_.empty()) systems_.pop_back();
  // Hands back to the previous runtime only if this one was current; otherwise the one that was
  // current stays so.
  current_ = saved == this ? previous_ : saved;
}

size_t Runtime::NewSystemSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

Runtime& Runtime::Get() {
  if (!current_) {
    std::fprintf(stderr, "engine: no Runtime is current\n");
    std::abort();
  }
  return *current_;
}

size_t Runtime::ObjectCount() const {
  size_t n = 0;
  for (const Scene* s : {dontDestroy_.get(), active_.get()})
    s->Walk([&](const GameObject&) {
      ++n;
      return true;
    });
  return n;
}

// ---- Frame -----------------------------------------------------------------------------

void Runtime::RunFrame(double unscaledDt) {
  inFrame_ = true;
  // Time.
  unscaledDt = std::clamp(unscaledDt, 0.0, 1.0 / 3.0);
  // The clocks add up whole ticks and the times in seconds are derived from those sums, so
  // rounding does not build up from frame to frame.
  int64_t realStep = Time::SecondsToTicks(unscaledDt);
  // Adding 0.5 before the cast rounds to the nearest tick: 1001 real ticks at scale 0.5 give
  // 500.5, which becomes 501.
  int64_t gameStep = static_cast<int64_t>(static_cast<double>(realStep) * Time::timeScale + 0.5);
  if (Time::timeScale <= 0) gameStep = 0;
  ++Time::frameCount;
  Time::realTicks += realStep;
  Time::gameTicks += gameStep;
  Time::unscaledDeltaTime = static_cast<float>(Time::TicksToSeconds(realStep));
  Time::deltaTime = static_cast<float>(Time::TicksToSeconds(gameStep));
  Time::unscaledTime = Time::TicksToSeconds(Time::realTicks);
  Time::time = Time::TicksToSeconds(Time::gameTicks);
  Time::realtimeSinceStartup = Time::unscaledTime;

  // Input.
  for (auto& s : systems_) s->OnInput();
  FlushStarts();

  // Fixed steps on game time.
  fixedAccumulator_ += gameStep;
  // At least one tick, because with zero the loop below would run to its cap every frame.
  const int64_t fixedTicks = std::max<int64_t>(1, Time::SecondsToTicks(Time::fixedDeltaTime));
  int steps = 0;
  float frameDelta = Time::deltaTime;
  // From an empty accumulator, a 0.05 s frame with a 0.02 s step runs two steps and carries 0.01 s
  // into the next frame.
  while (fixedAccumulator_ >= fixedTicks && steps < 20) {
    fixedAccumulator_ -= fixedTicks;
    ++steps;
    Time::inFixedStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    Tick(fixedList_, Component::kTickFixed, &Component::FixedUpdate);
    for (auto& s : systems_) s->OnFixedStep(Time::fixedDeltaTime);
    Time::inFixedStep = false;
    FlushStarts();
  }
  if (steps == 20) fixedAccumulator_ = 0;  // far behind: drop the backlog rather than spiral
  Time::deltaTime = frameDelta;

  // Update, routines, tweens, LateUpdate.
  FlushStarts();
  Tick(updateList_, Component::kTickUpdate, &Component::Update);
  ResumeRoutines(false);
  for (auto& s : systems_) s->OnAfterRoutines(Time::deltaTime);
  Tick(lateList_, Component::kTickLate, &Component::LateUpdate);

  // Render, end of frame.
  for (auto& s : systems_) s->OnRender();
  ResumeRoutines(true);
  for (auto& s : systems_) s->OnEndOfFrame();
  FlushDestroys();
  inFrame_ = false;

  if (pendingSceneSwitch) {
    // Moved out and cleared before the call, so a switch requested by the callback itself is kept
    // for the end of the next frame.
    auto sw = std::move(pendingSceneSwitch);
    pendingSceneSwitch = nullptr;
    sw();
  }
}

// Runs Start once per queued component, then enters it in the tick lists its bits ask for. The
// handles are weak, so a component freed while waiting is skipped.
void Runtime::FlushStarts() {
  // Start may create objects whose Start runs in the same flush.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i].Get();
    if (!c || c->started_ || c->destroyed_) continue;
    if (!c->IsActiveAndEnabled()) {
      c->startQueued_ = false;  // queued again when enabled
      continue;
    }
    // Set before Start runs, so toggling the component from inside Start cannot queue it again.
    c->started_ = true;
    c->startQueued_ = false;
    c->Start();
    if (c->destroyed_) continue;
    if (c->ticks_ & Component::kTickUpdate) updateList_.push_back(c), c->listed_ |= Component::kTickUpdate;
    if (c->ticks_ & Component::kTickLate) lateList_.push_back(c), c->listed_ |= Component::kTickLate;
    if (c->ticks_ & Component::kTickFixed) fixedList_.push_back(c), c->listed_ |= Component::kTickFixed;
  }
  pendingStart_.clear();
}

// Visits only the entries present at the start; a component appended meanwhile waits for the next
// call. Entries to drop are nulled and then erased together after the loop.
void Runtime::Tick(std::vector<Component*>& list, unsigned bit, void (Component::*hook)()) {
  const size_t n = list.size();
  bool removed = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c) continue;
    // Component::IsActiveAndEnabled, inline: this runs for every ticked component.
    if (c->enabled_ && !c->destroyed_ && c->awoken_ && c->gameObject_ && c->gameObject_->activeInHierarchy_)
      (c->*hook)();
    if (!(c->ticks_ & bit)) {
      // The class does not override this hook: never call it again.
      list[i] = nullptr;
      c->listed_ &= ~bit;
      removed = true;
    }
  }
  if (removed) list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void Runtime::ComponentEnabled(Component& c) {
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStart_.emplace_back(&c);
  }
}
void Runtime::ComponentDisabled(Component&) {}

// Only marks the component. The dirty flag makes FlushDestroys purge the lists even when it has
// nothing of its own to free.
void Runtime::ComponentDestroyed(Component& c) {
  c.destroyed_ = true;
  listsDirty_ = true;
}

// Each handle is checked again right before its call, so a component that an earlier handler freed
// or disabled is skipped.
void Runtime::Broadcast(void (Component::*hook)(bool), bool value) {
  for (Scene* s : Scenes()) {
    // Handlers may create or destroy objects: walk a snapshot of weak handles.
    std::vector<Ref<Component>> all;
    s->Walk([&](const GameObject& g) {
      for (auto& c : g.components()) all.emplace_back(c.get());
      return true;
    });
    for (auto& r : all)
      if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) (c->*hook)(value);
  }
}
void Runtime::BroadcastFocus(bool focused) { Broadcast(&Component::OnApplicationFocus, focused); }
void Runtime::BroadcastPause(bool paused) { Broadcast(&Component::OnApplicationPause, paused); }

// ---- Scenes ----------------------------------------------------------------------------

Scene& Runtime::ResetActiveScene(const std::string& name) {
  for (auto& s : systems_) s->OnSceneUnloading(*active_);
  for (auto& r : active_->roots_) RunDestroyHooks(*r);
  FlushDestroys();  // runs hooks of objects queued meanwhile
  PurgeDestroyed();  // everything in the old scene is marked by now
  // The assignment frees the old scene and its objects, so the tick lists and routines must
  // already have let go of them.
  active_ = std::make_unique<Scene>(name);
  return *active_;
}

void Runtime::NotifySceneLoaded() {
  for (auto& s : systems_) s->OnSceneLoaded(*active_);
}

void Runtime::Awaken(GameObject& root) {
  root.WalkMutable([](GameObject& g) {
    g.deferred_ = false;
    return true;
  });
  // Activation hooks, parents first, in tree order.
  std::vector<Ref<GameObject>> order;
  root.WalkMutable([&](GameObject& g) {
    order.emplace_back(&g);
    return true;
  });
  for (auto& ref : order) {
    GameObject* g = ref.Get();
    // Hooks run earlier in this loop may have freed, deactivated or marked this object since the
    // order was taken.
    if (!g || !g->activeInHierarchy_ || g->markedForDestroy_) continue;
    // The size is read again on each pass, so components added by Awake or OnEnable are reached
    // too.
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->destroyed_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      // Awake may have disabled the component or deactivated its object, so the state is tested
      // after it.
      if (c->enabled_ && !c->enabledCalled_ && g->activeInHierarchy_ && !c->destroyed_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        ComponentEnabled(*c);
      }
    }
  }
}

// ---- Destruction -----------------------------------------------------------------------

bool Runtime::IsBeingDestroyed(const Object& target) const {
  // Most queued destroys wait for a later time: only scan when one may be due.
  const bool anyDue = earliestDestroyAt_ <= Time::gameTicks;
  // An entry can be in two places: waiting in destroyQueue_, or in the round FlushDestroys is
  // running, where the search starts after the entry being handled. The generation test rejects an
  // old entry whose address a new object now occupies.
  auto queued = [&](const Object* o) {
    if (anyDue)
      for (const PendingDestroy& d : destroyQueue_)
        if (d.target == o && d.atTicks <= Time::gameTicks && Object::IsAlive(d.slot, d.gen)) return true;
    if (due_)
      for (size_t i = dueAt_ + 1; i < due_->size(); ++i)
        if ((*due_)[i].target == o && Object::IsAlive((*due_)[i].slot, (*due_)[i].gen)) return true;
    return false;
  };
  const GameObject* g = FastCast<const GameObject>(&target);
  if (const auto* c = FastCast<const Component>(&target)) {
    if (c->destroyed_ || queued(c)) return true;
    g = c->gameObject_;
  }
  // Destroying a parent takes its children along, so a mark or due entry on an ancestor counts as
  // well.
  for (; g; g = g->parent_)
    if (g->markedForDestroy_ || queued(g)) return true;
  return false;
}

// Deadlines are in game ticks, so a delayed destroy stands still while the time scale is 0.
// Without a delay the deadline is 0, due at the next flush. Slot and generation let the flush
// notice that the target is already gone.
void Runtime::QueueDestroy(Object* target, float delay) {
  bool isObject = FastCast<GameObject>(target) != nullptr;
  int64_t at = delay > 0 ? Time::gameTicks + Time::SecondsToTicks(delay) : 0;
  destroyQueue_.push_back({target, target->Slot(), target->Generation(), at, isObject});
  earliestDestroyAt_ = std::min(earliestDestroyAt_, at);
  if (!inFrame_ && delay <= 0) {
    // Outside a frame (tests, loaders) there is no end of frame to wait for.
  }
}

// Runs the hooks of an object's own components, then those of its children, and frees nothing.
// Marking first means that a hook which destroys the same object again returns at once. OnDisable
// goes only to components whose OnEnable ran, OnDestroy only to those that were awoken.
void Runtime::RunDestroyHooks(GameObject& g) {
  if (g.markedForDestroy_) return;
  g.markedForDestroy_ = true;
  for (size_t i = 0; i < g.components_.size(); ++i) {
    Component* c = g.components_[i].get();
    if (c->destroyed_) continue;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    ComponentDestroyed(*c);
  }
  for (size_t i = 0; i < g.children_.size(); ++i) RunDestroyHooks(*g.children_[i]);
}

void Runtime::FlushDestroys() {
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  // Hooks may queue more destroys; keep going until none are due. Each round takes every
  // due entry out in one pass (erasing them one at a time was quadratic in the queue) and
  // runs them in queue order, so what hooks queue runs after them, as it always has.
  // A hook that loads a scene flushes again inside this one: the outer round is restored.
  const std::vector<PendingDestroy>* outerDue = due_;
  const size_t outerAt = dueAt_;
  std::vector<PendingDestroy> due;
  for (;;) {
    due.clear();
    size_t kept = 0;
    earliestDestroyAt_ = std::numeric_limits<int64_t>::max();
    // Compacts the queue in place, dropping entries whose target is gone. At tick 20, deadlines
    // 40, 10 and 50 leave 40 and 50 queued, move 10 into this round and set earliestDestroyAt_ to
    // 40.
    for (const PendingDestroy& d : destroyQueue_) {
      if (!Object::IsAlive(d.slot, d.gen)) continue;
      if (d.atTicks > Time::gameTicks) {
        destroyQueue_[kept++] = d;
        earliestDestroyAt_ = std::min(earliestDestroyAt_, d.atTicks);
      } else {
        due.push_back(d);
      }
    }
    destroyQueue_.resize(kept);
    if (due.empty()) break;
    due_ = &due;
    for (dueAt_ = 0; dueAt_ < due.size(); ++dueAt_) {
      const PendingDestroy d = due[dueAt_];
      if (!Object::IsAlive(d.slot, d.gen)) continue;  // an earlier hook took it already
      if (d.isObject) {
        auto* g = static_cast<GameObject*>(d.target);
        // A repeated request, or a child whose parent was handled first, is already marked and
        // gets no second round of hooks.
        if (!g->markedForDestroy_) {
          RunDestroyHooks(*g);
          objects.push_back(g);
        }
      } else {
        auto* c = static_cast<Component*>(d.target);
        if (!c->destroyed_) {
          if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
          }
          if (c->awoken_) c->OnDestroy();
          ComponentDestroyed(*c);
          components.push_back(c);
        }
      }
    }
  }
  due_ = outerDue;
  dueAt_ = outerAt;
  if (!listsDirty_ && objects.empty() && components.empty()) return;
  PurgeDestroyed();
  // Components go before objects, because freeing an object also frees its components and would
  // leave dangling pointers in this list.
  for (Component* c : components) DestroyComponentNow(c);
  for (GameObject* g : objects) DestroyNow(g);
}

void Runtime::PurgeDestroyed() {
  listsDirty_ = false;
  // Marked components leave the tick lists and their routines end before they are freed.
  auto purge = [](std::vector<Component*>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](Component* c) { return !c || c->destroyed_; }), v.end());
  };
  purge(updateList_);
  purge(lateList_);
  purge(fixedList_);
  // Erasing a task destroys its coroutine frame and the locals in it, so this has to happen while
  // the owner is still in memory.
  routines_.erase(
      std::remove_if(routines_.begin(), routines_.end(), [](auto& t) { return !t->owner || t->owner->destroyed_; }),
      routines_.end());
}

void Runtime::DestroyComponentNow(Component* c) {
  auto& v = c->gameObject_->components_;
  c->gameObject_->NoteWalkedChange();
  c->gameObject_->lookupCached_ = false;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
  if (it != v.end()) v.erase(it);
}

void Runtime::DestroyNow(GameObject* g) {
  // A destroyed ancestor may already have taken it with it.
  std::vector<std::unique_ptr<GameObject>>* owner = g->parent_ ? &g->parent_->children_ : &g->scene_->roots_;
  auto it = std::find_if(owner->begin(), owner->end(), [&](auto& p) { return p.get() == g; });
  if (it != owner->end()) owner->erase(it);
}

// Takes the same steps as a flush, but at once and for one object. Entries still queued for it
// later fail the IsAlive test and are dropped.
void Runtime::DestroyImmediate(GameObject* g) {
  if (!g) return;
  RunDestroyHooks(*g);
  PurgeDestroyed();
  DestroyNow(g);
}

// ---- Routines --------------------------------------------------------------------------

RoutineId Runtime::StartRoutine(Component& owner, Routine r) {
  if (!r.IsValid() || owner.destroyed_) return 0;
  auto task = std::make_unique<RoutineTask>();
  task->root = r.Release();
  task->current = task->root;
  task->owner = &owner;
  task->ownerSlot = owner.Slot();
  task->ownerGen = owner.Generation();
  task->id = nextRoutineId_++;
  task->root.promise().task = task.get();
  // Stays valid if the routine body starts more routines and the vector grows: only the
  // unique_ptrs move, not the tasks.
  RoutineTask* raw = task.get();
  routines_.push_back(std::move(task));
  RoutineId id = raw->id;
  raw->lastResumedFrame = Time::frameCount;
  raw->current.resume();
  // The promise has caught whatever the body threw before its first wait; it is passed on to the
  // caller here, and the finished task is left for ResumeRoutines to remove.
  if (raw->root.promise().error) {
    auto err = raw->root.promise().error;
    raw->finished = true;
    std::rethrow_exception(err);
  }
  return id;
}

// Only marks the task, so a routine can stop itself without its running frame being destroyed
// under it.
void Runtime::StopRoutine(RoutineId id) {
  for (auto& t : routines_)
    if (t->id == id) t->finished = true;
}

void Runtime::StopRoutines(const Component& owner) {
  for (auto& t : routines_)
    if (t->owner == &owner) t->finished = true;
}

size_t Runtime::RoutineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& t) { return !t->finished; }));
}

void Runtime::ResumeRoutines(bool endOfFrame) {
  // Routines started during this pass lie beyond n. They have already run up to their first wait
  // and are looked at in the next pass.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask* t = routines_[i].get();
    if (t->finished) continue;
    // The handle is tested before the owner pointer is followed, as that pointer may refer to a
    // freed component.
    if (!Object::IsAlive(t->ownerSlot, t->ownerGen) || t->owner->destroyed_) {
      t->finished = true;
      continue;
    }
    const RoutineWait& w = t->wait;
    // A routine resumed in frame 10 is not ready again before frame 11, even if a wait of zero
    // seconds has already reached its deadline. End-of-frame waits ignore this and may resume
    // later in frame 10.
    bool laterFrame = Time::frameCount > t->lastResumedFrame;
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::EndOfFrame: ready = endOfFrame; break;
      case RoutineWait::Kind::NextFrame: ready = !endOfFrame && laterFrame; break;
      case RoutineWait::Kind::GameTicks: ready = !endOfFrame && laterFrame && Time::gameTicks >= w.untilTicks; break;
      case RoutineWait::Kind::RealTicks: ready = !endOfFrame && laterFrame && Time::realTicks >= w.untilTicks; break;
      case RoutineWait::Kind::Until: ready = !endOfFrame && laterFrame && w.predicate && w.predicate(); break;
      case RoutineWait::Kind::None: ready = !endOfFrame && laterFrame; break;
      // Not resumed from here: the child's own waits overwrite this kind, and the child hands
      // control to its parent when it ends.
      case RoutineWait::Kind::Child: ready = false; break;
    }
    if (!ready) continue;
    // Cleared before resuming, because the body stores its next wait during that call.
    t->wait = {};
    t->lastResumedFrame = Time::frameCount;
    t->current.resume();
    t = routines_[i].get();  // the vector may have grown
    if (t->root.promise().error) {
      auto err = t->root.promise().error;
      t->finished = true;
      std::rethrow_exception(err);
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& t) { return t->finished; }),
                  routines_.end());
}
}  // namespace engine

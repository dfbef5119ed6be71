#pragma once
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

// A facility that takes part in the frame: physics, rendering, audio, input, tweens.
// Each hook is called in the order the systems were added.
class System {
 public:
  virtual ~System() = default;
  virtual void OnShutdown() {}  // the runtime is going away; systems still exist
  virtual void OnInput() {}  // start of the frame
  virtual void OnFixedStep(float /*dt*/) {}  // after FixedUpdate: step physics, deliver contacts
  virtual void OnAfterRoutines(float /*dt*/) {}  // tweens
  virtual void OnRender() {}
  virtual void OnEndOfFrame() {}
  virtual void OnSceneUnloading(Scene&) {}
  virtual void OnSceneLoaded(Scene&) {}
};

// One frame's work, in order (see RunFrame). One Runtime is current at a time; the
// program and each test fixture make their own.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current() { return current_; }
  static Runtime& Get();  // aborts when none: engine code only runs inside one

  // Systems, found by type. Each type gets a small number the first time it is asked for;
  // the lookup is an index, not a hash of the type's name (asked for many times a frame).
  template <class T>
  T* AddSystem(std::unique_ptr<T> s) {
    T* raw = s.get();
    const size_t slot = SystemSlot<T>();
    if (systemsBySlot_.size() <= slot) systemsBySlot_.resize(slot + 1, nullptr);
    systemsBySlot_[slot] = raw;
    systems_.push_back(std::move(s));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    const size_t slot = SystemSlot<T>();
    return slot < systemsBySlot_.size() ? static_cast<T*>(systemsBySlot_[slot]) : nullptr;
  }

  // --- Frame ---------------------------------------------------------------------------
  // Runs one frame of `unscaledDt` real seconds (capped at 1/3 s).
  //   input → Start → fixed steps (FixedUpdate, physics, contacts) → Start → Update →
  //   routines → tweens → LateUpdate → render → end-of-frame routines → destroys →
  //   scene switch.
  void RunFrame(double unscaledDt);
  bool IsInFrame() const { return inFrame_; }
  void RequestQuit(int code = 0) {
    quitRequested_ = true;
    quitCode_ = code;
  }
  bool IsQuitRequested() const { return quitRequested_; }
  int QuitCode() const { return quitCode_; }

  // --- Scenes --------------------------------------------------------------------------
  Scene& ActiveScene() { return *active_; }
  Scene& DontDestroyScene() { return *dontDestroy_; }
  std::vector<Scene*> Scenes() { return {dontDestroy_.get(), active_.get()}; }
  // Replaces the active scene by an empty one named `name`, destroying what it held.
  // The loader then fills it. Not during a frame's walk: the scene manager defers it.
  Scene& ResetActiveScene(const std::string& name);

  // Tells the systems that a loader has filled the active scene.
  void NotifySceneLoaded();
  // Runs Awake/OnEnable for a deferred tree built by a loader.
  void Awaken(GameObject& root);

  // --- Object lifetime ------------------------------------------------------------------
  void QueueDestroy(Object* target, float delay);
  // True once a destroy with no delay left is queued for this object or component (or
  // for an object above it), or its destroy hooks have run. Event senders skip such
  // receivers.
  bool IsBeingDestroyed(const Object& target) const;
  // The runtime itself is going: the systems have shut down (content assets are gone) and
  // every object's destroy hooks run. Hooks that would reach other objects' data skip it.
  bool IsShuttingDown() const { return shuttingDown_; }
  void FlushDestroys();  // end of frame; also usable by tests outside frames
  void DestroyImmediate(GameObject* g);
  size_t ObjectCount() const;

  // --- Routines -------------------------------------------------------------------------
  RoutineId StartRoutine(Component& owner, Routine r);
  void StopRoutine(RoutineId id);
  void StopRoutines(const Component& owner);
  size_t RoutineCount() const;

  // Called by components (engine-internal).
  void ComponentEnabled(Component& c);
  void ComponentDisabled(Component& c);
  void ComponentDestroyed(Component& c);

  void BroadcastFocus(bool focused);
  void BroadcastPause(bool paused);

  // Ref remapping for Instantiate: given a copied component and the original→copy map of
  // every object in the copied tree, rewrite the component's references. Set by content.
  using RemapFn = void (*)(Component& copy, const std::unordered_map<const Object*, Object*>& map);
  static inline RemapFn remapRefs = nullptr;

 private:
  static size_t NewSystemSlot();
  template <class T>
  static size_t SystemSlot() {
    static const size_t slot = NewSystemSlot();
    return slot;
  }
  void FlushStarts();
  void PurgeDestroyed();
  void Broadcast(void (Component::*hook)(bool), bool value);
  void Tick(std::vector<Component*>& list, unsigned bit, void (Component::*hook)());
  void ResumeRoutines(bool endOfFrame);
  void DestroyNow(GameObject* g);
  void DestroyComponentNow(Component* c);
  void RunDestroyHooks(GameObject& g);

  static inline Runtime* current_ = nullptr;
  Runtime* previous_ = nullptr;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<System*> systemsBySlot_;
  std::unique_ptr<Scene> dontDestroy_;
  std::unique_ptr<Scene> active_;

  std::vector<Ref<Component>> pendingStart_;
  std::vector<Component*> updateList_, lateList_, fixedList_;
  bool listsDirty_ = false;

  struct PendingDestroy {
    Object* target;
    uint32_t slot, gen;
    int64_t atTicks;
    bool isObject;
  };
  std::vector<PendingDestroy> destroyQueue_;
  // No entry of the queue is due before this game time (it may be later than that).
  int64_t earliestDestroyAt_ = std::numeric_limits<int64_t>::max();
  // The entries a flush took out of the queue, in queue order; those after dueAt_ have not
  // run yet and still count as being destroyed.
  const std::vector<PendingDestroy>* due_ = nullptr;
  size_t dueAt_ = 0;

  std::vector<std::unique_ptr<RoutineTask>> routines_;
  uint64_t nextRoutineId_ = 1;

  int64_t fixedAccumulator_ = 0;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
  int quitCode_ = 0;

 public:
  // Scene switch requested during a frame; performed at its end.
  std::function<void()> pendingSceneSwitch;
};

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  for (Scene* s : Runtime::Get().Scenes()) {
    s->Walk([&](const GameObject& g) {
      if (found) return false;
      if (!includeInactive && !g.IsActiveInHierarchy()) return false;
      found = g.GetComponent<T>();
      return !found;
    });
    if (found) break;
  }
  return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (Scene* s : Runtime::Get().Scenes()) {
    s->Walk([&](const GameObject& g) {
      if (!includeInactive && !g.IsActiveInHierarchy()) return false;
      for (T* t : g.GetComponents<T>()) out.push_back(t);
      return true;
    });
  }
  return out;
}

}  // namespace engine

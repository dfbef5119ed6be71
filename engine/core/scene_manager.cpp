/*
 * Runs scene changes, either at once or at the end of the current frame. A background load is a
 * component on an object of its own: its Update works through the read-ahead steps, then requests
 * an ordinary switch and wraps it so that the caller's AsyncOperation is completed after it. Both
 * routes end in LoadNow.
 */
#include "engine/core/scene_manager.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {
SceneManager::Loader& LoaderFn() {
  static SceneManager::Loader l;
  return l;
}
SceneManager::Preparer& PreparerFn() {
  static SceneManager::Preparer p;
  return p;
}

// Drives a background load from the frame loop: the first frame lists the read-ahead
// steps, later frames run them, and the switch follows the last one.
class AsyncLoadDriver final : public Component {
 public:
  std::shared_ptr<AsyncOperation> op;
  std::string scene;
  std::vector<SceneManager::Step> steps;
  size_t done = 0;
  bool listed = false;
  void Update() override {
    if (!op || op->isDone) return;
    if (!listed) {
      listed = true;
      if (PreparerFn()) steps = PreparerFn()(scene);
      return;
    }
    // With five steps, the frames after the listing run two, two and one, and progress goes 0.36,
    // 0.72, 0.9.
    for (int i = 0; i < SceneManager::kStepsPerFrame && done < steps.size(); ++i) steps[done++]();
    // 0.9 once everything is read; the switch itself is the last tenth.
    op->progress = steps.empty() ? 0.9f : 0.9f * static_cast<float>(done) / static_cast<float>(steps.size());
    if (done >= steps.size() && op->allowSceneActivation) {
      // The switch runs after the frame's destroys, when this driver is gone, so the lambda needs
      // its own copies.
      auto o = op;
      auto name = scene;
      op.reset();
      Destroy(&gameObject());
      SceneManager::LoadScene(name);
      // LoadScene has just stored its switch here; prev takes it over, so isDone turns true only
      // once the scene is loaded.
      Runtime::Get().pendingSceneSwitch = [o, name, prev = std::move(Runtime::Get().pendingSceneSwitch)] {
        if (prev) prev();
        o->progress = 1;
        o->isDone = true;
      };
    }
  }
};
}  // namespace

int SceneManager::loadCount = 0;

void SceneManager::SetLoader(Loader loader, Preparer prepare) {
  LoaderFn() = std::move(loader);
  PreparerFn() = std::move(prepare);
}

void SceneManager::LoadNow(const std::string& name) {
  Runtime& rt = Runtime::Get();
  rt.ResetActiveScene(name);
  ++loadCount;
  if (LoaderFn()) LoaderFn()(name);
  rt.NotifySceneLoaded();
  log::Info("Scene: loaded \"{}\"", name);
}

void SceneManager::LoadScene(const std::string& name) {
  Runtime& rt = Runtime::Get();
  if (!rt.IsInFrame()) {
    LoadNow(name);
    return;
  }
  rt.pendingSceneSwitch = [name] { LoadNow(name); };
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  GameObject* g = GameObject::Create("Async Scene Load");
  // Resetting the active scene destroys what it holds, so the driver lives outside it.
  DontDestroyOnLoad(g);
  auto* d = g->AddComponent<AsyncLoadDriver>();
  d->op = op;
  d->scene = name;
  return op;
}

std::string SceneManager::ActiveSceneName() { return Runtime::Get().ActiveScene().name; }
}  // namespace engine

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

// Drives a background load from the frame loop.
class AsyncLoadDriver final : public Component {
 public:
  std::shared_ptr<AsyncOperation> op;
  std::string scene;
  int frames = 0;
  void Update() override {
    if (!op || op->isDone) return;
    ++frames;
    if (frames == 1 && PreparerFn()) PreparerFn()(scene);
    op->progress = std::min(0.9f, 0.3f * static_cast<float>(frames));
    if (op->progress >= 0.9f && op->allowSceneActivation) {
      auto o = op;
      auto name = scene;
      op.reset();
      Destroy(&gameObject());
      SceneManager::LoadScene(name);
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
  if (!rt.InFrame()) {
    LoadNow(name);
    return;
  }
  rt.pendingSceneSwitch = [name] { LoadNow(name); };
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  GameObject* g = GameObject::Create("Async Scene Load");
  DontDestroyOnLoad(g);
  auto* d = g->AddComponent<AsyncLoadDriver>();
  d->op = op;
  d->scene = name;
  return op;
}

std::string SceneManager::ActiveSceneName() { return Runtime::Get().ActiveScene().name; }
}  // namespace engine

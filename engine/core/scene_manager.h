#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Progress of a background scene load; the switch happens at the end of the frame in
// which loading completes.
struct AsyncOperation {
  float progress = 0;  // 0..1
  bool isDone = false;
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  // Builds the named scene into the freshly reset active scene. Throws on bad content.
  using Loader = std::function<void(const std::string& name)>;
  // Checks that a scene exists and lists the work of reading it ahead (the templates it
  // uses, say): a background load runs the steps a few a frame and reports the share done
  // as its progress, so a loading bar shows the content being read.
  using Step = std::function<void()>;
  using Preparer = std::function<std::vector<Step>(const std::string& name)>;
  static void SetLoader(Loader loader, Preparer prepare = nullptr);

  // Outside a frame: loads at once. During a frame: at the end of the frame.
  static void LoadScene(const std::string& name);
  // Loads over a few frames, reporting progress; switches when done. Read-ahead steps run
  // kStepsPerFrame a frame, so the same content takes the same frames on every machine.
  static constexpr int kStepsPerFrame = 2;
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static std::string ActiveSceneName();
  static int loadCount;  // scenes loaded so far in this run

 private:
  static void LoadNow(const std::string& name);
};

}  // namespace engine

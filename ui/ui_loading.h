#pragma once
// The boot screen of the first scene: it makes the ad service, the level list and the
// remote configuration ready, then loads the start scene in the background while its bar
// shows the share of content read so far.
#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
struct AsyncOperation;
namespace ui {
class Image;
}
}  // namespace engine

namespace patroller {

class UILoading : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> bar;  // fill amount 0..1 shows the progress

  void Awake() override;
  void Start() override;
  // The scene the boot screen goes on to: "SC Start", or the current stage's scene in a
  // content folder without a start scene.
  static std::string NextScene();

 private:
  engine::Routine Fill();
  std::shared_ptr<engine::AsyncOperation> op_;
};

// Pins its interface rectangle over a world object every frame; when the object is gone
// the widget stays where it was last placed.
class UISceneAnchor : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  engine::Vec3 sceneOffset{0};  // world units, added to the target's position
  engine::Vec2 uiOffset{0};  // canvas units, added after projection

  engine::Vec2 UiPos() const { return uiPos_; }
  void UpdatePos();
  // Follows the target while it can be seen: a health bar faded out (its group's alpha 0) is
  // placed again in the frame it starts to show.
  void LateUpdate() override;

 private:
  engine::Vec2 uiPos_{0};
  // The object's CanvasGroup, looked up once; a copy looks up its own.
  struct GroupLookup {
    engine::Ref<engine::Component> group;
    bool looked = false;
    GroupLookup() = default;
    GroupLookup(const GroupLookup&) {}
    GroupLookup& operator=(const GroupLookup&) { return *this; }
  } group_;
};

}  // namespace patroller

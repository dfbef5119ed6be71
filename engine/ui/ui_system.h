#pragma once
// The interface each frame: at input, the pointer events go to the widgets (after the
// input system has read the devices); at render, layout runs where something changed and
// the frame's draw list is built from every active canvas. Nothing draws headless: there
// layout runs only when something reads the node list or a rectangle.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/events.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

class Canvas;

// One drawable object in drawing order, with what the canvas groups make of it.
struct UiNode {
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;  // null for objects that only hold others
  Canvas* canvas = nullptr;
  float alpha = 1;
  bool interactable = true;
  bool blocksPointer = true;
  int clip = -1;  // index into Clips(), -1 for none
};

class UiSystem final : public System {
 public:
  UiSystem();
  ~UiSystem() override;
  static UiSystem* Get();  // of the current runtime, or null

  void OnInput() override;
  void OnRender() override;
  void OnSceneUnloading(Scene&) override;
  void OnShutdown() override;

  // Lays every canvas out for `screen` (pixels) now and rebuilds the node list: what
  // layout would do at render, for code that needs the rectangles in the first frame.
  void ForceRebuildLayout();
  // The screen the interface lays out for: Screen's size.
  static Vec2 ScreenSize();

  // Every active interface object, in drawing order, as laid out at or after the latest
  // render (laid out now when nothing drew it).
  const std::vector<UiNode>& Nodes() const {
    Settle();
    return nodes_;
  }
  const std::vector<Rect>& Clips() const {  // screen pixels, top-left origin
    Settle();
    return clips_;
  }
  // The latest draw list built (by the renderer's request each drawn frame; headless,
  // nothing asks and nothing is drawn).
  const UiDrawList& DrawList() const { return drawList_; }

  // The object under a screen point (pixels, origin top-left) that would take a press.
  GameObject* Raycast(Vec2 screenTopLeft) const;

  // Lays out (when this frame has not yet) and builds the draw list from every canvas.
  const UiDrawList& BuildDrawList();

  // Escape (the device's back key) this frame: listeners run newest first until one
  // returns true.
  using BackListener = std::function<bool()>;
  int AddBackListener(BackListener f);
  void RemoveBackListener(int id);

  // Every press, after the widget under it has taken it: for effects that watch presses
  // without taking them (a tap ring). The data's screenPosition says where.
  using PressListener = std::function<void(const PointerEventData&)>;
  int AddPressListener(PressListener f);
  void RemovePressListener(int id);

  // A pointer held down right now and the object that took its press (null when none).
  GameObject* CapturedBy(int pointerId) const;

 private:
  struct Pointer {
    int id = 0;
    bool pressed = false;
    Vec2 position{0}, pressPosition{0};
    Ref<GameObject> hovered;  // the nearest enter/exit handler under it
    Ref<GameObject> hit;  // the object under it
    Ref<GameObject> captured;  // the object that took the press
    Ref<GameObject> clickTarget;
    Ref<GameObject> dragTarget;
    bool capturedInside = false;
  };
  void Rebuild();
  // Lays out and rebuilds the node list when a render has passed since the latest rebuild.
  // Const for the readers: layout is a cache of the interface's state.
  void Settle() const {
    if (rebuiltFrame_ != renderFrame_) const_cast<UiSystem*>(this)->Rebuild();
  }
  // Whether the node list still answers a press as a rebuild now would: nothing came, went
  // or changed order since, and the pointer's targets and the masks are where they were.
  bool NodesHold() const;
  static uint64_t StructureEpoch();
  // The raycast over the node list as it stands.
  GameObject* Hit(Vec2 screenTopLeft) const;
  void Dispatch(const struct PointerEventInput& e);
  Pointer& PointerFor(int id);
  void SetHover(Pointer& p, GameObject* target, const PointerEventData& d);
  PointerEventData MakeData(const Pointer& p, Vec2 bottomLeft) const;

  std::vector<UiNode> nodes_;
  std::vector<Rect> clips_;
  std::vector<int> raycastOrder_;  // nodes_ with a graphic that blocks the pointer, topmost first
  UiDrawList drawList_;
  // The render the node list stands for (the latest, or the one before when rebuilt
  // earlier in this frame), and the latest render.
  int64_t rebuiltFrame_ = -1;
  int64_t renderFrame_ = 0;
  uint64_t builtEpoch_ = ~uint64_t{0};
  Vec2 builtScreen_{-1};
  std::vector<const RectTransform*> masks_;  // of the latest rebuild
  int overlayId_ = -1;
  friend UiSystem& InstallUi(Runtime& rt);
  std::vector<Pointer> pointers_;
  std::vector<std::pair<int, BackListener>> backListeners_;
  std::vector<std::pair<int, PressListener>> pressListeners_;
  int nextBackId_ = 1;
};

// Adds the interface system. Install it after the input system, so that a frame's pointer
// events reach the widgets in that frame, and before the renderer reads the draw list.
UiSystem& InstallUi(Runtime& rt);

// The object's path from its canvas root, names joined by "/".
std::string UiPath(const GameObject& g);

// The active interface as JSON: {"frame", "scene", "screen", "widgets": [...]}.
std::string DumpUi(const UiSystem& ui, int64_t frame, const std::string& scene);

}  // namespace engine::ui

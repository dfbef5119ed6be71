/*
 * Sets up a small runtime world in which interface code can be tested without a real screen or
 * pointer. UiWorld fixes the screen size, installs scripted input and then the interface system,
 * and turns top-left points into the bottom-left ones that input takes. The free functions then
 * build objects from a canvas downwards, each returning what the next one needs as its parent or
 * target.
 */
#pragma once
// Builds interface trees in code for the interface's tests.
#include <string>

#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/screen.h"
#include "engine/testing/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace engine::ui::testing {

// The interface's content types in the global registry, once per test program.
inline void RegisterInterfaceOnce() {
  // The comma expression registers first and then yields true, so the static's one-time
  // initialisation makes later calls do nothing.
  static const bool done = (RegisterInterface(Registry::Global()), true);
  (void)done;
}

struct UiWorld {
  engine::testing::World world;
  UiSystem* ui = nullptr;
  ScriptedInput* in = nullptr;
  explicit UiWorld(int w = 1080, int h = 1920) {
    SetScreen(w, h);
    InstallInput(world.runtime(), false);
    in = InputSystem::Get()->scripted();
    ui = &InstallUi(world.runtime());
  }
  // The screen size is static and outlives the world, so it goes back to a fixed 540 by 960 here,
  // whatever it was before.
  ~UiWorld() { SetScreen(540, 960); }
  static void SetScreen(int w, int h) {
    Screen::width = w;
    Screen::height = h;
  }
  // Clicks at a point given with a top-left origin, as the dump reports rectangles.
  void ClickAt(Vec2 topLeft) { in->Click({topLeft.x, static_cast<float>(Screen::height) - topLeft.y}); }
  // Flips y only: on a screen 1920 high, a point 100 below the top becomes 1820 above the bottom.
  Vec2 Input(Vec2 topLeft) const { return {topLeft.x, static_cast<float>(Screen::height) - topLeft.y}; }
};

inline GameObject* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0, float match = 0.5f) {
  GameObject* g = GameObject::Create(name);
  g->AddComponent<RectTransform>();
  auto* c = g->AddComponent<Canvas>();
  c->SetSortOrder(sortOrder);
  c->SetMatchWidthOrHeight(match);
  return g;
}

inline RectTransform* MakeRect(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                               Vec2 pos, Vec2 size) {
  GameObject* g = GameObject::Create(name, &parent->transform());
  auto* rt = g->AddComponent<RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return rt;
}

// A rectangle anchored at the parent's centre.
inline RectTransform* MakeBox(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
  return MakeRect(parent, name, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), pos, size);
}

inline Image* AddImage(RectTransform* rt, Color c = Color::White()) {
  auto* img = rt->gameObject().AddComponent<Image>();
  img->SetColor(c);
  return img;
}

}  // namespace engine::ui::testing

// The interface's widget side on a 60-widget HUD (20 labels of which 5 change every frame,
// 30 icons, 10 sliced panels) made of real canvases, rectangles and widgets: a frame's layout
// and draw list, against copying the same finished quads into a list (no interface logic),
// and the same with the offscreen renderer drawing them, in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/register.h"
#include "bench/ui_bench_quads.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/ui_overlay.h"
#include "engine/testing/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

ui::RectTransform* Box(GameObject* parent, const std::string& name, Vec2 topLeft, Vec2 size) {
  GameObject* g = GameObject::Create(name, &parent->transform());
  auto* rt = g->AddComponent<ui::RectTransform>();
  rt->SetAnchorMin({0, 1});
  rt->SetAnchorMax({0, 1});
  rt->SetPivot({0, 1});
  rt->SetAnchoredPosition({topLeft.x, -topLeft.y});
  rt->SetSizeDelta(size);
  return rt;
}

struct WidgetHud {
  testing::World w;
  Registry registry;
  RenderSystem* rs = nullptr;
  ui::UiSystem* ui = nullptr;
  std::vector<ui::Text*> changing;
  int frame = 0;
  bool ok = false;
  std::string error;

  explicit WidgetHud(bool gl) {
    patroller::RegisterGame(registry);
    content::ContentSystem& cs = content::InstallContent(w.runtime(), content::DefaultContentRoot(), registry);
    if (gl) {
      DisplayOptions o;
      o.offscreen = true;
      if (!InstallRender(w.runtime(), false, o, error)) return;
      rs = RenderSystem::Get();
      GameObject::Create("Main Camera")->AddComponent<Camera>();
    } else {
      Screen::width = 540;
      Screen::height = 960;
    }
    ui = &ui::InstallUi(w.runtime());
    auto sprite = [&](const char* n) {
      return static_cast<ui::Sprite*>(cs.LoadAsset(n, std::type_index(typeid(ui::Sprite))));
    };
    GameObject* canvas = GameObject::Create("HUD");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    const char* panels[] = {"Panel",         "Panel Dark",   "Button Red", "Button Blue", "Button Purple",
                            "Button Orange", "Button Green", "Card Red",   "Card Blue",   "Bar Back"};
    for (int i = 0; i < 10; ++i) {
      auto* img = Box(canvas, "Panel", {40.f + (i % 2) * 540.f, 40.f + (i / 2) * 360.f}, {500, 320})
                      ->gameObject()
                      .AddComponent<ui::Image>();
      img->SetSprite(sprite(panels[i]));
      img->SetType(ui::Image::Type::Sliced);
    }
    const char* icons[] = {"Icon Coin",   "Icon Shield",  "Icon Heart",    "Icon Star",  "Icon Lock",
                           "Icon Ad",     "Icon Pause",   "Icon Settings", "Icon Back",  "Icon Play",
                           "Icon Cannon", "Icon Minigun", "Icon Twin Gun", "Icon Laser", "Icon Railgun"};
    for (int i = 0; i < 30; ++i) {
      auto* img = Box(canvas, "Icon", {20.f + (i % 10) * 104.f, 1400.f + (i / 10) * 140.f}, {96, 96})
                      ->gameObject()
                      .AddComponent<ui::Image>();
      img->SetSprite(sprite(icons[i % 15]));
      img->SetPreserveAspect(true);
    }
    const char* fixed[] = {"Coins", "Stage 3", "\xd0\x9c\xd0\xb0\xd0\xb3\xd0\xb0\xd0\xb7\xd0\xb8\xd0\xbd",
                           "\xd8\xa7\xd9\x84\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1", "Settings"};
    for (int i = 0; i < 20; ++i) {
      auto* t = Box(canvas, "Label", {60.f + (i % 2) * 540.f, 120.f + (i / 2) * 128.f}, {480, 120})
                    ->gameObject()
                    .AddComponent<ui::Text>();
      t->SetAlignment(ui::TextAlign::MiddleCenter);
      t->SetOverflow(ui::TextOverflow::Shrink);
      if (i < 5) {
        t->SetBold(true);
        t->SetFontSize(48);
        t->SetOutlineColor(Color::Black());
        t->SetOutlineWidth(4);
        changing.push_back(t);
      } else {
        t->SetText(fixed[i % 5]);
      }
    }
    Step();  // rasterise every sprite and glyph once, outside the measurement
    Step();
    ok = true;
  }

  void Change() {
    ++frame;
    for (size_t i = 0; i < changing.size(); ++i) changing[i]->SetText(std::to_string(1000 * (i + 1) + frame));
  }
  void Step() {
    Change();
    w.Step(1);
    if (!rs) ui->BuildDrawList();  // what the renderer asks for when there is one
  }
  // Only the interface's share of a frame: its layout at render, then the list the renderer
  // asks for (no other system, no runtime frame around it).
  void InterfaceOnly() {
    Change();
    ++Time::frameCount;
    ui->OnRender();
    ui->BuildDrawList();
  }
};

void BM_UiWidgetHudFrameCpu(benchmark::State& state) {
  WidgetHud h(false);
  for (auto _ : state) {
    h.InterfaceOnly();
    benchmark::DoNotOptimize(h.ui->DrawList().Vertices().data());
  }
  state.counters["quads"] = static_cast<double>(h.ui->DrawList().Vertices().size() / 4);
  state.counters["draw_cmds"] = static_cast<double>(h.ui->DrawList().Commands().size());
}

// The same quads, finished, copied into a list each frame: no layout, no widgets, no text.
void BM_UiWidgetHudQuadsOnlyCpu(benchmark::State& state) {
  WidgetHud h(false);
  const std::vector<ui::UiVertex> verts = h.ui->DrawList().Vertices();
  ui::UiDrawList list;
  for (auto _ : state) {
    bench::CopyQuads(verts, list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
}
BENCHMARK(BM_UiWidgetHudFrameCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiWidgetHudQuadsOnlyCpu)->Unit(benchmark::kMicrosecond);

// Whole frames through the offscreen renderer: the widget HUD, against its finished list
// handed over as it is.
void GlFrame(benchmark::State& state, bool widgets) {
  WidgetHud h(true);
  if (!h.ok) {
    state.SkipWithError(("no offscreen renderer: " + h.error).c_str());
    return;
  }
  h.rs->Finish();
  ui::UiDrawList copy = h.ui->DrawList();
  int id = -1;
  if (!widgets) {
    h.ui->OnShutdown();  // the widgets stop drawing; the finished list stands in
    GameObject::Find("HUD")->SetActive(false);
    id = UiOverlays::Add(0, [&](glm::ivec2) { return UiOverlayFrame{&copy, &ui::UiAtlas::Shared()}; });
  }
  for (auto _ : state) {
    if (widgets) h.Step();
    else h.w.Step(1);
    h.rs->Finish();
  }
  state.counters["ui_draw_calls"] = h.rs->stats().uiDrawCalls;
  if (id >= 0) UiOverlays::Remove(id);
}
void BM_UiWidgetHudFrameGl(benchmark::State& state) { GlFrame(state, true); }
void BM_UiWidgetHudQuadsOnlyFrameGl(benchmark::State& state) { GlFrame(state, false); }
BENCHMARK(BM_UiWidgetHudFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UiWidgetHudQuadsOnlyFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

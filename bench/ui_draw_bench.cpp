// The interface's drawing side on a 60-widget HUD (20 labels of which 5 change every frame,
// 30 icons, 10 sliced panels), each figure against the same quads with no interface logic in
// the same run. The GL figures are real time, finished each frame (llvmpipe rasterises on its
// own threads); the CPU figures never touch GL.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/register.h"
#include "bench/ui_bench_quads.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/ui_overlay.h"
#include "engine/testing/world.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_layout.h"

using namespace engine;

namespace {

constexpr float kScale = 0.5f;  // a 540 x 960 frame of the 1080 x 1920 reference

uint32_t White() { return 0xffffffffu; }

// Cuts a sprite into a 3 x 3 grid so that the corners keep their size while the edges and middle
// stretch. The border holds left, top, right and bottom in x, y, z, w. With mn.x 20, mx.x 270 and
// side borders of 12, the columns fall at 20, 32, 258 and 270.
void AddSliced(ui::UiDrawList& list, const ui::AtlasRegion& r, glm::vec4 border, glm::vec2 mn, glm::vec2 mx) {
  const glm::vec2 px(r.size);
  // Turns a border in region pixels into texture coordinates, so the cuts in the texture match the
  // cuts on screen.
  const glm::vec2 uvPerPx = (r.uvMax - r.uvMin) / px;
  const float xs[4] = {mn.x, mn.x + border.x, mx.x - border.z, mx.x};
  const float ys[4] = {mn.y, mn.y + border.y, mx.y - border.w, mx.y};
  const float us[4] = {r.uvMin.x, r.uvMin.x + border.x * uvPerPx.x, r.uvMax.x - border.z * uvPerPx.x, r.uvMax.x};
  const float vs[4] = {r.uvMin.y, r.uvMin.y + border.y * uvPerPx.y, r.uvMax.y - border.w * uvPerPx.y, r.uvMax.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      list.AddRect(r.page, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, White());
}

// The HUD: what a frame of widgets asks of the text layer, the sprites and the draw list.
struct Hud {
  // Borrowed pointers that Build uses directly, so each name below has to load.
  std::vector<ui::Sprite*> panels, icons;
  // One per label, kept between frames: labels 5 to 19 hand theirs the same text every time, the
  // first five a new one.
  std::vector<ui::TextLayouter> labels = std::vector<ui::TextLayouter>(20);
  ui::TextStyle style, bold;
  int frame = 0;

  explicit Hud(content::ContentSystem& cs) {
    for (const char* n : {"Panel", "Panel Dark", "Button Red", "Button Blue", "Button Purple", "Button Orange",
                          "Button Green", "Card Red", "Card Blue", "Bar Back"})
      panels.push_back(static_cast<ui::Sprite*>(cs.LoadAsset(n, std::type_index(typeid(ui::Sprite)))));
    const char* iconNames[] = {"Icon Coin",   "Icon Shield",  "Icon Heart",    "Icon Star",  "Icon Lock",
                               "Icon Ad",     "Icon Pause",   "Icon Settings", "Icon Back",  "Icon Play",
                               "Icon Cannon", "Icon Minigun", "Icon Twin Gun", "Icon Laser", "Icon Railgun"};
    // Fifteen names fill thirty slots, so entries 0 and 15 are the same sprite.
    for (int i = 0; i < 30; ++i)
      icons.push_back(static_cast<ui::Sprite*>(cs.LoadAsset(iconNames[i % 15], std::type_index(typeid(ui::Sprite)))));
    style.size = 36;
    bold.bold = true;
    bold.size = 48;
    bold.outline = 4;
  }

  void Build(ui::UiDrawList& list) {
    // The list is reused, so without this each frame would add its quads to those of the last.
    list.Clear();
    ++frame;
    for (int i = 0; i < 10; ++i) {
      ui::Sprite* s = panels[static_cast<size_t>(i)];
      // Two columns and five rows; the integer division picks the row. Panel 3 is in column 1, row
      // 1, at (290, 200).
      const glm::vec2 at(20.f + (i % 2) * 270.f, 20.f + (i / 2) * 180.f);
      // The border is scaled along with the region, because AddSliced takes both in the same
      // pixels.
      AddSliced(list, s->Region(kScale), s->border * kScale, at, at + glm::vec2(250, 160));
    }
    for (int i = 0; i < 30; ++i) {
      ui::Sprite* s = icons[static_cast<size_t>(i)];
      const ui::AtlasRegion r = s->Region(kScale);
      // Ten to a row: icon 23 is in column 3, row 2, at (166, 840).
      const glm::vec2 at(10.f + (i % 10) * 52.f, 700.f + (i / 10) * 70.f);
      list.AddRect(r.page, at, at + glm::vec2(r.size), r.uvMin, r.uvMax, White());
    }
    static const char* fixed[] = {"Coins", "Stage 3", "\xd0\x9c\xd0\xb0\xd0\xb3\xd0\xb0\xd0\xb7\xd0\xb8\xd0\xbd",
                                  "\xd8\xa7\xd9\x84\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1", "Settings"};
    for (int i = 0; i < 20; ++i) {
      const bool changing = i < 5;
      // The frame number makes the text differ on every call: label 2 in frame 7 reads 3007. The
      // other fifteen labels use each fixed text three times.
      const std::string text = changing ? std::to_string(1000 * (i + 1) + frame) : fixed[i % 5];
      const ui::TextStyle& st = changing ? bold : style;
      const glm::vec2 box(240, 60), at(30.f + (i % 2) * 270.f, 60.f + (i / 2) * 64.f);
      const ui::TextLayout& l = labels[static_cast<size_t>(i)].Layout(text, st, box, ui::TextAlign::MiddleCenter,
                                                                      ui::TextOverflow::Shrink, kScale);
      // Glyph quads are relative to the label's box, hence the added offset. The outline is listed
      // ahead of the glyphs so that the white text ends up over it.
      for (const ui::GlyphQuad& q : l.outline)
        list.AddRect(q.region.page, at + q.min, at + q.max, q.region.uvMin, q.region.uvMax, 0xff202020u);
      for (const ui::GlyphQuad& q : l.glyphs)
        list.AddRect(q.region.page, at + q.min, at + q.max, q.region.uvMin, q.region.uvMax, White());
    }
  }
};

// Everything one benchmark run needs. The world is declared first and so destroyed last, after the
// HUD and the list.
struct Setup {
  testing::World w;
  Registry registry;
  RenderSystem* rs = nullptr;
  std::unique_ptr<Hud> hud;
  ui::UiDrawList list;
  bool ok = false;
  std::string error;

  explicit Setup(bool gl) {
    patroller::RegisterGame(registry);
    content::ContentSystem& cs = content::InstallContent(w.runtime(), content::DefaultContentRoot(), registry);
    if (gl) {
      DisplayOptions o;
      o.offscreen = true;
      // Leaves ok false and hud null, so a caller asking for GL must test ok before using the HUD.
      // Without GL this exit cannot be taken, which is why the CPU benchmarks do not test it.
      if (!InstallRender(w.runtime(), false, o, error)) return;
      rs = RenderSystem::Get();
      GameObject::Create("Main Camera")->AddComponent<Camera>();
    }
    hud = std::make_unique<Hud>(cs);
    hud->Build(list);  // rasterise every sprite and glyph once, outside the measurement
    ok = true;
  }
};

// A frame of the HUD, or (baseline) the same quads already in a draw list.
void Frame(benchmark::State& state, bool withInterface) {
  Setup s(true);
  if (!s.ok) {
    state.SkipWithError(("no offscreen renderer: " + s.error).c_str());
    return;
  }
  ui::UiDrawList& list = s.list;
  // The callback holds references to locals of this function. In the baseline it hands over the
  // list just as Setup's Build left it, so the renderer gets the same kind of quads without any
  // layout.
  const int id = UiOverlays::Add(0, [&](glm::ivec2) {
    if (withInterface) s.hud->Build(list);
    return UiOverlayFrame{&list, &ui::UiAtlas::Shared()};
  });
  // Frames run before timing starts; the Finish after them keeps their pending GL work out of the
  // first measured iteration.
  s.w.Step(3);
  s.rs->Finish();
  for (auto _ : state) {
    s.w.Step(1);
    s.rs->Finish();
  }
  state.counters["ui_draw_calls"] = s.rs->stats().uiDrawCalls;
  // Each quad takes four vertices.
  state.counters["quads"] = static_cast<double>(list.Vertices().size() / 4);
  // Has to happen before returning, since the callback's references end with this call.
  UiOverlays::Remove(id);
}
void BM_UiHudFrameGl(benchmark::State& state) { Frame(state, true); }
void BM_UiHudQuadsOnlyFrameGl(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_UiHudFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UiHudQuadsOnlyFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU only: laying out and listing the HUD, against copying its finished quads into a list.
void BM_UiHudBuildCpu(benchmark::State& state) {
  Setup s(false);
  for (auto _ : state) {
    s.hud->Build(s.list);
    // Keeps the compiler from discarding a list that nothing else reads.
    benchmark::DoNotOptimize(s.list.Vertices().data());
  }
  state.counters["quads"] = static_cast<double>(s.list.Vertices().size() / 4);
}
void BM_UiHudCopyQuadsCpu(benchmark::State& state) {
  Setup s(false);
  // A copy of what Setup's single Build produced, in groups of four vertices as CopyQuads expects.
  const std::vector<ui::UiVertex> verts = s.list.Vertices();
  ui::UiDrawList list;
  for (auto _ : state) {
    bench::CopyQuads(verts, list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
}
BENCHMARK(BM_UiHudBuildCpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiHudCopyQuadsCpu)->Unit(benchmark::kMicrosecond);

// One label: laid out again with nothing changed, and with its text changed.
void BM_UiLabelCached(benchmark::State& state) {
  // Made outside the loop, so that every iteration after the first repeats a request this same
  // layouter has already answered.
  ui::TextLayouter l;
  ui::TextStyle st;
  for (auto _ : state)
    benchmark::DoNotOptimize(l.Layout("Enemy killed: 12 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", st, {600, 80},
                                      ui::TextAlign::MiddleLeft, ui::TextOverflow::Wrap, 1)
                                 .glyphs.data());
}
void BM_UiLabelChanged(benchmark::State& state) {
  ui::TextLayouter l;
  ui::TextStyle st;
  int n = 0;
  for (auto _ : state) {
    // Runs from Coins 0 to Coins 999 and starts over, so no two calls in a row share a text.
    const std::string t = "Coins " + std::to_string(n++ % 1000);
    benchmark::DoNotOptimize(
        l.Layout(t, st, {600, 80}, ui::TextAlign::MiddleLeft, ui::TextOverflow::Wrap, 1).glyphs.data());
  }
}
BENCHMARK(BM_UiLabelCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiLabelChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

// The interface pass in offscreen frames: what reaches the pixels. Skips where no EGL
// offscreen surface exists.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <glm/common.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/gl_ui_pass.h"
#include "engine/render/render_system.h"
#include "engine/render/ui_overlay.h"
#include "engine/testing/world.h"
#include "engine/ui/atlas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"

namespace engine {
namespace {

struct Rgb {
  int r, g, b;
};

// Red goes in the lowest byte, so on a little-endian machine the bytes lie in memory as r, g, b,
// a. Opaque red, Pack(255, 0, 0, 255), is 0xFF0000FF.
uint32_t Pack(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

// Draws one overlay source, fed from the fixture's own `list` and `atlas`, over a black 320 by 240
// camera view. A test fills `list` and then steps the world; the fixture never clears the list, so
// a second step draws the same geometry again.
class UiFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    DisplayOptions o;
    o.offscreen = true;
    o.width = kW;
    o.height = kH;
    std::string error;
    auto display = Display::Open(o, error);
    if (!display) GTEST_SKIP() << "no offscreen surface here: " << error;
    rs = w.runtime().AddSystem(std::make_unique<RenderSystem>(std::move(display)));
    if (!rs->HasRenderer()) GTEST_SKIP() << "no GLES 3 renderer";
    GameObject* cg = GameObject::Create("Main Camera");
    cam = cg->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 0, 1);
    source = UiOverlays::Add(0, [this](glm::ivec2 screen) {
      screenAsked = screen;
      return UiOverlayFrame{&list, &atlas};
    });
  }
  // Runs after a skipped SetUp too. `source` is then still 0, and ids start at 1, so nothing is
  // removed.
  void TearDown() override { UiOverlays::Remove(source); }

  // Pixel at (x, y) from the top left, as interface positions are.
  Rgb At(int x, int y) {
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(rs->ReadPixels(px, ww, hh));
    if (px.empty()) return {-1, -1, -1};
    // Four bytes per pixel, rows top-down: (5, 5) in a 320 px wide frame starts at byte (5 * 320 +
    // 5) * 4 = 6420.
    const size_t i = (static_cast<size_t>(y) * ww + x) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
  void Save(const char* name) {
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    if (const char* dir = std::getenv("PATROLLER_UI_SHOTS"); dir && rs->ReadPixels(px, ww, hh))
      stbi_write_png((std::string(dir) + "/" + name).c_str(), ww, hh, 4, px.data(), ww * 4);
  }
  // A solid rectangle from the atlas's white region.
  void Solid(glm::vec2 mn, glm::vec2 mx, uint32_t color) {
    const ui::AtlasRegion wr = atlas.White();
    list.AddRect(wr.page, mn, mx, wr.uvMin, wr.uvMax, color);
  }

  static constexpr int kW = 320, kH = 240;
  // Declared before `atlas` and `list`, so it outlives them; by then TearDown has removed the
  // source that points to both.
  testing::World w;
  RenderSystem* rs = nullptr;
  Camera* cam = nullptr;
  ui::UiAtlas atlas{256};
  ui::UiDrawList list;
  int source = 0;
  glm::ivec2 screenAsked{0};
};

void Expect(const Rgb& p, int r, int g, int b, int tol, const std::string& where) {
  EXPECT_NEAR(p.r, r, tol) << where;
  EXPECT_NEAR(p.g, g, tol) << where;
  EXPECT_NEAR(p.b, b, tol) << where;
}

// Nine quads of a sliced image: the margins keep their pixel size, the middle stretches.
void AddSliced(ui::UiDrawList& list, const ui::AtlasRegion& r, glm::vec2 mn, glm::vec2 mx, float border) {
  // The margin as a share of the region: 8 of 24 px is a third of its UV extent. The width serves
  // both axes, so the image must be square.
  const glm::vec2 uvBorder = (r.uvMax - r.uvMin) * (border / static_cast<float>(r.size.x));
  // For the box from 10 to 50 with 8 px margins these are 10, 18, 42, 50: only the middle span
  // depends on the box.
  const float xs[4] = {mn.x, mn.x + border, mx.x - border, mx.x};
  const float ys[4] = {mn.y, mn.y + border, mx.y - border, mx.y};
  const float us[4] = {r.uvMin.x, r.uvMin.x + uvBorder.x, r.uvMax.x - uvBorder.x, r.uvMax.x};
  const float vs[4] = {r.uvMin.y, r.uvMin.y + uvBorder.y, r.uvMax.y - uvBorder.y, r.uvMax.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      list.AddRect(r.page, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]},
                   Pack(255, 255, 255, 255));
}

TEST_F(UiFrame, NineSliceKeepsItsCornersAtAnySize) {
  // A 24 px image, 8 px margins: red corners, green edges, blue middle.
  std::vector<uint8_t> img(24 * 24 * 4);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // Counts the axes on which the pixel lies in a margin: (0, 0) gives 2, a corner; (12, 0)
      // gives 1, an edge; (12, 12) gives 0, the middle.
      const int edges = (x < 8 || x >= 16) + (y < 8 || y >= 16);
      uint8_t* p = &img[(y * 24 + x) * 4];
      p[0] = edges == 2 ? 255 : 0;
      p[1] = edges == 1 ? 255 : 0;
      p[2] = edges == 0 ? 255 : 0;
      p[3] = 255;
    }
  const ui::AtlasRegion r = atlas.Add(24, 24, img.data());
  struct Box {
    glm::vec2 mn, mx;
  };
  const Box boxes[] = {{{10, 10}, {50, 40}}, {{70, 20}, {300, 220}}};
  for (const Box& b : boxes) AddSliced(list, r, b.mn, b.mx, 8);
  w.Step();
  Save("nine_slice.png");
  for (const Box& b : boxes) {
    const int x0 = static_cast<int>(b.mn.x), y0 = static_cast<int>(b.mn.y);
    // The far side is exclusive, so a box from 10 to 50 has its last pixel at 49.
    const int x1 = static_cast<int>(b.mx.x) - 1, y1 = static_cast<int>(b.mx.y) - 1;
    const std::string at = "box at " + std::to_string(x0) + "," + std::to_string(y0);
    // Each corner is 8 px square, whatever the box's size.
    for (auto [x, y] :
         {std::pair{x0 + 2, y0 + 2}, {x0 + 6, y0 + 6}, {x1 - 6, y0 + 2}, {x1 - 2, y1 - 6}, {x0 + 2, y1 - 2}})
      Expect(At(x, y), 255, 0, 0, 8, at + " corner " + std::to_string(x) + "," + std::to_string(y));
    // Past the corner the edge begins (filtering blends the first half texel of the stretch).
    Expect(At(x0 + 24, y0 + 2), 0, 255, 0, 8, at + " top edge past the corner");
    Expect(At(x0 + 2, (y0 + y1) / 2), 0, 255, 0, 8, at + " left edge");
    Expect(At((x0 + x1) / 2, (y0 + y1) / 2), 0, 0, 255, 8, at + " middle");
    Expect(At(x0 - 2, y0 + 2), 0, 0, 0, 0, at + " outside");
  }
  EXPECT_EQ(screenAsked, glm::ivec2(kW, kH));
}

TEST_F(UiFrame, PremultipliedBlendingBatchesAndScissors) {
  cam->backgroundColor = Color(0, 0, 1, 1);
  Solid({0, 0}, {100, 100}, Pack(255, 0, 0, 255));
  Solid({20, 20}, {60, 60}, Pack(128, 128, 128, 128));  // white at half opacity, premultiplied
  // Covers x 150 to 200 and y 0 to 50 from the top; the probes at (130, 25) and (175, 55) lie in
  // the green quad but outside this.
  ui::UiScissor clip{150, 0, 50, 50};
  list.PushScissor(clip);
  Solid({120, 0}, {320, 240}, Pack(0, 255, 0, 255));  // only its clipped part shows
  list.PopScissor();
  // A second atlas page for one quad, then back to the first.
  std::vector<uint8_t> big(250 * 250 * 4, 255);
  // Page 0 is 256 px wide and already holds the white region, so a 250 px image has to open a
  // second page.
  const ui::AtlasRegion onPage1 = atlas.Add(250, 250, big.data());
  ASSERT_EQ(onPage1.page, 1);
  list.AddRect(1, {0, 200}, {40, 240}, onPage1.uvMin, onPage1.uvMax, Pack(255, 255, 0, 255));
  Solid({280, 200}, {320, 240}, Pack(255, 0, 255, 255));
  // The red and the half-white quad share a command; the scissored quad, the page 1 quad and the
  // return to page 0 each start another.
  ASSERT_EQ(list.Commands().size(), 4u);
  w.Step();
  Save("blend_scissor.png");
  Expect(At(5, 5), 255, 0, 0, 0, "opaque red");
  // Premultiplied source over destination: red is 128 + 255 * (1 - 128/255) = 255, green and blue
  // are 128 + 0. Multiplying by alpha again would darken red to about 191.
  Expect(At(40, 40), 255, 128, 128, 2, "half white over red");
  Expect(At(175, 25), 0, 255, 0, 0, "inside the scissor");
  Expect(At(130, 25), 0, 0, 255, 0, "left of the scissor");
  Expect(At(175, 55), 0, 0, 255, 0, "below the scissor");
  Expect(At(20, 220), 255, 255, 0, 0, "from the second page");
  Expect(At(300, 220), 255, 0, 255, 0, "back on the first page");
  EXPECT_EQ(rs->stats().uiDrawCalls, 4);

  // A frame with the same atlas re-uploads nothing; the list is drawn again unchanged.
  w.Step();
  Expect(At(40, 40), 255, 128, 128, 2, "second frame");
}

TEST_F(UiFrame, PagesUploadOnlyWhenTheyChange) {
  std::string error;
  // GL objects can only be created with a context current on this thread, so this comes before
  // Create.
  rs->display()->MakeCurrent();
  auto pass = GlUiPass::Create(error);
  ASSERT_TRUE(pass) << error;
  Solid({0, 0}, {10, 10}, Pack(255, 255, 255, 255));
  EXPECT_EQ(pass->Draw(list, atlas, 0, kW, kH).pageUploads, 1);
  EXPECT_EQ(pass->Draw(list, atlas, 0, kW, kH).pageUploads, 0) << "nothing changed";
  std::vector<uint8_t> px(8 * 8 * 4, 255);
  atlas.Add(8, 8, px.data());
  // Held by reference, so the checks after the next draw see the rows that Draw cleared.
  const ui::AtlasPage& page = atlas.Pages()[0];
  EXPECT_LT(page.dirtyMax - page.dirtyMin, 12) << "only the new region's rows are marked";
  const GlUiPass::Stats s = pass->Draw(list, atlas, 0, kW, kH);
  EXPECT_EQ(s.pageUploads, 1);
  EXPECT_EQ(s.drawCalls, 1);
  EXPECT_EQ(page.dirtyMax, page.dirtyMin) << "uploaded rows are cleared";
}

TEST_F(UiFrame, APageTextureGrowsWithItsRowsAndKeepsEveryRegion) {
  std::string error;
  rs->display()->MakeCurrent();
  auto pass = GlUiPass::Create(error);
  ASSERT_TRUE(pass) << error;
  auto block = [&](int wide, int high, int r, int g, int b) {
    std::vector<uint8_t> px(static_cast<size_t>(wide) * high * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b;
    return atlas.Add(wide, high, px.data());
  };
  const ui::AtlasRegion red = block(30, 30, 255, 0, 0);
  list.AddRect(red.page, {0, 0}, {30, 30}, red.uvMin, red.uvMax, Pack(255, 255, 255, 255));
  pass->Draw(list, atlas, 0, kW, kH);
  // The page is 256 rows high but the texture has only 64, enough for the 30 px region and the
  // white block.
  EXPECT_EQ(pass->TextureSize(atlas, 0), glm::ivec2(256, 64)) << "the white block and one region";
  // Shelves of 200 px wide blocks push the next region down the page, past the texture.
  ui::AtlasRegion green;
  // Two 200 px blocks cannot stand side by side in 256 px, so each takes a shelf of its own and
  // the third begins below row 64.
  for (int i = 0; i < 3; ++i) green = block(200, 30, 0, 255, 0);
  ASSERT_EQ(green.page, 0);
  // UVs are fractions of the whole 256 px page, not of the shorter texture, so times 256 gives the
  // page row.
  ASSERT_GT(green.uvMin.y * 256, 64);
  ASSERT_LT(green.uvMax.y * 256, 128);
  list.AddRect(green.page, {100, 100}, {300, 130}, green.uvMin, green.uvMax, Pack(255, 255, 255, 255));
  // The list still holds the red quad, so this draw needs both the old region and the new one from
  // the enlarged texture.
  const GlUiPass::Stats s = pass->Draw(list, atlas, 0, kW, kH);
  EXPECT_EQ(s.pageUploads, 1);
  EXPECT_EQ(pass->TextureSize(atlas, 0), glm::ivec2(256, 128)) << "grown to the rows in use, still short of the page";
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(kH - 1 - y) * kW + x) * 4;  // GL counts rows from the bottom
    return Rgb{px[i], px[i + 1], px[i + 2]};
  };
  for (auto [x, y] : {std::pair{3, 3}, {15, 15}, {26, 26}}) Expect(at(x, y), 255, 0, 0, 4, "the region from before");
  for (auto [x, y] : {std::pair{103, 103}, {200, 115}, {296, 126}})
    Expect(at(x, y), 0, 255, 0, 4, "the region far down");
}

TEST_F(UiFrame, TheColourGradeNeverTintsTheInterface) {
  cam->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
  GameObject* v = GameObject::Create("Volume");
  auto* vol = v->AddComponent<PostProcessVolume>();
  // A pure red tint leaves no green, so green at a graded pixel has to be 0 even over the grey
  // background.
  vol->tint = Color(1, 0, 0, 1);
  vol->saturation = 1;
  vol->contrast = 1;
  Solid({0, 0}, {50, 50}, Pack(0, 200, 0, 255));
  w.Step();
  const Rgb graded = At(200, 200);
  EXPECT_EQ(graded.g, 0) << "the volume grades the 3D frame";
  Expect(At(25, 25), 0, 200, 0, 0, "the interface keeps its colour");
}

TEST_F(UiFrame, OverlaysDrawInOrderAndStopWhenRemoved) {
  ui::UiDrawList top;
  const ui::AtlasRegion wr = atlas.White();
  top.AddRect(wr.page, {0, 0}, {30, 30}, wr.uvMin, wr.uvMax, Pack(0, 0, 255, 255));
  Solid({0, 0}, {60, 60}, Pack(255, 0, 0, 255));
  // Refers to the local `top`, so it is removed below before the function returns.
  const int above = UiOverlays::Add(10, [&](glm::ivec2) { return UiOverlayFrame{&top, &atlas}; });
  w.Step();
  Expect(At(10, 10), 0, 0, 255, 0, "the higher order on top");
  Expect(At(45, 45), 255, 0, 0, 0, "the lower one beneath");
  UiOverlays::Remove(above);
  // TearDown removes the same id again, which then matches no entry.
  UiOverlays::Remove(source);
  w.Step();
  Expect(At(10, 10), 0, 0, 0, 0, "no overlay left");
  EXPECT_EQ(rs->stats().uiDrawCalls, 0);
}

TEST_F(UiFrame, TextInThreeScriptsReachesThePixels) {
  ui::TextLayouter layouter(atlas, ui::FontLibrary::Shared());
  ui::TextStyle style;
  style.size = 28;
  // "Hello", "Привет" (Russian) and "مرحبا" (Arabic) in one line.
  const std::string line =
      "Hello \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
  const ui::TextLayout& l =
      layouter.Layout(line, style, {300, 60}, ui::TextAlign::MiddleCenter, ui::TextOverflow::Wrap, 1);
  ASSERT_EQ(l.lineCount, 1);
  cam->backgroundColor = Color(0.1f, 0.1f, 0.2f, 1);
  // Glyph positions are relative to the layout box. The offset puts the 300 by 60 box at x 10 to
  // 310 and y 90 to 150, centred in the 320 by 240 frame.
  for (const ui::GlyphQuad& q : l.glyphs)
    list.AddRect(q.region.page, q.min + glm::vec2(10, 90), q.max + glm::vec2(10, 90), q.region.uvMin, q.region.uvMax,
                 Pack(255, 255, 255, 255));
  w.Step();
  Save("text_three_scripts.png");
  // Ink in each third of the line, and none outside the text's box.
  int lit[3] = {0, 0, 0}, stray = 0;
  std::vector<uint8_t> px;
  int ww = 0, hh = 0;
  ASSERT_TRUE(rs->ReadPixels(px, ww, hh));
  glm::vec2 inkMin(1e9f), inkMax(-1e9f);
  for (const ui::GlyphQuad& q : l.glyphs) {
    inkMin = glm::min(inkMin, q.min);
    inkMax = glm::max(inkMax, q.max);
  }
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < ww; ++x) {
      // Looks at red alone: the background is about 26 there and white text 255, so faint
      // antialiased edges do not count.
      if (px[(static_cast<size_t>(y) * ww + x) * 4] < 200) continue;
      const float lx = static_cast<float>(x - 10), ly = static_cast<float>(y - 90);
      if (lx < inkMin.x - 1 || lx > inkMax.x + 1 || ly < inkMin.y - 1 || ly > inkMax.y + 1) {
        ++stray;
        continue;
      }
      // Maps x to a third. Ink at the right bound would give 3 and is held to 2; just left of the
      // left bound the fraction is above -1 and truncates to 0.
      lit[std::min(2, static_cast<int>((lx - inkMin.x) / (inkMax.x - inkMin.x) * 3))]++;
    }
  for (int t = 0; t < 3; ++t) EXPECT_GT(lit[t], 40) << "third " << t;
  EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(UiOverlayHeadless, TheNullRendererNeverAsksForTheInterface) {
  testing::World w;
  std::string error;
  ASSERT_TRUE(InstallRender(w.runtime(), true, DisplayOptions{}, error)) << error;
  int asked = 0;
  // Counts its calls in a local, so it has to be removed before the test ends.
  const int id = UiOverlays::Add(0, [&](glm::ivec2) {
    ++asked;
    return UiOverlayFrame{};
  });
  w.Step(3);
  UiOverlays::Remove(id);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(RenderSystem::Get()->stats().uiDrawCalls, 0);
}

}  // namespace
}  // namespace engine

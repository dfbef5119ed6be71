// Offscreen frames: what reaches the pixels. Skips where no EGL offscreen surface exists.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <new>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// Channels are 0 to 255, but held as int so that -1 can mark a failed read and a test can subtract
// two of them without wrapping.
struct Rgba {
  int r, g, b, a;
};

// Each test gets a fresh world with an offscreen display and one main camera, ten units back on -Z
// and looking along +Z. A test builds its scene, calls w.Step() to draw a frame, then checks
// pixels with At or AtWorld. Reading draws nothing, so a change to the scene shows only after
// another Step.
class OffscreenFrame : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function at once, so after a skip cam is still null and rs may be
  // too. A derived SetUp has to check IsSkipped() before it touches either.
  void SetUp() override {
    RenderSettings::Reset();
    DisplayOptions o;
    o.offscreen = true;
    o.width = kW;
    o.height = kH;
    // The virtual call reaches the derived override because SetUp runs on the finished object;
    // from the fixture's constructor it would not.
    o.tinySurface = TinySurface();
    std::string error;
    auto display = Display::Open(o, error);
    if (!display) GTEST_SKIP() << "no offscreen surface here: " << error;
    rs = w.runtime().AddSystem(std::make_unique<RenderSystem>(std::move(display)));
    if (!rs->HasRenderer()) GTEST_SKIP() << "no GLES 3 renderer";
    GameObject* cg = GameObject::Create("Main Camera");
    cg->tag = "MainCamera";
    cam = cg->AddComponent<Camera>();
    cam->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1);
    cg->transform().SetPosition({0, 0, -10});
  }

  virtual bool TinySurface() const { return false; }

  // Pixel at (x, y) counted from the bottom left, as screen points are.
  Rgba At(int x, int y) {
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(rs->ReadPixels(px, ww, hh));
    // EXPECT_TRUE records a failure but carries on, so an empty buffer must be caught before it is
    // indexed. No real channel is -1, so later comparisons fail as well.
    if (px.empty()) return {-1, -1, -1, -1};
    // The buffer holds the top row first while y counts from the bottom, hence the flip. In a 96 x
    // 160 frame At(0, 0) reads row 159, which starts at byte 159 * 96 * 4 = 61056.
    size_t i = (static_cast<size_t>(hh - 1 - y) * ww + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }
  // Projects through cam and truncates to the pixel that holds the point. Nothing checks that the
  // point is visible: whatever is drawn in front of it is what gets read, so callers pass points
  // on the nearest surface.
  Rgba AtWorld(const Vec3& p) {
    Vec3 s = cam->WorldToScreenPoint(p);
    return At(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  // The colour goes into the renderer's property block, not the material. A test can therefore
  // swap sharedMaterial afterwards and the box keeps its own colour. Unlit shading lets that
  // colour reach the pixels without any light in the scene.
  MeshRenderer* AddBox(const Vec3& pos, const Vec3& size, const Color& c, int segments = 1) {
    GameObject* g = GameObject::Create("Box");
    g->transform().SetPosition(pos);
    auto* f = g->AddComponent<MeshFilter>();
    f->mesh_ = PrimitiveType::Box;
    f->size = size;
    f->segments = segments;
    auto* r = g->AddComponent<MeshRenderer>();
    Material* m = Material::Create("Test Unlit");
    m->shading = Material::Shading::Unlit;
    r->sharedMaterial = m;
    MaterialPropertyBlock b;
    b.SetColor("_Color", c);
    r->SetPropertyBlock(b);
    return r;
  }

  // Width and height differ, so a frame with its axes swapped would not pass the size checks.
  static constexpr int kW = 96, kH = 160;
  testing::World w;
  RenderSystem* rs = nullptr;
  Camera* cam = nullptr;
};

// The tolerance applies to each channel on its own, and alpha is not compared.
void ExpectPixel(const Rgba& p, int r, int g, int b, int tol = 0) {
  EXPECT_NEAR(p.r, r, tol);
  EXPECT_NEAR(p.g, g, tol);
  EXPECT_NEAR(p.b, b, tol);
}

TEST_F(OffscreenFrame, RunsEs3AndClearsToTheExactBackgroundColour) {
  EXPECT_NE(rs->display()->glVersion().find("OpenGL ES 3"), std::string::npos) << rs->display()->glVersion();
  EXPECT_EQ(Screen::width, kW);
  EXPECT_EQ(Screen::height, kH);
  struct Case {
    Color c;
    int r, g, b;
  };
  // The channels land on whole bytes, so no tolerance is needed: 0.2, 0.4 and 0.6 times 255 are
  // 51, 102 and 153.
  for (const Case& k : {Case{Color::Green(), 0, 255, 0}, Case{Color(1, 0, 0, 1), 255, 0, 0},
                        Case{Color(0.2f, 0.4f, 0.6f, 1), 51, 102, 153}}) {
    cam->backgroundColor = k.c;
    w.Step();
    // Two opposite corners and the centre would show a viewport that covers only part of the
    // frame.
    for (auto [x, y] : {std::pair{0, 0}, {kW - 1, kH - 1}, {kW / 2, kH / 2}}) ExpectPixel(At(x, y), k.r, k.g, k.b);
  }
  // One frame for each Step in the loop; the nine reads in between must not add to the count.
  EXPECT_EQ(rs->stats().framesRendered, 3);
}

// Runs the same fixture with tinySurface set, so the frame's size has to come from somewhere other
// than the window surface.
class TinySurfaceFrame : public OffscreenFrame {
  bool TinySurface() const override { return true; }
};

TEST_F(TinySurfaceFrame, FramesKeepTheirSizeOnAOnePixelSurface) {
  EXPECT_EQ(rs->display()->width(), kW);
  EXPECT_EQ(Screen::width, kW);
  EXPECT_EQ(Screen::height, kH);
  AddBox({0, 0, 0}, {2, 2, 2}, Color(1, 0, 0, 1));
  w.Step(2);
  std::vector<uint8_t> px;
  int ww = 0, hh = 0;
  ASSERT_TRUE(rs->ReadPixels(px, ww, hh));
  EXPECT_EQ(ww, kW);
  EXPECT_EQ(hh, kH);
  ExpectPixel(At(0, 0), 51, 102, 153);
  ExpectPixel(At(kW - 1, kH - 1), 51, 102, 153);
  // The corners alone would pass on a frame that was only cleared; the red centre shows that
  // geometry is drawn at full size too.
  ExpectPixel(At(kW / 2, kH / 2), 255, 0, 0);
  EXPECT_EQ(rs->stats().framesRendered, 2);
}

TEST_F(OffscreenFrame, AlphaZeroVerticesLeaveAHoleThatShowsTheBackground) {
  // A box seen face on; a tunnel of vertices through its middle loses its alpha.
  MeshRenderer* box = AddBox({0, 0, 0}, {4, 4, 4}, Color(1, 0.5f, 0, 1), 8);
  cam->backgroundColor = Color::Green();
  w.Step();
  ExpectPixel(AtWorld({0, 0, -2}), 255, 128, 0, 1);  // solid before the hole
  Mesh* mesh = box->GetComponent<MeshFilter>()->mesh();
  // Only alpha is changed below, so the vertices outside the hole keep Color32's default. The
  // later 255, 128, 0 checks hold only if that default leaves the box's colour as it is.
  std::vector<Color32> colors(mesh->vertexCount());
  for (size_t i = 0; i < colors.size(); ++i) {
    const Vec3& v = mesh->vertices()[i];
    // Eight segments on a side of 4 put vertices 0.5 apart, so 1.1 takes those from -1 to 1
    // without comparing floats for equality. z is not tested, so the front and back faces both
    // open up. The checks at 1.6 lie between the vertices at 1.5 and 2, which all stay opaque.
    if (std::abs(v.x) < 1.1f && std::abs(v.y) < 1.1f) colors[i].a = 0;
  }
  mesh->SetColors32(colors);
  w.Step();
  ExpectPixel(AtWorld({0, 0, -2}), 0, 255, 0);  // background through the hole
  ExpectPixel(AtWorld({1.6f, 1.6f, -2}), 255, 128, 0, 1);  // the rest still stands
  ExpectPixel(AtWorld({-1.6f, -1.6f, -2}), 255, 128, 0, 1);
  // Another box with the same shape keeps its own, whole mesh.
  MeshRenderer* other = AddBox({0, 0, 0}, {4, 4, 4}, Color(0, 0, 1, 1), 8);
  // Moved behind the first box, it is seen through the hole. If the two shared the edited mesh,
  // this box would have a hole in the same place and the centre would still be green.
  other->transform().SetPosition({0, 0, 10});
  w.Step();
  ExpectPixel(AtWorld({0, 0, -2}), 0, 0, 255, 1);
}

TEST_F(OffscreenFrame, BackFacesAreCulledAndLightingFollowsTheSun) {
  GameObject* g = GameObject::Create("Lit");
  auto* f = g->AddComponent<MeshFilter>();
  f->mesh_ = PrimitiveType::Plane;
  f->size = {4, 0, 4};
  g->transform().SetEulerAngles({-90, 0, 0});  // its +Y side now faces the camera (-Z)
  auto* r = g->AddComponent<MeshRenderer>();
  Material* m = Material::Create("Test Lit");
  m->shading = Material::Shading::Flat;
  m->color = Color(1, 1, 1, 1);
  r->sharedMaterial = m;
  RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
  GameObject* sun = GameObject::Create("Sun");
  auto* l = sun->AddComponent<Light>();
  l->type = Light::Type::Directional;
  l->intensity = 0.5f;
  sun->transform().SetEulerAngles({0, 0, 0});  // shining along +Z, straight at the plane's face
  cam->backgroundColor = Color::Black();
  w.Step();
  // (0.2 + 0.5) * 255 = 178.5, which rounds to 179.
  ExpectPixel(AtWorld({0, 0, 0}), 179, 179, 179, 2);  // 0.2 + 0.5 lit from the front
  sun->transform().SetEulerAngles({0, 180, 0});  // from behind: ambient only
  w.Step();
  ExpectPixel(AtWorld({0, 0, 0}), 51, 51, 51, 2);
  g->transform().SetEulerAngles({90, 0, 0});  // facing away: culled
  w.Step();
  // A plane that was merely unlit would still show the ambient 51, so pure black means that it was
  // not drawn.
  ExpectPixel(AtWorld({0, 0, 0}), 0, 0, 0);
}

// ApplyGrade works out the expected colour on the CPU from the same volume, so this keeps the
// shader and that function in agreement. A weight of 0 must give back the plain scene, 0.5 a blend
// and 1 the full grade.
TEST_F(OffscreenFrame, PostVolumeBlendsItsGradeByWeight) {
  AddBox({0, 0, 0}, {4, 4, 1}, Color(0.8f, 0.2f, 0.1f, 1));
  GameObject* v = GameObject::Create("Bullet Time");
  auto* vol = v->AddComponent<PostProcessVolume>();
  for (float weight : {0.f, 0.5f, 1.f}) {
    vol->weight = weight;
    w.Step();
    Color want = ApplyGrade(Color(0.8f, 0.2f, 0.1f, 1), *vol);
    Rgba p = AtWorld({0, 0, -0.5f});
    SCOPED_TRACE(weight);
    ExpectPixel(p, int(want.r * 255 + .5f), int(want.g * 255 + .5f), int(want.b * 255 + .5f), 2);
  }
  ExpectPixel(AtWorld({0, 0, -0.5f}), 0, 0, 0, 255);  // keeps the frame readable
  Color full = ApplyGrade(Color(0.8f, 0.2f, 0.1f, 1), *vol);
  // The volume still has weight 1 from the end of the loop. Red and blue started 0.7 apart and
  // must have moved closer together.
  EXPECT_LT(full.r - full.b, 0.8f - 0.1f) << "the grade desaturates";
}

TEST_F(OffscreenFrame, AVignetteTintsTheEdgesByWeightAndLeavesTheMiddle) {
  cam->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1);
  GameObject* v = GameObject::Create("Hit");
  auto* vol = v->AddComponent<PostProcessVolume>();
  // Saturation and contrast of 1 and a white tint leave the grade neutral, so any change in the
  // pixels comes from the vignette.
  vol->saturation = vol->contrast = 1;
  vol->tint = Color::White();
  vol->vignette = 1;
  vol->vignetteColor = Color(1, 0, 0, 1);
  vol->weight = 1;
  w.Step();
  ExpectPixel(At(kW / 2, kH / 2), 51, 102, 153, 1);  // the middle keeps the scene
  ExpectPixel(At(0, 0), 255, 0, 0, 3);  // a corner is all vignette
  vol->weight = 0.5f;
  w.Step();
  // Halfway from the background 51, 102, 153 to the red 255, 0, 0 is 153, 51, 76.5.
  ExpectPixel(At(0, kH - 1), (51 + 255) / 2, 51, 77, 3);
}

TEST_F(OffscreenFrame, OutlineDrawsAroundTheSilhouetteOnly) {
  MeshRenderer* box = AddBox({0, 0, 0}, {2, 2, 2}, Color(1, 1, 1, 1));
  cam->backgroundColor = Color::Green();
  Vec3 edge = cam->WorldToScreenPoint({1, 0, -1});  // right edge of the front face
  // Two pixels to the right of the box's projected edge: outside the box, yet inside an outline
  // four pixels wide.
  int x = static_cast<int>(edge.x) + 2, y = static_cast<int>(edge.y);
  w.Step();
  // Proves that the pixel shows background before the outline exists; otherwise the magenta check
  // could be reading the box.
  ExpectPixel(At(x, y), 0, 255, 0);
  auto* o = box->gameObject().AddComponent<Outline>();
  o->width = 4;
  o->color = Color(1, 0, 1, 1);
  w.Step();
  ExpectPixel(At(x, y), 255, 0, 255);
  ExpectPixel(AtWorld({0, 0, -1}), 255, 255, 255);  // the face itself is untouched
  // The component stays enabled, so a width of 0 must be enough to draw nothing.
  o->width = 0;
  w.Step();
  ExpectPixel(At(x, y), 0, 255, 0);
}

TEST_F(OffscreenFrame, ParticlesAndLinesReachThePixels) {
  cam->backgroundColor = Color::Black();
  GameObject* pg = GameObject::Create("Sparks");
  pg->transform().SetPosition({-2, 0, 0});
  auto* ps = pg->AddComponent<ParticleSystem>();
  // With no speed and no emitter shape the three particles stay stacked on one point, where their
  // colours add up.
  ps->startSpeed = {0, 0};
  ps->startSize = {1.5f, 1.5f};
  ps->startColor = Color(1, 0.5f, 0, 1);
  ps->emission.rateOverTime = 0;
  ps->shape.enabled = false;  // all at the emitter
  ps->emission.bursts = {{0, 3, 1, 0}};
  GameObject* lg = GameObject::Create("Tracer");
  auto* line = lg->AddComponent<LineRenderer>();
  line->positions = {{1, -3, 0}, {1, 3, 0}};
  line->startWidth = line->endWidth = 0.5f;
  line->startColor = line->endColor = Color(0, 1, 1, 1);
  w.Step();
  EXPECT_EQ(ps->particleCount(), 3);
  Rgba spark = AtWorld({-2, 0, 0});
  EXPECT_GT(spark.r, 200) << "additive sparks add up";
  EXPECT_GT(spark.g, 60);
  EXPECT_EQ(spark.b, 0);
  ExpectPixel(AtWorld({1, 0, 0}), 0, 255, 255, 1);
  // This point lies between the sparks around x = -2 and the line, which covers x from 0.75 to
  // 1.25, so neither may spill into it.
  ExpectPixel(AtWorld({0, 2.5f, 0}), 0, 0, 0);
  // Deactivating the object, without destroying it, must be enough to take the line out of the
  // next frame.
  lg->SetActive(false);
  w.Step();
  ExpectPixel(AtWorld({1, 0, 0}), 0, 0, 0);
}

TEST_F(OffscreenFrame, ScreenshotIsATopDownOpaquePng) {
  // Half alpha in the clear colour is there to show that the saved file is opaque all the same.
  cam->backgroundColor = Color(0, 0, 1, 0.5f);
  // Off centre on purpose: in an image saved upside down the red box would land in the lower half
  // and the check would read blue.
  AddBox({0, 3, 0}, {2, 2, 1}, Color(1, 0, 0, 1));  // above the centre
  w.Step();
  std::string path = (std::filesystem::temp_directory_path() / "patroller_render_test.png").string();
  std::string error;
  ASSERT_TRUE(rs->SaveScreenshot(path, error)) << error;
  int iw = 0, ih = 0, n = 0;
  // Asking for four channels makes the * 4 indexing below hold whatever layout the file uses.
  unsigned char* img = stbi_load(path.c_str(), &iw, &ih, &n, 4);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(iw, kW);
  EXPECT_EQ(ih, kH);
  Vec3 s = cam->WorldToScreenPoint({0, 3, -0.5f});
  int row = kH - 1 - static_cast<int>(s.y);  // image rows run top-down
  const unsigned char* p = img + (static_cast<size_t>(row) * iw + static_cast<int>(s.x)) * 4;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 0);
  const unsigned char* corner = img + (static_cast<size_t>(kH - 1) * iw) * 4;  // bottom left
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(corner[3], 255) << "frames are written opaque";
  stbi_image_free(img);
  std::remove(path.c_str());
}

TEST_F(OffscreenFrame, FogTurnsFarSurfacesToTheFogColour) {
  cam->backgroundColor = Color::Black();
  MeshRenderer* nearBox = AddBox({-3, 0, 0}, {2, 2, 2}, Color(1, 0, 0, 1));
  // Its front face is at z = 289, which is 299 from the camera and past the fog's end at 200. The
  // near box's face is 9 away, well short of the start at 50. The offset to x = 30 keeps the near
  // box from covering it.
  MeshRenderer* farBox = AddBox({30, 0, 290}, {40, 40, 2}, Color(1, 0, 0, 1));
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0, 0, 1, 1);
  RenderSettings::fogStartDistance = 50;
  RenderSettings::fogEndDistance = 200;
  w.Step();
  ExpectPixel(AtWorld({-3, 0, -1}), 255, 0, 0);
  ExpectPixel(AtWorld({30, 0, 289}), 0, 0, 255);
  Material* noFog = Material::Create("Test No Fog");
  *noFog = *nearBox->material();
  // The copy keeps the unlit shading, so fog is the only difference. Red comes from the box's
  // property block and survives the swap.
  noFog->fog = false;
  farBox->sharedMaterial = noFog;
  w.Step();
  ExpectPixel(AtWorld({30, 0, 289}), 255, 0, 0);
}

TEST_F(OffscreenFrame, CoplanarFacesGoToTheLaterMadeMaterialWhereverItLives) {
  // Two materials whose addresses run against the order they were made in. Equal depths go to
  // the later draw; which one that is must not depend on where the allocator put them.
  struct Slots {
    // One block with two aligned slots fixes which address is lower; two separate allocations
    // could come out either way round.
    alignas(Material) unsigned char bytes[2][sizeof(Material)];
  };
  static Slots* slots = new Slots;  // materials live for the run, as Create's do
  // The material made first takes the higher slot. If draws were sorted by address, the later one
  // would go first and the red box would win the equal depths.
  Material* earlier = new (slots->bytes[1]) Material();
  Material* later = new (slots->bytes[0]) Material();
  ASSERT_LT(static_cast<void*>(later), static_cast<void*>(earlier));
  for (Material* m : {earlier, later}) m->shading = Material::Shading::Unlit;
  AddBox({0, 0, 0}, {2, 2, 2}, Color(1, 0, 0, 1))->sharedMaterial = earlier;
  AddBox({0, 0, 0}, {2, 2, 2}, Color(0, 1, 0, 1))->sharedMaterial = later;
  w.Step();
  ExpectPixel(AtWorld({0, 0, -1}), 0, 255, 0);
}

TEST_F(OffscreenFrame, TexturesModulateTheColourRightSideUp) {
  // 2 x 2: top row red, green; bottom row blue, white (image rows run top-down).
  const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string path = (std::filesystem::temp_directory_path() / "patroller_render_tex.png").string();
  // The last argument is the row stride in bytes: 2 pixels of 4 bytes each.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, px, 8));
  GameObject* g = GameObject::Create("Poster");
  auto* f = g->AddComponent<MeshFilter>();
  f->mesh_ = PrimitiveType::Plane;
  f->size = {4, 0, 4};
  g->transform().SetEulerAngles({-90, 0, 0});  // +Y towards the camera; local +Z is world up
  auto* r = g->AddComponent<MeshRenderer>();
  Material* m = Material::Create("Test Poster");
  m->shading = Material::Shading::Unlit;
  m->texture = path;
  r->sharedMaterial = m;
  w.Step();
  // Texel centres, filtered: a little of the neighbours bleeds in.
  ExpectPixel(AtWorld({-1, 1, 0}), 255, 0, 0, 10);
  // A plane 4 units wide with 2 texels across has their centres at -1 and 1. Four different
  // colours make a flip on either axis show up.
  ExpectPixel(AtWorld({1, 1, 0}), 0, 255, 0, 10);
  ExpectPixel(AtWorld({-1, -1, 0}), 0, 0, 255, 10);
  ExpectPixel(AtWorld({1, -1, 0}), 255, 255, 255, 10);
  // The file is removed only after the frame that uses it has been drawn and checked.
  std::remove(path.c_str());
}

TEST_F(OffscreenFrame, ALaterCameraDrawsItsLayersOverTheFirstWithoutClearingIt) {
  cam->backgroundColor = Color::Green();
  AddBox({-2, 0, 0}, {1.5f, 1.5f, 1}, Color(1, 0, 0, 1));
  MeshRenderer* overlay = AddBox({2, 0, 0}, {1.5f, 1.5f, 1}, Color(0, 0, 1, 1));
  overlay->gameObject().SetLayer(5);
  // Every layer but 5, so the first camera can never be what draws the overlay box.
  cam->cullingMask = ~(1 << 5);
  GameObject* g2 = GameObject::Create("Overlay Camera");
  // The same place as the first camera, so AtWorld, which projects through cam, also finds what
  // this one draws.
  g2->transform().SetPosition({0, 0, -10});
  Camera* top = g2->AddComponent<Camera>();
  top->depth = 1;
  top->cullingMask = 1 << 5;
  // White appears nowhere else in the scene, so a clear by this camera would show in the green
  // corner.
  top->backgroundColor = Color(1, 1, 1, 1);
  w.Step();
  ExpectPixel(AtWorld({-2, 0, -0.5f}), 255, 0, 0);
  ExpectPixel(AtWorld({2, 0, -0.5f}), 0, 0, 255);
  // Only the first camera clears the colour.
  ExpectPixel(At(1, 1), 0, 255, 0);
  // With no layers left the second camera draws nothing, and green instead of blue proves that the
  // box came from it alone.
  top->cullingMask = 0;
  w.Step();
  ExpectPixel(AtWorld({2, 0, -0.5f}), 0, 255, 0);
}

TEST_F(OffscreenFrame, PointLightsReachOnlyWithinTheirRange) {
  cam->backgroundColor = Color::Black();
  // With no ambient light, what shows on the wall can come only from the point light.
  RenderSettings::ambientLight = Color::Black();
  GameObject* g = GameObject::Create("Wall");
  auto* f = g->AddComponent<MeshFilter>();
  f->mesh_ = PrimitiveType::Plane;
  f->size = {12, 0, 12};
  g->transform().SetEulerAngles({-90, 0, 0});
  g->AddComponent<MeshRenderer>()->sharedMaterial = Material::Create("Test Wall");
  GameObject* lg = GameObject::Create("Glow");
  lg->transform().SetPosition({-3, 0, -1});
  auto* l = lg->AddComponent<Light>();
  l->color = Color(1, 0.5f, 0, 1);
  l->range = 3;
  w.Step();
  Rgba lit = AtWorld({-3, 0, 0});
  // 1 m from the light, facing it: (1 - 1/3)^2 of its colour.
  EXPECT_NEAR(lit.r, 113, 2);
  // (1 - 1/3)^2 is 0.444. Red is 0.444 * 255 = 113, and green, at half strength, is 57.
  EXPECT_NEAR(lit.g, 57, 2);
  EXPECT_EQ(lit.b, 0);
  // This point is about 6.1 from the light, twice its range, and must get exactly nothing.
  ExpectPixel(AtWorld({3, 0, 0}), 0, 0, 0);
  l->SetEnabled(false);
  w.Step();
  ExpectPixel(AtWorld({-3, 0, 0}), 0, 0, 0);
}

// Records the callbacks as words in the order they arrive, so one comparison checks both which
// came and in what order.
class FocusProbe : public Component {
 public:
  std::vector<std::string> seen;
  void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
};

TEST_F(OffscreenFrame, PumpedEventsReachTheRuntimeAndTheSink) {
  auto* probe = GameObject::Create("Probe")->AddComponent<FocusProbe>();
  int sunk = 0;
  rs->display()->eventSink = [&](const SDL_Event&) { ++sunk; };
  auto windowEvent = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    // The event has to carry the real window's id to pass for one of its own.
    e.window.windowID = SDL_GetWindowID(rs->display()->window());
    SDL_PushEvent(&e);
  };
  // Opening the window may have queued events of its own; they would upset the exact count of the
  // sink below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // reported once
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_PushEvent(&bg);
  bg.type = SDL_APP_DIDENTERFOREGROUND;
  SDL_PushEvent(&bg);
  w.Step();
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"blur", "focus", "pause", "resume"}));
  // The sink sees the three window events and the two app events, including the repeated focus
  // loss that the components are not told about again.
  EXPECT_EQ(sunk, 5);
  EXPECT_FALSE(w.runtime().IsQuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  w.Step();
  EXPECT_TRUE(w.runtime().IsQuitRequested());
  EXPECT_EQ(w.runtime().QuitCode(), 0);
}

// A lit slab on the ground and a block above it, the sun straight down, seen from above.
class LitGround : public OffscreenFrame {
 protected:
  void SetUp() override {
    OffscreenFrame::SetUp();
    // A skip in the base SetUp returns only from that function, and cam is null by then.
    if (IsSkipped()) return;
    cam->transform().SetPosition({0, 20, 0});
    cam->transform().SetEulerAngles({90, 0, 0});
    cam->backgroundColor = Color::Black();
    Material* m = Material::Create("Test Ground");
    m->shading = Material::Shading::Flat;
    // One unit thick and centred at -0.5, so its top face is at y = 0, where the tests read the
    // ground.
    ground = AddBox({0, -0.5f, 0}, {40, 1, 40}, Color::White());
    ground->sharedMaterial = m;
    // Spans y from 3.5 to 4.5 and reaches 1.5 out from the centre; tests read its top at y = 4.5.
    block = AddBox({0, 4, 0}, {3, 1, 3}, Color::White());
    block->sharedMaterial = m;
    RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
    GameObject* sun = GameObject::Create("Sun");
    auto* l = sun->AddComponent<Light>();
    l->type = Light::Type::Directional;
    l->intensity = 0.6f;
    // Mostly down, leaning towards +X: the shade falls beside the block, where it can be seen.
    sun->transform().SetEulerAngles({60, 90, 0});
  }
  MeshRenderer* ground = nullptr;
  MeshRenderer* block = nullptr;
};

TEST_F(LitGround, TheSunCastsAShadowOnlyWhereSomethingStandsInItsWay) {
  // The block's shade lands 4 / tan(60 deg) = 2.3 m towards +X of the block.
  const Vec3 shaded{2.3f + 1.5f, 0, 0}, open{-6, 0, 6};
  RenderSettings::shadows = false;
  w.Step();
  Rgba noShadow = AtWorld(shaded);
  // With shadows off the two ground points must match, otherwise the later difference could come
  // from the lighting and not from the block.
  ExpectPixel(AtWorld(open), noShadow.r, noShadow.g, noShadow.b, 1);
  RenderSettings::shadows = true;
  RenderSettings::shadowStrength = 1;
  w.Step();
  Rgba inShade = AtWorld(shaded);
  EXPECT_LT(inShade.r, noShadow.r - 60) << "the block takes the sun off the ground behind it";
  EXPECT_NEAR(inShade.r, 51, 6) << "in full shade only the ambient 0.2 is left";
  ExpectPixel(AtWorld(open), noShadow.r, noShadow.g, noShadow.b, 2);  // open ground keeps the sun
  ExpectPixel(AtWorld({0, 4.5f, 0}), noShadow.r, noShadow.g, noShadow.b, 2);  // the block's top is lit
  // The block is still drawn and lit; only its shadow must go.
  block->castShadows = false;
  w.Step();
  ExpectPixel(AtWorld(shaded), noShadow.r, noShadow.g, noShadow.b, 2);
  RenderSettings::shadowStrength = 0.5f;
  block->castShadows = true;
  w.Step();
  // Half strength lies midway between full sun and the ambient 51. If open ground read 204, the
  // shade would be about 127.
  EXPECT_NEAR(AtWorld(shaded).r, (noShadow.r + 51) / 2, 8) << "half strength: half the sun";
}

TEST_F(LitGround, WarmingUpTheDriverLeavesTheFrameAsItWas) {
  RenderSettings::shadows = true;
  RenderSettings::shadowStrength = 1;
  GameObject* lg = GameObject::Create("Tracer");
  auto* line = lg->AddComponent<LineRenderer>();
  line->positions = {{-4, 2, -4}, {4, 2, 4}};
  line->startWidth = line->endWidth = 0.5f;
  // Half transparent, so a line that was drawn twice or left out would change the pixels.
  line->startColor = line->endColor = Color(0, 1, 1, 0.5f);
  const auto frame = [&] {
    w.Step();
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(rs->ReadPixels(px, ww, hh));
    return px;
  };
  frame();
  const std::vector<uint8_t> before = frame();
  // Without a steady picture to begin with, a difference after WarmUp would prove nothing, so the
  // test stops here if this fails.
  ASSERT_EQ(frame(), before) << "a still scene draws the same frame twice";
  rs->WarmUp();
  // WarmUp only marks the next frame, so this is the frame that does the extra work, and the one
  // after it shows that nothing was left behind.
  EXPECT_EQ(frame(), before);
  EXPECT_EQ(frame(), before);
}

// Reads one spot of open ground while only the light changes. With the curve on, more light must
// give a brighter pixel, yet light above one must stay distinguishable and not run into white.
TEST_F(LitGround, TheToneCurveRollsOffLightAboveOneInsteadOfClipping) {
  RenderSettings::ambientLight = Color(0.8f, 0.8f, 0.8f, 1);  // with the sun: 1.4 on the ground
  RenderSettings::shadows = false;
  w.Step();
  EXPECT_EQ(AtWorld({-6, 0, 6}).r, 255) << "no curve: clipped";
  RenderSettings::toneMapping = true;
  w.Step();
  const int bright = AtWorld({-6, 0, 6}).r;
  EXPECT_GT(bright, 200);
  EXPECT_LT(bright, 245) << "1.4 rolls off below white";
  RenderSettings::ambientLight = Color(1.4f, 1.4f, 1.4f, 1);  // 2.0
  w.Step();
  const int two = AtWorld({-6, 0, 6}).r;
  RenderSettings::ambientLight = Color(2.4f, 2.4f, 2.4f, 1);  // 3.0
  w.Step();
  EXPECT_GT(AtWorld({-6, 0, 6}).r, two + 3) << "light of 3 is still kept apart from 2";
  RenderSettings::ambientLight = Color(0.4f, 0.4f, 0.4f, 1);
  w.Step();
  const int one = AtWorld({-6, 0, 6}).r;  // 1.0 in: light above it was kept for the curve
  EXPECT_LT(one, bright - 8);
  EXPECT_GT(one, 190);
  RenderSettings::ambientLight = Color(0.3f, 0.3f, 0.3f, 1);
  w.Step();
  const int mid = AtWorld({-6, 0, 6}).r;  // 0.9 in
  EXPECT_LT(mid, one);
  // Halves the light of 0.9 to 0.45 ahead of the curve, hence a large drop from mid.
  RenderSettings::exposure = 0.5f;
  w.Step();
  EXPECT_LT(AtWorld({-6, 0, 6}).r, mid - 50) << "exposure scales the light before the curve";
}

TEST_F(LitGround, MultisamplingBlendsEdgesAndLeavesFacesAlone) {
  RenderSettings::shadows = false;
  auto edgePixels = [&] {
    // The block's outline against the ground: count the pixels between the two shades.
    std::vector<uint8_t> px;
    int ww = 0, hh = 0;
    EXPECT_TRUE(rs->ReadPixels(px, ww, hh));
    Rgba top = AtWorld({0, 4.5f, 0}), flat = AtWorld({-6, 0, 6});
    // The margin of 3 on both sides keeps pixels that are only slightly off one of the two shades
    // from counting as blended. With shades of 204 and 255 it counts values from 208 to 251.
    int lo = std::min(top.r, flat.r) + 3, hi = std::max(top.r, flat.r) - 3, between = 0;
    for (size_t i = 0; i < px.size(); i += 4)
      if (px[i] > lo && px[i] < hi) ++between;

    return between;
  };
  // Turned, so its edges cross the pixel grid at a slant.
  block->transform().SetEulerAngles({0, 30, 0});
  // Lit by the same sun, the block's top and the ground would have the same shade and leave
  // nothing in between to count. Unlit, the top stands out.
  block->sharedMaterial = Material::Create("Test Unlit Block");
  block->sharedMaterial->shading = Material::Shading::Unlit;
  RenderSettings::msaaSamples = 0;
  w.Step();
  const int hard = edgePixels();
  const Rgba face = AtWorld({0, 4.5f, 0});
  RenderSettings::msaaSamples = 4;
  w.Step();
  // Compared with the count at 0 samples, so pixels that lie between the two shades without
  // blending do not pass for an effect of multisampling.
  EXPECT_GT(edgePixels(), hard + 10) << "samples blend along the slanted edges";
  ExpectPixel(AtWorld({0, 4.5f, 0}), face.r, face.g, face.b, 1);
}

}  // namespace
}  // namespace engine

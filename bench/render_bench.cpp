// Renderer frame cost, each against the null renderer on the same scene in the same run.
// The GL figures are real time (llvmpipe rasterises on its own threads), finished each frame.
#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/render_demo.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {

enum class BenchScene { Demo, Boxes2000 };

void BuildBoxes(int count) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>()->fieldOfView = 50;
  cam->transform().SetPosition({0, 100, -150});
  cam->transform().SetEulerAngles({35, 0, 0});
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>()->type = Light::Type::Directional;
  sun->transform().SetEulerAngles({50, -30, 0});
  Material* m = Material::Create("Bench Box");
  m->shading = Material::Shading::Flat;
  const int side = 45;  // a 45 x 45 grid, about 90 m across: all of it in view
  for (int i = 0; i < count; ++i) {
    GameObject* g = GameObject::Create("Box");
    g->transform().SetPosition({(i % side - side / 2) * 2.f, 0.5f, (i / side - side / 2) * 2.f});
    auto* f = g->AddComponent<MeshFilter>();
    f->mesh_ = PrimitiveType::Box;
    auto* r = g->AddComponent<MeshRenderer>();
    r->sharedMaterial = m;
    MaterialPropertyBlock b;
    b.SetColor("_Color", Color(0.4f + (i % 7) * 0.08f, 0.5f, 0.6f - (i % 5) * 0.1f, 1));
    r->SetPropertyBlock(b);
  }
}

void Frames(benchmark::State& state, BenchScene scene, bool gl, bool shadows = false, int samples = 0) {
  testing::World w;
  std::string error;
  DisplayOptions o;
  o.offscreen = true;
  if (!InstallRender(w.runtime(), !gl, o, error)) {
    state.SkipWithError(("no offscreen renderer: " + error).c_str());
    return;
  }
  RenderSettings::shadows = shadows;  // after the render system's reset
  RenderSettings::msaaSamples = samples;
  if (scene == BenchScene::Demo) BuildRenderDemo();
  else BuildBoxes(2000);
  RenderSystem* rs = RenderSystem::Get();
  w.Step(3);  // uploads happen once, outside the measurement
  rs->Finish();
  for (auto _ : state) {
    w.Step(1);
    rs->Finish();
  }
  RenderSettings::msaaSamples = 4;
  state.counters["draws"] = rs->stats().drawCalls;
  state.counters["culled"] = rs->stats().meshesCulled;
}

}  // namespace

static void BM_RenderDemo_Null(benchmark::State& s) { Frames(s, BenchScene::Demo, false); }
static void BM_RenderDemo_Gl(benchmark::State& s) { Frames(s, BenchScene::Demo, true); }
static void BM_Render2000Boxes_Null(benchmark::State& s) { Frames(s, BenchScene::Boxes2000, false); }
static void BM_Render2000Boxes_Gl(benchmark::State& s) { Frames(s, BenchScene::Boxes2000, true); }
BENCHMARK(BM_RenderDemo_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderDemo_Gl)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Render2000Boxes_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render2000Boxes_Gl)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The look's extras against the plain frame, all in one run: the sun's shadow map, 4x
// multisampling, and both. Same 2000 boxes, sun and camera.
static void BM_Render2000Boxes_Gl_Look(benchmark::State& s) {
  Frames(s, BenchScene::Boxes2000, true, s.range(0) & 1, s.range(0) & 2 ? 4 : 0);
}
BENCHMARK(BM_Render2000Boxes_Gl_Look)
    ->ArgName("shadows1_msaa2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

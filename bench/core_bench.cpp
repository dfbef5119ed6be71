// Engine core costs, each against a baseline in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content_system.h"
#include "engine/core/runtime.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {
// Carries one plain value and one reference to another object, so a template instance has both a
// field to copy and a link to remap. It overrides no hook, which is also what the idle frame
// benchmark needs.
class Payload : public Component {
 public:
  float speed = 1;
  Ref<Transform> target;
};

// Ten objects in all: the root, A with its children B and C, and D to I. The path "A/B" leads from
// the root to B, the same link that the by-hand benchmark sets.
const char* kTemplate = R"({"components": [{"type": "Payload", "speed": 3, "target": "A/B"}],
  "children": [{"name": "A", "children": [{"name": "B"}, {"name": "C"}]}, {"name": "D"}, {"name": "E"},
               {"name": "F"}, {"name": "G"}, {"name": "H"}, {"name": "I"}]})";

struct TemplateFixture {
  std::filesystem::path root;
  Registry registry;
  engine::testing::World world;
  // The temporary ofstream closes at the end of its statement, so the JSON is complete on disk
  // before the content system is created. The field names registered here must match the keys in
  // kTemplate. Members are destroyed in reverse order, so the world goes before the registry.
  TemplateFixture() {
    root = std::filesystem::temp_directory_path() / "patroller-core-bench";
    std::filesystem::create_directories(root / "templates");
    std::ofstream(root / "templates" / "PF Ten.json") << kTemplate;
    registry.Component<Payload>("Payload").Field("speed", &Payload::speed).Field("target", &Payload::target);
    world.runtime().AddSystem(std::make_unique<content::ContentSystem>(root.string(), registry));
  }
};
}  // namespace

// Ten objects from a template (copy of the prototype, references remapped, hooks run).
static void BM_InstantiateTemplate10(benchmark::State& state) {
  TemplateFixture f;
  Prefab p = Resources::Load("PF Ten");
  for (auto _ : state) {
    GameObject* g = Instantiate(p);
    benchmark::DoNotOptimize(g);
    Destroy(g);
    // Flushed inside the timed loop, here and in the by-hand benchmark, so both figures include
    // tearing down the ten objects.
    f.world.runtime().FlushDestroys();
  }
}
BENCHMARK(BM_InstantiateTemplate10);

// The same ten objects made by hand.
static void BM_ConstructByHand10(benchmark::State& state) {
  engine::testing::World world;
  for (auto _ : state) {
    GameObject* root = GameObject::Create("PF Ten");
    auto* p = root->AddComponent<Payload>();
    p->speed = 3;
    GameObject* a = GameObject::Create("A", &root->transform());
    GameObject* b = GameObject::Create("B", &a->transform());
    GameObject::Create("C", &a->transform());
    for (const char* n : {"D", "E", "F", "G", "H", "I"}) GameObject::Create(n, &root->transform());
    p->target = &b->transform();
    benchmark::DoNotOptimize(root);
    Destroy(root);
    world.runtime().FlushDestroys();
  }
}
BENCHMARK(BM_ConstructByHand10);

// A frame with 10,000 components that override no per-frame hook...
static void BM_FrameWithIdleComponents(benchmark::State& state) {
  engine::testing::World world;
  for (int i = 0; i < state.range(0); ++i) GameObject::Create("idle")->AddComponent<Payload>();
  world.Step(2);  // Start, then dropped from the tick lists
  for (auto _ : state) world.runtime().RunFrame(1.0 / 60.0);
}
// The run with 0 is the empty frame; what the 10000 run costs beyond it is the price of the idle
// components.
BENCHMARK(BM_FrameWithIdleComponents)->Arg(0)->Arg(10000);

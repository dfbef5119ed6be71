// 1,000 tween components sliding interface rectangles in, against the tween facility
// moving the same 1,000 values with nothing around it. Read the ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "tween/tween_components.h"

namespace {
constexpr int kCount = 1000;

// Every frame keeps all 1,000 running: long tweens, restarted when they end.
void BM_TweenComponentsOnRectangles(benchmark::State& state) {
  engine::testing::World w;
  engine::InstallTweens(w.runtime());
  std::vector<patroller::TweenPosition*> tweens;
  for (int i = 0; i < kCount; ++i) {
    engine::GameObject* g = engine::GameObject::Create("Panel");
    g->AddComponent<engine::ui::RectTransform>();
    auto* t = g->AddComponent<patroller::TweenPosition>();
    t->valueIn = engine::Vec3(static_cast<float>(i), 100, 0);
    t->valueOut = engine::Vec3(0);
    t->timeIn = t->timeOut = 1000;
    tweens.push_back(t);
  }
  w.Step();
  for (auto* t : tweens) t->ForceIn();
  for (auto _ : state) w.Step();
}
BENCHMARK(BM_TweenComponentsOnRectangles);

void BM_BareTweensOfTheSameValues(benchmark::State& state) {
  engine::testing::World w;
  engine::InstallTweens(w.runtime());
  std::vector<engine::Vec3> values(kCount, engine::Vec3(0));
  for (int i = 0; i < kCount; ++i) {
    engine::Vec3* v = &values[static_cast<size_t>(i)];
    engine::Tweens::To([v] { return *v; }, [v](const engine::Vec3& x) { *v = x; },
                       engine::Vec3(static_cast<float>(i), 100, 0), 1000)
        .SetEase(engine::Ease::OutCubic)
        .SetUpdate(true);
  }
  w.Step();
  for (auto _ : state) w.Step();
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_BareTweensOfTheSameValues);
}  // namespace

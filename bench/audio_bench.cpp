// Audio costs, each against a baseline in the same run.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/testing/world.h"

using namespace engine;

namespace {
constexpr int kVoices = 32, kFrames = 1024;

std::vector<std::unique_ptr<AudioClip>> Clips(int n) {
  std::vector<std::unique_ptr<AudioClip>> out;
  for (int k = 0; k < n; ++k) {
    std::vector<float> s(22050);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.01f * std::sin(0.01f * static_cast<float>(i * (k + 1)));
    out.push_back(std::make_unique<AudioClip>("b", 1, 22050, std::move(s)));
  }
  return out;
}

struct MixFixture {
  testing::World world;
  std::vector<std::unique_ptr<AudioClip>> clips = Clips(kVoices);
  MixFixture() {
    InstallAudio(world.runtime(), false);
    auto* ears = GameObject::Create("Ears");
    ears->AddComponent<AudioListener>();
    for (int k = 0; k < kVoices; ++k) {
      auto* g = GameObject::Create("S");
      g->transform().SetPosition({static_cast<float>(k), 0, 5});
      auto* s = g->AddComponent<AudioSource>();
      s->clip = clips[static_cast<size_t>(k)].get();
      s->loop = true;
      s->pitch = 0.9f + 0.01f * static_cast<float>(k);
      s->spatialBlend = 0.5f;
      s->Play();
    }
    world.Step();
  }
};
}  // namespace

// The device callback's work: 32 looping voices resampled from 22.05 kHz, panned, into a
// 1024-frame stereo buffer.
static void BM_MixerRender32Voices(benchmark::State& state) {
  MixFixture f;
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    AudioSystem::Get()->Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixerRender32Voices);

// Baseline: the same 32 clips summed straight into the buffer (no resampling or gains).
static void BM_BareSum32Voices(benchmark::State& state) {
  auto clips = Clips(kVoices);
  std::vector<float> out(2 * kFrames);
  size_t pos = 0;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.f);
    for (auto& c : clips) {
      const float* s = c->data()->data();
      for (int i = 0; i < kFrames; ++i) {
        float v = s[(pos + static_cast<size_t>(i)) % 22050];
        out[2 * static_cast<size_t>(i)] += v;
        out[2 * static_cast<size_t>(i) + 1] += v;
      }
    }
    pos = (pos + kFrames) % 22050;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BareSum32Voices);

// A headless frame with 32 playing sources (clocks advanced, snapshot published) against
// an empty frame.
static void BM_FrameWith32Sources(benchmark::State& state) {
  MixFixture f;
  for (auto _ : state) f.world.Step();
}
BENCHMARK(BM_FrameWith32Sources);

static void BM_FrameEmpty(benchmark::State& state) {
  testing::World w;
  InstallAudio(w.runtime(), false);
  for (auto _ : state) w.Step();
}
BENCHMARK(BM_FrameEmpty);

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

using testing::World;

const bool kInstalled = [] {
  World::installers().push_back([](Runtime& rt) { InstallAudio(rt, false); });
  return true;
}();

std::unique_ptr<AudioClip> Constant(float value, float seconds, int channels = 1, int rate = 48000) {
  std::vector<float> s(static_cast<size_t>(seconds * rate) * channels, value);
  return std::make_unique<AudioClip>("constant", channels, rate, std::move(s));
}

AudioSource* MakeSource(AudioClip* clip, Vec3 pos = Vec3(0)) {
  auto* g = GameObject::Create("Source");
  g->transform().SetPosition(pos);
  auto* s = g->AddComponent<AudioSource>();
  s->clip = clip;
  return s;
}

std::vector<float> Render(int frames) {
  std::vector<float> out(2 * static_cast<size_t>(frames));
  AudioSystem::Get()->Render(out.data(), frames);
  return out;
}

TEST(AudioMix, TwoSourcesSumWithVolumesAndGroups) {
  World w;
  AudioMixer mixer;
  auto* master = mixer.AddGroup("Master");
  auto* half = mixer.AddGroup("Half", master, 20 * std::log10(0.5f));
  auto a = Constant(0.25f, 1), b = Constant(0.5f, 1);
  auto* sa = MakeSource(a.get());
  auto* sb = MakeSource(b.get());
  sb->volume = 0.5f;
  sa->Play();
  sb->Play();
  w.Step();
  for (float v : Render(256)) ASSERT_NEAR(v, 0.5f, 1e-6f);

  sb->outputAudioMixerGroup = half;  // 0.5 × 0.5 × 0.5
  w.Step();
  auto ramp = Render(256);  // a gain change glides over one buffer rather than clicking
  EXPECT_GT(ramp[0], 0.375f + 0.1f);
  EXPECT_NEAR(ramp.back(), 0.375f, 1e-5f);
  for (float v : Render(256)) ASSERT_NEAR(v, 0.375f, 1e-5f);

  master->volume = AudioMixer::kMinDb;  // the whole tree below is silent
  sa->outputAudioMixerGroup = master;
  w.Step();
  auto out = Render(256);
  EXPECT_NEAR(out.back(), 0.f, 1e-6f);
}

TEST(AudioMix, TheLimiterBendsALoudSumBelowFullScaleAndLetsQuietOnesThrough) {
  World w;
  auto a = Constant(0.8f, 1), quiet = Constant(0.3f, 4);
  AudioSource* s1 = MakeSource(a.get());
  AudioSource* s2 = MakeSource(a.get());
  s1->Play();
  s2->Play();
  w.Step();
  const float limited = MixerCore::LimitCurve(1.6f);
  EXPECT_GT(limited, 0.9f);
  EXPECT_LT(limited, 1.f);
  for (float v : Render(64)) ASSERT_NEAR(v, limited, 1e-5f);

  // Loud, then quiet: held down at first, the gain recovers over the release.
  s1->Stop();
  s2->Stop();
  MakeSource(quiet.get())->Play();
  w.Step();
  auto after = Render(64);
  EXPECT_LT(after[0], 0.3f - 0.05f);
  std::vector<float> rest;
  for (int i = 0; i < 60; ++i) rest = Render(800);  // one second
  for (float v : rest) ASSERT_NEAR(v, 0.3f, 1e-6f);

  // The curve: untouched to the threshold, then bending, never reaching 1.
  EXPECT_EQ(MixerCore::LimitCurve(0.5f), 0.5f);
  EXPECT_EQ(MixerCore::LimitCurve(MixerCore::kLimitThreshold), MixerCore::kLimitThreshold);
  float last = 0;
  for (float e : {0.7f, 1.f, 2.f, 8.f, 100.f, 1e30f}) {
    const float c = MixerCore::LimitCurve(e);
    EXPECT_GE(c, last);
    EXPECT_LT(c, 0.96f);
    last = c;
  }

  // Switched off, the raw sum shows through (clamped, as a device would).
  AudioSystem::Get()->SetLimiting(false);
  s1->Play();
  s2->Play();
  w.Step();
  auto raw = Render(16);
  EXPECT_EQ(raw[0], 1.f);
}

TEST(AudioMix, PitchResamplesByInterpolation) {
  World w;
  std::vector<float> ramp(4800);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 10000.f;
  AudioClip clip("ramp", 1, 48000, ramp);
  struct Case {
    float pitch;
    float perFrame;
  };
  for (Case c : {Case{2.f, 2e-4f}, Case{0.5f, 0.5e-4f}, Case{1.f, 1e-4f}}) {
    SCOPED_TRACE(c.pitch);
    auto* s = MakeSource(&clip);
    s->pitch = c.pitch;
    s->Play();
    w.Step();
    auto out = Render(32);
    for (int i = 0; i < 32; ++i) ASSERT_NEAR(out[2 * i], c.perFrame * static_cast<float>(i), 1e-6f);
    Destroy(&s->gameObject());
    w.Step();
  }
}

TEST(AudioMix, StereoClipKeepsSidesWhenFlat) {
  World w;
  AudioClip clip("lr", 2, 48000, {0.1f, 0.3f, 0.1f, 0.3f, 0.1f, 0.3f, 0.1f, 0.3f});
  auto* s = MakeSource(&clip);
  s->loop = true;
  s->Play();
  w.Step();
  auto out = Render(8);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NEAR(out[2 * i], 0.1f, 1e-6f);
    ASSERT_NEAR(out[2 * i + 1], 0.3f, 1e-6f);
  }
}

TEST(AudioMix, PositionedSoundsAttenuateAndPan) {
  World w;
  auto* ears = GameObject::Create("Camera");
  ears->AddComponent<AudioListener>();  // at the origin, looking along +Z: +X is right
  AudioSystem::Get()->SetLimiting(false);  // the distance model and panning alone, at full scale
  auto clip = Constant(1.f, 1);
  struct Case {
    Vec3 pos;
    float blend;
    AudioRolloffMode mode;
    float left, right;
  };
  const Case cases[] = {
      {{10, 0, 0}, 1, AudioRolloffMode::Logarithmic, 0.f, 0.1f},  // min 1 / 10 m, hard right
      {{-2, 0, 0}, 1, AudioRolloffMode::Logarithmic, 0.5f, 0.f},  // hard left
      {{0, 0, 0.5f}, 1, AudioRolloffMode::Logarithmic, 1.f, 1.f},  // inside minDistance, ahead
      {{0, 0, 1000}, 1, AudioRolloffMode::Logarithmic, 0.002f, 0.002f},  // held at maxDistance
      {{0, 0, 250.5f}, 1, AudioRolloffMode::Linear, 0.5f, 0.5f},
      {{0, 0, 600}, 1, AudioRolloffMode::Linear, 0.f, 0.f},
      {{10, 0, 0}, 0.5f, AudioRolloffMode::Logarithmic, 0.5f, 0.55f},  // half flat, half positioned
      {{10, 0, 0}, 0, AudioRolloffMode::Logarithmic, 1.f, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos.x) + "," + std::to_string(c.pos.z) + " blend " + std::to_string(c.blend));
    auto* s = MakeSource(clip.get(), c.pos);
    s->spatialBlend = c.blend;
    s->rolloffMode = c.mode;
    s->Play();
    w.Step();
    auto out = Render(4);
    EXPECT_NEAR(out[6], c.left, 1e-5f);
    EXPECT_NEAR(out[7], c.right, 1e-5f);
    Destroy(&s->gameObject());
    w.Step();
  }
}

TEST(AudioSourceClock, PitchScalesPlayingTime) {
  struct Case {
    float pitch;
    int frames;
  };  // a 1 s clip at 60 frames per second
  for (Case c : {Case{1, 60}, Case{2, 30}, Case{0.5f, 120}}) {
    SCOPED_TRACE(c.pitch);
    World w;
    auto clip = Constant(0.1f, 1);
    auto* s = MakeSource(clip.get());
    s->pitch = c.pitch;
    s->Play();
    w.Step(c.frames - 1);
    EXPECT_TRUE(s->IsPlaying());
    w.Step();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->timeSamples(), 0);
  }
}

TEST(AudioSourceClock, DelayThenPlayFromStartPoint) {
  World w;
  auto clip = Constant(0.5f, 1);
  auto* s = MakeSource(clip.get());
  s->SetTimeSamples(24000);
  s->PlayDelayed(0.2f);
  EXPECT_TRUE(s->IsPlaying());
  w.Step(11);
  EXPECT_EQ(s->timeSamples(), 24000);
  EXPECT_NEAR(Render(8)[0], 0.f, 1e-9f);  // not sounding during the delay
  w.Step(1);
  EXPECT_NEAR(Render(8)[0], 0.5f, 1e-6f);
  w.StepSeconds(0.5);  // the second half of the clip
  EXPECT_FALSE(s->IsPlaying());
}

TEST(AudioSourceClock, LoopPauseAndTimeScale) {
  World w;
  auto clip = Constant(0.5f, 0.5f);
  auto* s = MakeSource(clip.get());
  s->loop = true;
  s->Play();
  w.Step(45);  // 0.75 s: once round and halfway again
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->time(), 0.25f, 1e-4f);

  Time::timeScale = 0;  // real time: a paused game does not hold sounds
  w.Step(6);
  EXPECT_NEAR(s->time(), 0.35f, 1e-4f);
  Time::timeScale = 1;

  s->Pause();
  EXPECT_FALSE(s->IsPlaying());
  w.Step(30);
  EXPECT_NEAR(s->time(), 0.35f, 1e-4f);
  EXPECT_NEAR(Render(4)[0], 0.f, 1e-9f);
  s->UnPause();
  w.Step(6);
  EXPECT_NEAR(s->time(), 0.45f, 1e-4f);

  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(s->time(), 0.f);
}

TEST(AudioSourceClock, DisabledSourcesDoNotPlay) {
  World w;
  auto clip = Constant(0.5f, 1);
  auto* s = MakeSource(clip.get());
  s->SetEnabled(false);
  s->Play();
  EXPECT_FALSE(s->IsPlaying());
  s->SetEnabled(true);
  s->Play();
  w.Step();
  s->SetEnabled(false);  // disabling stops it
  EXPECT_FALSE(s->IsPlaying());
  w.Step();
  EXPECT_NEAR(Render(4)[0], 0.f, 1e-9f);
  s->playOnAwake = true;
  s->SetEnabled(true);
  EXPECT_TRUE(s->IsPlaying());
}

TEST(AudioMixerAsset, ParametersGroupsAndErrors) {
  AudioMixer m;
  m.groups = {{"Master", "", 0}, {"Music", "Master", -6}, {"Overlay", "Music", 0}, {"UI", "", 0}};
  m.exposedParameters = {{"Music Volume", "Music"}};
  m.Build();
  ASSERT_EQ(m.allGroups().size(), 4u);
  EXPECT_EQ(m.FindGroup("UI")->parent, m.master());  // no parent: under the master
  EXPECT_EQ(m.FindGroup("Overlay")->parent, m.FindGroup("Music"));
  float db = 1;
  ASSERT_TRUE(m.GetFloat("Music Volume", db));
  EXPECT_FLOAT_EQ(db, -6);
  EXPECT_TRUE(m.SetFloat("Music Volume", -200));
  m.GetFloat("Music Volume", db);
  EXPECT_FLOAT_EQ(db, AudioMixer::kMinDb);
  EXPECT_EQ(m.FindGroup("Overlay")->Gain(), 0.f);  // silence reaches the children
  EXPECT_TRUE(m.SetFloat("Music Volume", 100));
  m.GetFloat("Music Volume", db);
  EXPECT_FLOAT_EQ(db, AudioMixer::kMaxDb);
  EXPECT_FALSE(m.SetFloat("No Such Volume", 0));
  EXPECT_FALSE(m.GetFloat("No Such Volume", db));

  m.groups.push_back({"Orphan", "Nowhere", 0});
  EXPECT_THROW(m.Build(), std::invalid_argument);
  m.groups.pop_back();
  m.exposedParameters.push_back({"Bad", "Nowhere"});
  EXPECT_THROW(m.Build(), std::invalid_argument);
}

// A 16-bit PCM WAV written by hand, so the test needs no audio tools.
void WriteWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST(AudioClipFile, LoadsHeaderThenSamplesAndCachesByName) {
  // Clips are cached by path for the whole run: a fresh folder each time (--gtest_repeat).
  static int run = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("patroller_clip_" + std::to_string(::getpid()) + "_" + std::to_string(++run));
  std::filesystem::create_directories(dir);
  std::vector<int16_t> s(2 * 22050, 16384);  // 1 s of stereo at half scale
  WriteWav((dir / "Beep 1.wav").string(), 2, 22050, s);
  AudioClip::SetDirectory(dir.string());
  AudioClip* c = AudioClip::Find("Beep 1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "Beep 1");
  EXPECT_EQ(c->channels(), 2);
  EXPECT_EQ(c->frequency(), 22050);
  EXPECT_EQ(c->samples(), 22050);
  EXPECT_FLOAT_EQ(c->length(), 1.f);
  EXPECT_FALSE(c->IsLoaded());
  ASSERT_TRUE(c->LoadAudioData());
  EXPECT_NEAR((*c->data())[1], 0.5f, 1e-4f);
  EXPECT_EQ(AudioClip::Find("Beep 1"), c);
  EXPECT_EQ(AudioClip::Find("Beep 2"), nullptr);
  std::ofstream((dir / "Broken.wav").string()) << "not a sound";
  EXPECT_EQ(AudioClip::Find("Broken"), nullptr);
  std::filesystem::remove_all(dir);
}

// Reading an OGG's length from its pages must give what the decoder gives, for every
// sound the game ships (different lengths, rates and channel counts).
TEST(AudioClipFile, OggLengthFromItsPagesMatchesTheDecoder) {
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PATROLLER_SOURCE_DIR) + "/content/sounds")) {
    if (e.path().extension() != ".ogg") continue;
    SF_INFO info{};
    SNDFILE* f = sf_open(e.path().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << e.path();
    std::vector<float> all(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t decoded = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    audio_detail::ClipHeader h;
    ASSERT_TRUE(audio_detail::ReadOggVorbisHeader(e.path().string(), h)) << e.path();
    EXPECT_EQ(h.frames, decoded) << e.path();
    EXPECT_EQ(h.channels, info.channels) << e.path();
    EXPECT_EQ(h.frequency, info.samplerate) << e.path();
    ++checked;
  }
  EXPECT_GT(checked, 0);
  audio_detail::ClipHeader h;
  EXPECT_FALSE(audio_detail::ReadOggVorbisHeader(std::string(PATROLLER_SOURCE_DIR) + "/README.md", h));
}

// Never: a clip keeps its length and decodes nothing. Background: the first request
// returns at once and the samples arrive from the worker.
TEST(AudioClipFile, DecodingPolicyDecidesWhoDecodesAndWhen) {
  static int run = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("patroller_decode_" + std::to_string(::getpid()) + "_" + std::to_string(++run));
  std::filesystem::create_directories(dir);
  std::vector<int16_t> s(48000, 8192);
  WriteWav((dir / "Quiet.wav").string(), 1, 48000, s);
  WriteWav((dir / "Later.wav").string(), 1, 48000, s);
  AudioClip::SetDirectory(dir.string());

  AudioClip::SetDecoding(AudioClip::Decoding::Never);
  AudioClip* quiet = AudioClip::Find("Quiet");
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->samples(), 48000);
  EXPECT_FALSE(quiet->LoadAudioData());
  EXPECT_FALSE(quiet->IsLoaded());

  AudioClip::SetDecoding(AudioClip::Decoding::Background);
  AudioClip* later = AudioClip::Find("Later");  // queued as it is read
  ASSERT_NE(later, nullptr);
  AudioClip::WaitForDecodes();
  EXPECT_TRUE(later->IsLoaded());
  ASSERT_EQ(later->data()->size(), 48000u);
  EXPECT_NEAR((*later->data())[47999], 0.25f, 1e-4f);
  // A clip read before the worker was asked for gets there on its first request.
  EXPECT_FALSE(quiet->LoadAudioData());
  AudioClip::WaitForDecodes();
  EXPECT_TRUE(quiet->IsLoaded());
  AudioClip::SetDecoding(AudioClip::Decoding::OnDemand);
  std::filesystem::remove_all(dir);
}

// SDL's disk driver writes what the callback mixed: a 1 kHz tone must come out as one.
TEST(AudioDevice, DiskDriverReceivesTheMix) {
  auto file = std::filesystem::temp_directory_path() / ("patroller_disk_" + std::to_string(::getpid()) + ".raw");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(2 * math::kPi * 1000.f * static_cast<float>(i) / 48000.f);
  AudioClip clip("tone", 1, 48000, tone);
  {
    Runtime rt;  // not a World: its installers would add the silent mixer first
    InstallAudio(rt, true);
    auto* sys = AudioSystem::Get();
    ASSERT_TRUE(sys->HasDevice());
    EXPECT_EQ(sys->driver(), "disk");
    auto* s = MakeSource(&clip);
    s->loop = true;
    s->Play();
    for (int i = 0; i < 20; ++i) {
      rt.RunFrame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  std::vector<float> data;
  {
    std::ifstream in2(file, std::ios::binary);
    float f;
    while (in2.read(reinterpret_cast<char*>(&f), sizeof f)) data.push_back(f);
  }
  std::filesystem::remove(file);
  ASSERT_GT(data.size(), 2u * 4800);
  // Find the tone's onset, then count zero crossings of the left side over 0.1 s.
  size_t start = 0;
  while (start < data.size() && std::fabs(data[start]) < 1e-4f) start += 2;
  ASSERT_LT(start + 2 * 4800, data.size());
  int crossings = 0;
  float peak = 0;
  for (size_t i = start + 2; i < start + 2 * 4800; i += 2) {
    if ((data[i - 2] < 0) != (data[i] < 0)) ++crossings;
    peak = std::max(peak, std::fabs(data[i]));
    ASSERT_NEAR(data[i], data[i + 1], 1e-6f);  // flat: both sides alike
  }
  EXPECT_NEAR(crossings, 200, 2);
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {
// A driver that cannot start falls back to SDL's dummy driver: same code path, no sound.
TEST(AudioDevice, FallsBackToTheDummyDriver) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    Runtime rt;
    InstallAudio(rt, true);
    AudioSystem* sys = AudioSystem::Get();
    EXPECT_TRUE(sys->HasDevice());
    EXPECT_EQ(sys->driver(), "dummy");
    auto clip = Constant(0.5f, 0.1f);
    auto* s = MakeSource(clip.get());
    s->Play();
    for (int i = 0; i < 7; ++i) rt.RunFrame(1.0 / 60);
    EXPECT_FALSE(s->IsPlaying());  // the clocks run as they do headless
  }
  ::unsetenv("SDL_AUDIODRIVER");
}
}  // namespace
}  // namespace engine

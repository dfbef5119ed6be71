/*
 * Checks the random draws of a sound definition, the name it takes from its first clip, and the
 * lookups and loading of a category. The draw tests seed the shared random generator first, then
 * take many samples and test their bounds, so a seed change can move the extremes but not the
 * limits. Definitions are built on the stack around silent clips held in memory. The load test is
 * the exception: it writes small WAV files to a temporary folder and goes through the clip search.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/audio_data.h"
#include "engine/core/random.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

// 800 samples at 8000 Hz make 0.1 s of silence. The definitions list raw pointers, so the caller
// keeps the returned owner alive while one is in use.
std::unique_ptr<engine::AudioClip> Clip(const std::string& name) {
  return std::make_unique<engine::AudioClip>(name, 1, 8000, std::vector<float>(800, 0.f));
}

TEST(AudioData, VolumeStaysInsideItsRangeAndClamps) {
  engine::Random::InitState(7);
  struct Case {
    float volume, variant, lo, hi;
    bool reachesHi, reachesLo;
  };
  // Each range is volume ± variant cut to 0..1: 0.9 ± 0.3 spans 0.6 to 1.2, which leaves 0.6 to
  // 1.0.
  const Case cases[] = {
      {0.9f, 0.3f, 0.6f, 1.0f, true, false},  // the top third clamps to exactly 1
      {0.1f, 0.3f, 0.0f, 0.4f, false, true},  // the bottom clamps to exactly 0
      {0.5f, 0.0f, 0.5f, 0.5f, true, true},
      {1.5f, 0.0f, 1.0f, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    AudioData d;
    d.volume = c.volume;
    d.volumeVariant = c.variant;
    // Both start outside 0..1 on the wrong side, so the first draw replaces them.
    float lo = 2, hi = -1;
    int atHi = 0, atLo = 0;
    for (int i = 0; i < 3000; ++i) {
      float v = d.Volume();
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      // Exact comparison works here because a clamped draw is the bound itself, not a value near
      // it.
      atHi += v == c.hi;
      atLo += v == c.lo;
    }
    EXPECT_GE(lo, c.lo - 1e-6f);
    EXPECT_LE(hi, c.hi + 1e-6f);
    EXPECT_LT(hi - lo, c.hi - c.lo + 1e-6f);
    // Without a variant the range has no width, and 0 > 0 would fail.
    if (c.hi > c.lo) {
      EXPECT_GT(hi - lo, 0.9f * (c.hi - c.lo));  // the range is used, not a constant
    }
    if (c.reachesHi) {
      EXPECT_GT(atHi, 0);
    }
    if (c.reachesLo) {
      EXPECT_GT(atLo, 0);
    }
  }
}

TEST(AudioData, PitchAndDelayDraws) {
  engine::Random::InitState(3);
  AudioData d;
  d.pitch = 1.25f;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(d.Pitch(), 1.25f);  // no variant: exactly the pitch
  d.pitch = 0.2f;
  d.pitchVariant = 0.5f;
  // 0.2 ± 0.5 spans -0.3 to 0.7. The two extremes come from separate draws, which is fine since
  // each is held against its own bound.
  float lo = 9, hi = -9;
  for (int i = 0; i < 2000; ++i) {
    lo = std::min(lo, d.Pitch());
    hi = std::max(hi, d.Pitch());
  }
  EXPECT_LT(lo, 0.f);  // not clamped
  EXPECT_GE(lo, -0.3f - 1e-6f);
  EXPECT_LE(hi, 0.7f + 1e-6f);

  d.delay = {0.2f, 0.2f};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(d.Delay(), 0.2f);
  d.delay = {0.1f, 0.3f};
  for (int i = 0; i < 1000; ++i) {
    float v = d.Delay();
    ASSERT_GE(v, 0.1f - 1e-6f);
    ASSERT_LE(v, 0.3f + 1e-6f);
  }
}

TEST(AudioData, ClipsAreDrawnUniformly) {
  engine::Random::InitState(11);
  AudioData d;
  EXPECT_EQ(d.Clip(), nullptr);
  auto a = Clip("A"), b = Clip("B"), c = Clip("C");
  d.clips = {a.get(), b.get(), c.get()};
  std::map<engine::AudioClip*, int> count;
  for (int i = 0; i < 3000; ++i) ++count[d.Clip()];
  // A null draw would add a fourth key, and a clip that is not drawn would leave two.
  ASSERT_EQ(count.size(), 3u);
  // For 3000 draws over three clips the standard deviation of a count is about 26, so 120 leaves
  // more than four of them.
  for (auto& [clip, n] : count) EXPECT_NEAR(n, 1000, 120) << clip->name();
}

TEST(AudioData, NamedAfterTheFirstClip) {
  struct Case {
    const char* clip;
    const char* name;
  };
  const Case cases[] = {
      {"Cannon Shot 1", "Cannon Shot"},
      {"Explosion", "Explosion"},  // no space: the whole name, not a cut before its
                                   // start
      {"UI Click ", "UI Click"},
      {"Two  Spaces 3", "Two  Spaces"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto clip = Clip(c.clip);
    AudioData d;
    // A name set beforehand shows that a clip with an empty name overwrites it.
    d.name = "old";
    d.clips = {clip.get()};
    d.OnClipsChanged();
    EXPECT_EQ(d.name, c.name) << c.clip;
  }
  AudioData empty;
  empty.name = "kept";
  empty.OnClipsChanged();
  EXPECT_EQ(empty.name, "kept");
}

TEST(AudioDataCategory, LookupsMissByNameAndPosition) {
  AudioData kill, damage;
  kill.name = "UI Kill Marker";
  damage.name = "UI Damage Marker";
  AudioDataCategory cat;
  cat.audioDataList = {&kill, &damage};
  cat.audioDataDictionary = {{"UI Kill Marker", &kill}, {"UI Damage Marker", &damage}};
  EXPECT_EQ(cat.Item("UI Kill Marker"), &kill);
  EXPECT_EQ(cat.Item("ui kill marker"), nullptr);  // ordinal
  EXPECT_EQ(cat.Item("Nothing"), nullptr);
  EXPECT_EQ(cat.Item(0), &kill);
  EXPECT_EQ(cat.Item(1), &damage);
  EXPECT_EQ(cat.Item(-1), nullptr);
  EXPECT_EQ(cat.Item(2), nullptr);
}

TEST(AudioDataCategory, LoadReadsEveryClip) {
  // Clips are cached by path for the whole run: a fresh folder each time (--gtest_repeat).
  static int run = 0;
  // The process id keeps test programs running side by side apart; the counter separates repeats
  // within one process.
  auto dir = std::filesystem::temp_directory_path() /
             ("patroller_cat_" + std::to_string(::getpid()) + "_" + std::to_string(++run));
  std::filesystem::create_directories(dir);
  // Minimal 8-bit mono WAV files.
  for (const char* n : {"Hit 1", "Hit 2", "Boom"}) {
    std::ofstream f(dir / (std::string(n) + ".wav"), std::ios::binary);
    const unsigned char hdr[44] = {'R', 'I', 'F', 'F', 40, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                   ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x40, 0x1f, 0,   0,   0x40, 0x1f,
                                   0,   0,   1,   0,   8,  0, 'd', 'a', 't', 'a',  4,    0,   0,   0};
    f.write(reinterpret_cast<const char*>(hdr), 44);
    // Four one-byte samples, the count that samples() has to report after the load.
    f.write("\x80\x90\x80\x70", 4);
  }
  engine::AudioClip::SetDirectory(dir.string());
  AudioData hit, boom;
  hit.clips = {engine::AudioClip::Find("Hit 1"), engine::AudioClip::Find("Hit 2")};
  boom.clips = {engine::AudioClip::Find("Boom")};
  for (auto* c : {hit.clips[0], hit.clips[1], boom.clips[0]}) {
    ASSERT_NE(c, nullptr);
    // Finding a clip does not read its samples, so the loaded state checked further down comes
    // from Load.
    EXPECT_FALSE(c->IsLoaded());
  }
  AudioDataCategory cat;
  // The null in the middle must be passed over without ending the walk before the last entry.
  cat.audioDataList = {&hit, nullptr, &boom};
  cat.Load();
  for (auto* c : {hit.clips[0], hit.clips[1], boom.clips[0]}) {
    EXPECT_TRUE(c->IsLoaded());
    EXPECT_EQ(c->samples(), 4);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace patroller

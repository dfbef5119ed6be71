// The shipped sound content: the service template, the mixer, every definition and clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/register.h"
#include "audio/audio_center.h"
#include "audio/sound_test_runner.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/content/content_system.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

namespace fs = std::filesystem;
using engine::testing::World;

// A content folder holding only the audio content, so that other folders' data types need
// not be registered here.
class AudioContent : public ::testing::Test {
 protected:
  // Builds the tree once for the whole suite out of links, so the tests read the real files
  // without copying them.
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time from sharing, and deleting, one
    // folder.
    root_ = fs::temp_directory_path() / ("patroller_audio_content_" + std::to_string(::getpid()));
    const fs::path src = fs::path(PATROLLER_SOURCE_DIR) / "content";
    fs::create_directories(root_ / "data" / "audio");
    fs::create_directories(root_ / "templates");
    fs::create_directory_symlink(src / "sounds", root_ / "sounds");
    for (auto& e : fs::directory_iterator(src / "data" / "audio"))
      fs::create_symlink(e.path(), root_ / "data" / "audio" / e.path().filename());
    // Templates and scenes are linked by name; a test that needs another one must add it here.
    for (const char* t : {"SYS Audio Center.json", "PF Audio Unit.json"})
      fs::create_symlink(src / "templates" / t, root_ / "templates" / t);
    fs::create_directories(root_ / "scenes");
    fs::create_symlink(src / "scenes" / "SC Sound Test.json", root_ / "scenes" / "SC Sound Test.json");
  }
  // remove_all deletes symbolic links themselves and does not follow them, so the source content
  // stays.
  static void TearDownTestSuite() { fs::remove_all(root_); }

  AudioContent() {
    // Types are registered before the content system receives the registry and before audio, whose
    // service is built from a template.
    RegisterGame(registry_);
    world_.runtime().AddSystem(std::make_unique<engine::content::ContentSystem>(root_.string(), registry_));
    engine::InstallAudio(world_.runtime(), false);
  }

  static inline fs::path root_;
  // Declared before world_, so it is destroyed after the World whose content system was built from
  // it.
  engine::Registry registry_;
  World world_;
};

TEST_F(AudioContent, ServiceComesFromItsTemplate) {
  AudioCenter* c = AudioCenter::Instance();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->audioMixer, nullptr);
  EXPECT_EQ(c->audioMixer->name, "Main Mixer");
  for (auto* g : {c->soundFxMixerGroup, c->uiMixerGroup, c->bgmMixerGroup, c->overlayBgmMixerGroup, c->envMixerGroup}) {
    ASSERT_NE(g, nullptr);
    // A group from another mixer would play normally but ignore the volume setters, which write to
    // this one.
    EXPECT_EQ(g->audioMixer, c->audioMixer);
  }
  float dB;
  // These are the parameter names the volume setters write, so a renamed one in the mixer data
  // would leave its setter without effect.
  for (const char* p : {"Sound FX Volume", "Music Volume", "UI Volume", "Env Volume", "Overlay Music Volume"})
    EXPECT_TRUE(c->audioMixer->GetFloat(p, dB)) << p;
  ASSERT_TRUE(c->playingArea && c->idleArea);
  EXPECT_TRUE(c->playingArea->IsChildOf(c->transform()));
  EXPECT_EQ(c->audioUnitPrefab.name(), "PF Audio Unit");
  EXPECT_GT(c->playQueueGap, 0.f);

  AudioUnit* u = c->Play("UI Kill Marker");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->AudioSource()->outputAudioMixerGroup, c->uiMixerGroup);
  EXPECT_EQ(u->AudioSource()->maxDistance, AudioCenter::AUDIO_RANGE_MAX);
  EXPECT_TRUE(u->IsPlaying());
  EXPECT_EQ(u->gameObject().name, "PF Audio Unit");
}

// Two seconds of a dense battle through the real mixer: the battle music, the player's
// gun and its loop, enemy fire, impacts, deaths, explosions close by and the markers.
// Returns the peak and the count of samples at full scale.
std::pair<float, int> MixADenseBattle(World& world, bool limit) {
  AudioCenter* c = AudioCenter::Instance();
  engine::AudioSystem* sys = engine::AudioSystem::Get();
  sys->SetLimiting(limit);
  // Samples are read before the first play, so the measured mix contains every sound from its
  // start.
  c->audioDataCategory->Load();
  c->Play("Music Battle");
  AudioUnit* loop = c->Play("Minigun Fire Loop");
  struct Every {
    // The period in frames: at 5 a sound starts 24 times in the 120 frames. On frame 0 all eleven
    // start together, which gives the mix a hard peak.
    int frames;
    const char* name;
    engine::Vec3 at;
  };
  const Every every[] = {
      {5, "Minigun Shot", {0, 0, 0}},
      {3, "Enemy Gun Shot", {5, 0, 5}},
      {4, "Enemy Machine Gun Shot", {-6, 0, 3}},
      {10, "Bullet Impact", {3, 0, 1}},
      {12, "Soldier Death", {4, 0, -2}},
      {15, "Explosion Small", {8, 0, 2}},
      {45, "Explosion Large", {6, 0, 0}},
      {20, "UI Kill Marker", {0, 0, 0}},
      {25, "UI Damage Marker", {0, 0, 0}},
      {40, "Missile Launch", {-5, 0, 8}},
      {30, "Building Collapse", {-7, 0, -4}},
  };
  // Two interleaved channels of 800 frames, as 48000 / 60 = 800.
  std::vector<float> out(2 * 800);
  float peak = 0;
  int full = 0;
  for (int f = 0; f < 120; ++f) {
    for (const Every& e : every)
      if (f % e.frames == 0) c->Play(e.at, e.name);
    world.Step();
    sys->Render(out.data(), 800);  // one frame's worth at 48 kHz
    for (float v : out) {
      peak = std::max(peak, std::fabs(v));
      // The comparison adds 1 for each sample at 0.999 or above in size, counting left and right
      // separately.
      full += std::fabs(v) >= 0.999f;
    }
  }
  if (loop) loop->Stop();
  // Everything is stopped and given two seconds to fade, so the second run in the same World does
  // not begin on top of the first. Null entries are skipped.
  for (const auto& u : c->AudioUnits())
    if (u && u->IsPlaying()) u->Stop();
  world.StepSeconds(2);
  return {peak, full};
}

TEST_F(AudioContent, ADenseBattleMixHasNoSampleAtFullScale) {
  // Supplies the point from which the offsets in the battle table are heard.
  auto* ears = engine::GameObject::Create("Camera");
  ears->AddComponent<engine::AudioListener>();
  // The unlimited run comes first to show that the battle exceeds the limiter's threshold; without
  // that, a low peak in the second run would prove nothing about the limiter.
  const auto [rawPeak, rawFull] = MixADenseBattle(world_, false);
  const auto [peak, full] = MixADenseBattle(world_, true);
  EXPECT_GT(rawPeak, engine::MixerCore::kLimitThreshold) << "not dense enough to need the limiter";
  EXPECT_EQ(full, 0) << "samples at full scale; without the limiter " << rawFull << ", peak " << rawPeak;
  EXPECT_LT(peak, 0.999f);
  EXPECT_GT(peak, 0.5f) << "a battle this dense is not quiet";
  std::printf("dense battle: raw peak %.3f with %d samples at full scale; limited peak %.3f\n", rawPeak, rawFull, peak);
}

// On its own a sound heard flat (the gunship's guns, the interface) stays under the
// music's peaks; only a battle's many sounds together rise above it.
TEST_F(AudioContent, FlatSoundsAloneStayUnderTheMusicsPeaks) {
  AudioCenter* c = AudioCenter::Instance();
  // Needed before measuring: a clip without data counts as silent below and would pass unheard.
  c->audioDataCategory->Load();
  // The largest absolute sample of any clip, times the base volume: a sample of -0.5 at volume 0.6
  // gives 0.3. The random volume variation is left out.
  auto peak = [](const AudioData& d) {
    float p = 0;
    for (engine::AudioClip* clip : d.clips)
      if (clip && clip->data())
        for (float v : *clip->data()) p = std::max(p, std::fabs(v));
    return p * d.volume;
  };
  const AudioData* music = c->audioDataCategory->Item(std::string("Music Battle"));
  ASSERT_NE(music, nullptr);
  const float musicPeak = peak(*music);
  // A silent music clip would set the ceiling to 0, so the reference itself is checked first.
  EXPECT_GT(musicPeak, 0.2f);
  int checked = 0;
  for (AudioData* d : c->audioDataCategory->audioDataList) {
    // Any spatialBlend above 0 excludes a sound, since its level then depends on where it is
    // heard.
    if (!d || d->spatialBlend > 0 || d->mixerGroup == AudioData::MixerGroup::Music ||
        d->mixerGroup == AudioData::MixerGroup::OverlayMusic)
      continue;
    ++checked;
    EXPECT_LE(peak(*d), musicPeak * 1.05f) << d->name << " is louder alone than the music's peaks";
  }
  // Guards against the filter skipping nearly everything and the test passing on an almost empty
  // set.
  EXPECT_GT(checked, 30);
}

TEST_F(AudioContent, EffectsUseTheFullBand) {
  AudioCenter* c = AudioCenter::Instance();
  c->audioDataCategory->Load();
  for (AudioData* d : c->audioDataCategory->audioDataList) {
    // Only the Music group is exempt; overlay music is held to the same rate as the effects.
    if (!d || d->mixerGroup == AudioData::MixerGroup::Music) continue;
    for (engine::AudioClip* clip : d->clips) {
      if (!clip) continue;
      // A sample rate carries frequencies up to half its value, so 44100 Hz reaches about 22 kHz.
      EXPECT_GE(clip->frequency(), 44100) << clip->name() << ": cracks and hiss need the top octave";
    }
  }
}

TEST_F(AudioContent, EveryDefinitionHasReadableClips) {
  AudioDataCategory* cat = AudioCenter::Instance()->audioDataCategory;
  ASSERT_NE(cat, nullptr);
  for (const char* n : {"UI Kill Marker", "UI Damage Marker", "Music Menu", "Music Battle", "Gunship Fly By"})
    EXPECT_NE(cat->Item(n), nullptr) << n;
  // Seven weapons with four parts make 28 names, joined as in "Minigun Fire Loop"; the leading
  // space in each part is needed.
  for (const char* w : {"Cannon", "Minigun", "Twin Gun", "Burst Rifle", "Laser", "Railgun", "Rocket Pod"})
    for (const char* part : {" Fire Start", " Fire Loop", " Fire End", " Shot"})
      EXPECT_NE(cat->Item(std::string(w) + part), nullptr) << w << part;
  // Together with the lookup of each entry by its own name below, equal sizes prove that list and
  // table match one to one: a duplicate name or an extra table entry fails.
  ASSERT_EQ(cat->audioDataList.size(), cat->audioDataDictionary.size());
  cat->Load();
  for (AudioData* d : cat->audioDataList) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(cat->Item(d->name), d);
    ASSERT_FALSE(d->clips.empty()) << d->name;
    for (engine::AudioClip* clip : d->clips) {
      ASSERT_TRUE(clip && clip->IsLoaded()) << d->name;
      EXPECT_GT(clip->length(), 0.02f) << clip->name();
      float peak = 0;
      for (float s : *clip->data()) peak = std::max(peak, std::fabs(s));
      EXPECT_LT(peak, 0.99f) << clip->name();  // nothing clips
      // A scratch definition runs the naming hook on each clip, not just the first, so a misnamed
      // second or third variant is found as well.
      AudioData named;
      named.clips = {clip};
      named.OnClipsChanged();
      EXPECT_EQ(named.name, d->name) << "clip " << clip->name() << " does not name its definition";
    }
    if (d->mixerGroup == AudioData::MixerGroup::Music) {
      EXPECT_TRUE(d->loop);
      // Long enough not to tire in a long battle; short enough to keep the repository small.
      EXPECT_GE(d->clips[0]->length(), 120.f) << d->name;
      EXPECT_LE(d->clips[0]->length(), 180.f) << d->name;
    }
  }
}

TEST_F(AudioContent, SoundTestListsEveryDefinitionHeadless) {
  std::ostringstream out;
  // Without a device nothing is played: all lines are written during this call and quit is
  // requested at once.
  int n = StartSoundTest(out);
  const auto& list = AudioCenter::Instance()->audioDataCategory->audioDataList;
  EXPECT_EQ(n, static_cast<int>(list.size()));
  std::istringstream lines(out.str());
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    // Stops the test before list[i] could read past the end if there are too many lines.
    ASSERT_LT(i, list.size());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(line.rfind(list[i]->name + " ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 2), " s");
    ++i;
  }
  EXPECT_EQ(i, list.size());
  EXPECT_TRUE(world_.runtime().IsQuitRequested());
}

TEST_F(AudioContent, SoundTestSceneWritesToStandardOutput) {
  ::testing::internal::CaptureStdout();
  // The capture covers both the load and the first frame. Anything else printed to standard output
  // in that span would upset the line count.
  engine::content::ContentSystem::Get().LoadScene("SC Sound Test");
  world_.Step();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const auto& list = AudioCenter::Instance()->audioDataCategory->audioDataList;
  EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), list.size());
  EXPECT_EQ(out.rfind(list[0]->name + " ", 0), 0u);
  EXPECT_TRUE(world_.runtime().IsQuitRequested());
}

// Counts newlines, so a last line still being written is not included.
int Lines(const std::ostringstream& out) {
  const std::string s = out.str();
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// With a device the sound test plays each definition in turn on real time, then quits.
TEST_F(AudioContent, SoundTestPlaysEachInTurnWithADevice) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    // Destroyed at the end of the inner block, before the driver variable is unset.
    engine::Runtime rt;  // a device of its own: the World's runtime has the silent mixer
    rt.AddSystem(std::make_unique<engine::content::ContentSystem>(root_.string(), registry_));
    engine::InstallAudio(rt, true);
    ASSERT_TRUE(engine::AudioSystem::Get()->HasDevice());
    std::ostringstream out;
    const int n = StartSoundTest(out);
    ASSERT_GT(n, 10);
    EXPECT_TRUE(out.str().empty());  // lines come as each sound starts
    int frames = 0, maxPlaying = 0;
    // The cap is 36000 frames, ten simulated minutes; a run that never quits ends here and fails
    // the check after the loop.
    while (!rt.IsQuitRequested() && frames < 60 * 60 * 10) {
      rt.RunFrame(1.0 / 60);
      ++frames;
      int playing = 0;
      for (auto& u : AudioCenter::Instance()->AudioUnits())
        if (u && u->IsPlaying()) ++playing;
      maxPlaying = std::max(maxPlaying, playing);
      if (frames == 2) {
        EXPECT_EQ(Lines(out), 1);
      }
    }
    EXPECT_TRUE(rt.IsQuitRequested());
    EXPECT_EQ(Lines(out), n);
    EXPECT_GE(maxPlaying, 1);
    EXPECT_LE(maxPlaying, 2);  // one at a time (a fading loop may overlap the next)
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace patroller

/*
 * Checks the audio service in a simulated world stepped at 60 frames a second, using synthetic
 * clips of known length and level. A test builds definitions through the fixture, plays them
 * through the center, steps an exact number of frames, then inspects the returned unit, the idle
 * queue or the mixer. Frame counts are therefore part of many expectations: several tests stop one
 * frame short of an event and then step once more. Units go from playing to idle and back, so a
 * pointer kept from an earlier play may later stand for another sound.
 */
#include <gtest/gtest.h>

#include "audio/audio_center.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/world.h"

namespace patroller {
namespace {

using engine::testing::World;

// Exists for its side effect: the installer joins the list during static initialisation, before
// gtest builds a fixture and its World.
const bool kInstalled = [] {
  World::installers().push_back([](engine::Runtime& rt) { engine::InstallAudio(rt, false); });
  return true;
}();

class AudioCenterTest : public ::testing::Test {
 protected:
  // Every sample is 0.1, so mixed levels can be worked out by hand; 0.5 s at 8000 Hz gives 4000
  // samples.
  engine::AudioClip* ClipOf(float seconds) {
    clips_.push_back(std::make_unique<engine::AudioClip>(
        "clip", 1, 8000, std::vector<float>(static_cast<size_t>(seconds * 8000), 0.1f)));
    return clips_.back().get();
  }
  // The fixture owns what it returns, and growing the vectors moves only the owning pointers, so
  // earlier definitions stay valid. Variants default to 0, which keeps volume and pitch exact
  // unless a test sets them.
  AudioData* Def(float seconds, bool loop = false, engine::Vec2 fade = {0, 0}) {
    defs_.push_back(std::make_unique<AudioData>());
    AudioData* d = defs_.back().get();
    d->clips = {ClipOf(seconds)};
    d->loop = loop;
    d->fade = fade;
    return d;
  }
  size_t IdleCount() { return center->IdleAudioUnits().size(); }

  // Must stay above center: members initialise in declaration order, and Instance() needs the
  // World's runtime to be there.
  World w;
  AudioCenter* center = AudioCenter::Instance();
  std::vector<std::unique_ptr<engine::AudioClip>> clips_;
  std::vector<std::unique_ptr<AudioData>> defs_;
};

TEST_F(AudioCenterTest, CreatedOnceAndKeptAcrossScenes) {
  ASSERT_NE(center, nullptr);
  EXPECT_EQ(AudioCenter::Instance(), center);
  EXPECT_EQ(center->gameObject().scene(), &w.runtime().DontDestroyScene());
  const uint64_t first = center->InstanceId();  // the new one may reuse the old one's memory
  engine::Destroy(&center->gameObject());
  w.Step();
  AudioCenter* again = AudioCenter::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->InstanceId(), first);
}

TEST_F(AudioCenterTest, MusicAndPlayersOutliveTheScene) {
  auto* scenery = engine::GameObject::Create("Scenery");
  // Turns false once the object is destroyed, which proves the reset really emptied the scene the
  // music is meant to outlive.
  engine::Ref<engine::GameObject> gone(scenery);
  AudioUnit* music = center->Play(Def(1, true));
  w.Step(30);
  w.runtime().ResetActiveScene("Next Stage");
  w.Step(30);
  EXPECT_FALSE(gone);
  EXPECT_EQ(AudioCenter::Instance(), center);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_EQ(music->transform().parent(), center->playingArea.Get());
}

TEST_F(AudioCenterTest, VolumeLevelsMapToDecibels) {
  struct Case {
    float level, dB;
  };
  // The level is clamped to [0, 1] and then mapped linearly to -70 + 70 * level: 0.25 gives -52.5,
  // while -1 and 2 land on the ends, -70 and 0.
  const Case cases[] = {{0.5f, -35}, {-1, -70}, {2, 0}, {0, -70}, {1, 0}, {0.25f, -52.5f}};
  engine::AudioMixer& m = *center->audioMixer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // 99 lies outside the -70 to 0 range, so a lookup that writes nothing fails the comparison.
    float a = 99, b = 99;
    center->SetMusicVolume(c.level);
    // The getter returns the level as it was given, even -1 or 2; only the mixer's value is
    // clamped.
    EXPECT_EQ(center->MusicVolume(), c.level);
    m.GetFloat("Music Volume", a);
    m.GetFloat("Overlay Music Volume", b);
    EXPECT_FLOAT_EQ(a, c.dB);
    EXPECT_FLOAT_EQ(b, c.dB);
    center->SetSfxVolume(c.level);
    m.GetFloat("Sound FX Volume", a);
    m.GetFloat("UI Volume", b);
    EXPECT_FLOAT_EQ(a, c.dB);
    EXPECT_FLOAT_EQ(b, c.dB);
    center->SetEnvVolume(c.level);
    m.GetFloat("Env Volume", a);
    EXPECT_FLOAT_EQ(a, c.dB);
  }
}

TEST_F(AudioCenterTest, MixerKeepsItsLevelsUntilASetterRuns) {
  engine::AudioMixer& m = *center->audioMixer;
  m.SetFloat("Music Volume", -12);
  // The center still reports its own level of 1 while the mixer sits at -12: the two are not
  // synchronised by stepping, only by a setter.
  EXPECT_EQ(center->MusicVolume(), 1.f);
  float dB = 0;
  w.Step(10);
  m.GetFloat("Music Volume", dB);
  EXPECT_FLOAT_EQ(dB, -12);
}

TEST_F(AudioCenterTest, SilencedEffectsReachTheMix) {
  center->SetSfxVolume(0);
  auto* fx = Def(1);
  // Flat sounds keep distance and direction out of the arithmetic below.
  fx->spatialBlend = 0;
  auto* ui = Def(1);
  ui->spatialBlend = 0;
  ui->mixerGroup = AudioData::MixerGroup::UI;
  center->Play(fx);
  center->Play(ui);
  w.Step();
  std::vector<float> out(64);
  engine::AudioSystem::Get()->Render(out.data(), 32);
  // -70 dB is a factor of about 0.000316, so two sounds of 0.1 add up to roughly 0.00006, under
  // the limit.
  for (float v : out) ASSERT_LT(std::fabs(v), 1e-4f);  // -70 dB of 0.1, twice
  center->SetSfxVolume(1);
  w.Step();
  engine::AudioSystem::Get()->Render(out.data(), 32);
  // Only this second block is measured after the level change; at 0 dB the two sounds of 0.1 sum
  // to 0.2.
  engine::AudioSystem::Get()->Render(out.data(), 32);
  EXPECT_NEAR(out[0], 0.2f, 1e-4f);
}

// Release on game time: after the clip's length divided by pitch, plus the delay, and held
// back by a pause.
TEST_F(AudioCenterTest, ReleaseFollowsClipLengthOnGameTime) {
  struct Case {
    const char* what;
    float pitch;
    engine::Vec2 delay;
    int pausedFrames;
    int releaseFrame;
  };
  // The release frame is 60 * (2 / pitch + delay) + pausedFrames: the delayed case gives 60 * 2.2
  // = 132, the paused one 120 + 30 = 150.
  const Case cases[] = {
      {"plain", 1, {0, 0}, 0, 120},
      {"paused half a second", 1, {0, 0}, 30, 150},
      {"delayed", 1, {0.2f, 0.2f}, 0, 132},
      {"double speed", 2, {0, 0}, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioData* d = Def(2);
    d->pitch = c.pitch;
    d->delay = c.delay;
    AudioUnit* u = center->Play(d);
    ASSERT_NE(u, nullptr);
    // Counted after Play, because from the second case on Play takes its unit out of the idle
    // queue.
    const size_t idleBefore = IdleCount();
    if (c.pausedFrames) {
      w.Step(10);
      engine::Time::timeScale = 0;
      w.Step(c.pausedFrames);
      engine::Time::timeScale = 1;
      // Both branches stop one frame before the release: here 10 + 30 + (150 - 30 - 11) = 149.
      w.Step(c.releaseFrame - c.pausedFrames - 11);
    } else {
      w.Step(c.releaseFrame - 1);
    }
    EXPECT_FALSE(u->IsIdle());
    w.Step();
    EXPECT_TRUE(u->IsIdle());
    EXPECT_EQ(IdleCount(), idleBefore + 1);
    EXPECT_FALSE(u->AudioSource()->IsEnabled());
    EXPECT_EQ(u->transform().parent(), center->idleArea.Get());
  }
}

// The source plays between its pitch limits; the release must wait for exactly that.
TEST_F(AudioCenterTest, PitchOutsideThePlayableRangeIsClampedAndTimesTheRelease) {
  struct Case {
    float pitch;
    float clip;
    float played;
    int releaseFrame;
  };
  // The release frame is 60 * clip / played: 2 s in 40 frames means a pitch of 3, and 0.1 s in 120
  // frames a pitch of 0.05. Timing by the requested pitch would divide by zero in the second case
  // and go negative in the third.
  const Case cases[] = {
      {5, 2, engine::AudioSource::kMaxPitch, 40},
      {0, 0.1f, engine::AudioSource::kMinPitch, 120},
      {-1, 0.1f, engine::AudioSource::kMinPitch, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    AudioData* d = Def(c.clip);
    d->pitch = c.pitch;
    AudioUnit* u = center->Play(d);
    EXPECT_FLOAT_EQ(u->AudioSource()->pitch, c.played);
    w.Step(c.releaseFrame - 1);
    EXPECT_TRUE(u->IsPlaying()) << "released before the clip was heard to its end";
    EXPECT_FALSE(u->IsIdle());
    w.Step();
    EXPECT_TRUE(u->IsIdle());
  }
}

TEST_F(AudioCenterTest, APlayerPlayedAgainAfterAStopLeavesTheIdleQueue) {
  AudioData* loop = Def(1, true);
  AudioUnit* u = center->Play(loop);
  // The loop has no fade-out, so this releases the unit at once and puts it in the idle queue.
  u->Stop();
  ASSERT_TRUE(u->IsIdle());
  u->Play();  // its holder starts it again
  EXPECT_TRUE(u->IsPlaying());
  EXPECT_FALSE(u->IsIdle());
  // A queue entry left behind here would let the next center->Play hand out a unit that is still
  // sounding.
  EXPECT_EQ(IdleCount(), 0u);
  AudioUnit* other = center->Play(Def(1));
  EXPECT_NE(other, u) << "a sounding player was handed to a second sound";
  EXPECT_EQ(u->AudioData(), loop);
  EXPECT_TRUE(u->IsPlaying());
}

TEST_F(AudioCenterTest, OneMusicTrackAtATimeWithAShortCrossFade) {
  auto music = [&](AudioData::MixerGroup g) {
    AudioData* d = Def(4, true);
    d->mixerGroup = g;
    d->spatialBlend = 0;
    return d;
  };
  AudioData* menu = music(AudioData::MixerGroup::Music);
  AudioData* battle = music(AudioData::MixerGroup::Music);
  AudioData* overlay = music(AudioData::MixerGroup::OverlayMusic);
  AudioUnit* a = center->Play(menu);
  w.Step(30);
  // Asking for the definition that is already playing returns the same unit and starts no fade;
  // only a different track replaces it.
  EXPECT_EQ(center->Play(menu), a) << "the track already playing keeps running";
  EXPECT_FALSE(a->IsFadingOut());
  EXPECT_EQ(a->Volume(), 1.f);

  AudioUnit* b = center->Play(battle);
  ASSERT_NE(b, a);
  EXPECT_EQ(center->Music(), b);
  // Adding 0.5 rounds to the nearest frame, since the cast alone would cut a product such as 29.99
  // to 29.
  const int fadeFrames = static_cast<int>(AudioCenter::kMusicCrossFade * 60 + 0.5f);
  w.Step(fadeFrames / 2);
  EXPECT_NEAR(a->Volume(), 0.5f, 0.05f) << "the old track fades out";
  EXPECT_TRUE(b->IsPlaying());
  // Steps what remains after the halving, so an odd fadeFrames still adds up to the whole fade.
  w.Step(fadeFrames - fadeFrames / 2);
  EXPECT_TRUE(a->IsIdle());
  EXPECT_FALSE(a->IsPlaying());

  center->Play(Def(0.5f));  // effects leave the music alone
  // The overlay belongs to another mixer group yet still replaces the battle track: both groups
  // share one music slot.
  AudioUnit* c = center->Play(overlay);
  w.Step(fadeFrames);
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_TRUE(c->IsPlaying());
  int musicPlaying = 0;
  for (const auto& u : center->AudioUnits())
    if (u && u->IsPlaying() && u->AudioData() && u->AudioData()->mixerGroup != AudioData::MixerGroup::SoundFX)
      ++musicPlaying;
  EXPECT_EQ(musicPlaying, 1);
}

TEST_F(AudioCenterTest, FadeInThenAutomaticFadeOut) {
  AudioData* d = Def(3, false, {0.5f, 1});
  // Total frames run 30 to the end of the fade-in, 120 just before the fade-out, 121 when it
  // starts, 179 still audible and 180 released, which is the clip's full 3 s.
  AudioUnit* u = center->Play(d);
  EXPECT_EQ(u->Volume(), 0.f);  // a fade-in starts silent
  w.Step(15);
  EXPECT_NEAR(u->Volume(), 0.5f, 1e-4f);
  w.Step(15);
  EXPECT_EQ(u->Volume(), 1.f);  // lands on full volume
  w.Step(90);
  EXPECT_FALSE(u->IsFadingOut());
  w.Step();  // this frame sees 2 s played: one second of clip left
  EXPECT_TRUE(u->IsFadingOut());
  w.Step(29);
  EXPECT_NEAR(u->Volume(), 0.5f, 0.02f);
  w.Step(29);
  EXPECT_FALSE(u->IsIdle());
  EXPECT_GT(u->Volume(), 0.f);
  w.Step();
  EXPECT_TRUE(u->IsIdle());
}

TEST_F(AudioCenterTest, StoppingALoop) {
  struct Case {
    float fadeOut;
    int framesToSilence;
  };
  for (Case c : {Case{0, 0}, Case{1, 60}}) {
    SCOPED_TRACE(c.fadeOut);
    AudioUnit* u = center->Play(Def(1, true, {0, c.fadeOut}));
    // 200 frames are more than three passes of the 1 s clip, so a release timed by clip length
    // would have shown up by now.
    w.Step(200);  // loops well past its length
    ASSERT_TRUE(u->IsPlaying());
    EXPECT_FALSE(u->IsIdle());
    u->Stop();
    if (c.framesToSilence == 0) {
      EXPECT_FALSE(u->IsPlaying());
      EXPECT_TRUE(u->IsIdle());
      continue;
    }
    // With a fade-out, Stop only begins the fade. The unit stays busy for 60 frames: half volume
    // at 30, still held at 59, idle at 60.
    EXPECT_TRUE(u->IsPlaying());
    w.Step(c.framesToSilence / 2);
    EXPECT_NEAR(u->Volume(), 0.5f, 0.02f);
    w.Step(c.framesToSilence / 2 - 1);
    EXPECT_FALSE(u->IsIdle());
    w.Step();
    EXPECT_TRUE(u->IsIdle());
    EXPECT_FALSE(u->IsPlaying());
  }
}

TEST_F(AudioCenterTest, PlayersAreReusedFirstInFirstOut) {
  AudioUnit* a = center->Play(Def(1));
  AudioUnit* b = center->Play(Def(0.5f));
  ASSERT_NE(a, b);
  w.Step(61);  // b ends first, then a
  ASSERT_TRUE(a->IsIdle() && b->IsIdle());
  EXPECT_EQ(center->Play(Def(1)), b);
  EXPECT_EQ(center->Play(Def(1)), a);
  // Four plays needed only two units, as the last two came from the idle queue.
  EXPECT_EQ(center->AudioUnits().size(), 2u);
  EXPECT_EQ(a->transform().parent(), center->playingArea.Get());
}

TEST_F(AudioCenterTest, ReleasingTwiceQueuesThePlayerOnce) {
  AudioUnit* u = center->Play(Def(0.5f));
  w.Step(31);
  ASSERT_TRUE(u->IsIdle());
  u->Stop();  // a holder stops a sound that has already ended
  // Asks for a release a second time by another route. A duplicate queue entry would give u to
  // both of the plays below.
  u->OnAudioFinishPlaying();
  EXPECT_EQ(IdleCount(), 1u);
  AudioUnit* first = center->Play(Def(1));
  AudioUnit* second = center->Play(Def(1));
  EXPECT_EQ(first, u);
  EXPECT_NE(second, u);  // not the same player for two sounds
}

TEST_F(AudioCenterTest, ACutFadeOutDoesNotCarryIntoTheNextSound) {
  // Slow game time: the clip (real time) ends mid fade-out, and the scheduled release
  // (game time) then takes the player back while it is still marked as fading.
  engine::Time::timeScale = 0.5f;
  AudioUnit* u = center->Play(Def(3, false, {0, 1}));
  // At half speed the 3 s release takes 360 frames, so 400 is past it, while the clip itself runs
  // out after 180.
  w.Step(400);
  ASSERT_TRUE(u->IsIdle());
  engine::Time::timeScale = 1;
  AudioUnit* loop = center->Play(Def(1, true, {0, 1}));
  ASSERT_EQ(loop, u);
  // Longer than both the 1 s clip and its 1 s fade, so a fade mark left from the previous sound
  // would have silenced the loop by now.
  w.Step(90);
  EXPECT_TRUE(loop->IsPlaying());
  EXPECT_FALSE(loop->IsFadingOut());
  EXPECT_EQ(loop->Volume(), 1.f);
}

TEST_F(AudioCenterTest, WithoutRecyclingPlayersAreRemoved) {
  center->enableRecycle = false;
  AudioUnit* u = center->Play(Def(0.5f));
  engine::Ref<AudioUnit> ref(u);
  w.Step(31);
  // One more frame lets the destruction take effect before the reference is tested.
  w.Step();
  EXPECT_FALSE(ref);
  // The entry is left empty rather than erased, so code walking AudioUnits() has to check each one
  // for null. The next play appends a new entry instead of filling it.
  EXPECT_EQ(center->AudioUnits().size(), 1u);  // the entry stays
  EXPECT_EQ(IdleCount(), 0u);
  EXPECT_NE(center->Play(Def(1)), nullptr);
  EXPECT_EQ(center->AudioUnits().size(), 2u);
}

TEST_F(AudioCenterTest, PreparationDrawsAndRoutes) {
  AudioData* d = Def(1);
  d->volume = 0.9f;
  d->volumeVariant = 0.3f;
  d->pitch = 1;
  d->pitchVariant = 0.1f;
  d->spatialBlend = 0.25f;
  d->mixerGroup = AudioData::MixerGroup::Music;
  for (int i = 0; i < 50; ++i) {
    AudioUnit* u = center->Play({1, 2, 3}, d, 0.5f);
    engine::AudioSource* s = u->AudioSource();
    // The draw covers 0.6 to 1.2 and its top is clamped to 1. DataVolume leaves out the 0.5 passed
    // to Play, which is multiplied in only at the source.
    ASSERT_GE(u->DataVolume(), 0.6f - 1e-6f);
    ASSERT_LE(u->DataVolume(), 1.f);
    ASSERT_FLOAT_EQ(s->volume, u->DataVolume() * 0.5f);
    ASSERT_NEAR(s->pitch, u->DataPitch(), 1e-6f);
    ASSERT_NEAR(u->DataPitch(), 1, 0.1f + 1e-6f);
    EXPECT_EQ(s->outputAudioMixerGroup, center->bgmMixerGroup);
    EXPECT_EQ(s->spatialBlend, 0.25f);
    EXPECT_EQ(u->Position(), engine::Vec3(1, 2, 3));
    u->SetPitch(2);
    ASSERT_FLOAT_EQ(s->pitch, u->DataPitch() * 2);
    u->SetPitch(1);
    u->Stop();
  }
  // The kept group is the music one because the reused unit was last routed there.
  d->mixerGroup = static_cast<AudioData::MixerGroup>(7);  // outside the five: group kept
  AudioUnit* u = center->Play(d);
  EXPECT_EQ(u->AudioSource()->outputAudioMixerGroup, center->bgmMixerGroup);

  d->randomStartPos = true;
  d->delay = {0.5f, 0.5f};
  int moved = 0;
  for (int i = 0; i < 20; ++i) {
    u = center->Play(d);
    // Equal ends make the drawn delay exact.
    EXPECT_EQ(u->CurDelay(), 0.5f);
    EXPECT_LT(u->AudioSource()->timeSamples(), 8000);
    moved += u->AudioSource()->timeSamples() > 0;
    u->Stop();
  }
  // The start is random and may be sample 0, so the bound leaves room for a few unmoved starts out
  // of 20.
  EXPECT_GT(moved, 15);
}

TEST_F(AudioCenterTest, ADefinitionWithoutClipsGivesItsPlayerBack) {
  AudioData empty;
  AudioUnit* u = center->Play(&empty);
  // A non-null result does not mean that something sounds: without a clip the unit comes back
  // already idle and serves the next play.
  ASSERT_NE(u, nullptr);
  EXPECT_FALSE(u->IsPlaying());
  EXPECT_TRUE(u->IsIdle());
  EXPECT_EQ(center->Play(Def(1)), u);
}

TEST_F(AudioCenterTest, ByNameAndNullPlays) {
  AudioDataCategory cat;
  AudioData* kill = Def(0.2f);
  kill->name = "UI Kill Marker";
  cat.audioDataList = {kill};
  cat.audioDataDictionary = {{"UI Kill Marker", kill}};
  center->audioDataCategory = &cat;
  EXPECT_EQ(center->Play(nullptr), nullptr);
  EXPECT_EQ(center->Play("UI Missing"), nullptr);
  EXPECT_EQ(center->Play({1, 1, 1}, "UI Missing"), nullptr);
  // Failed lookups must return before a unit is created.
  EXPECT_TRUE(center->AudioUnits().empty());
  AudioUnit* u = center->Play("UI Kill Marker");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->AudioData(), kill);
  EXPECT_EQ(center->Play({4, 5, 6}, "UI Kill Marker", 0.5f)->Position(), engine::Vec3(4, 5, 6));
  // An unknown name never enters the queue, unlike a null definition, which is queued and skipped
  // at its turn.
  center->PlayQueued(engine::Vec2(1, 1), "UI Missing");
  EXPECT_TRUE(center->PlayQueue().empty());
}

TEST_F(AudioCenterTest, PlayQueueKeepsMaxLengthPlusOneAndSpacesThem) {
  AudioDataCategory cat;
  AudioData* hit = Def(2);
  cat.audioDataDictionary = {{"Hit", hit}};
  center->audioDataCategory = &cat;
  center->playQueueMaxLength = 3;
  center->playQueueGap = 0.1f;
  for (int i = 0; i < 6; ++i) center->PlayQueued(engine::Vec2(static_cast<float>(i), 7), "Hit");
  // A request is accepted while the queue holds no more than 3 entries, so sizes 0, 1, 2 and 3
  // each let one in.
  ASSERT_EQ(center->PlayQueue().size(), 4u);
  EXPECT_EQ(center->PlayQueue().back().pos, engine::Vec2(3, 7));  // the last two were dropped
  // The 0.1 s gap is 6 frames, so nothing plays after 5 and one sound plays after 7.
  w.Step(5);
  EXPECT_TRUE(center->AudioUnits().empty());  // a full gap first
  w.Step(2);
  ASSERT_EQ(center->AudioUnits().size(), 1u);
  EXPECT_EQ(center->AudioUnits()[0]->Position(), engine::Vec3(0, 7, 0));
  // Enough for the three remaining gaps of 6 frames, yet shorter than the 2 s clips, so no unit is
  // recycled and the count equals the plays.
  w.Step(30);
  EXPECT_EQ(center->AudioUnits().size(), 4u);
  EXPECT_TRUE(center->PlayQueue().empty());
  EXPECT_EQ(center->AudioUnits()[3]->Position(), engine::Vec3(3, 7, 0));
  // A queued empty definition is skipped when its turn comes.
  center->PlayQueued({0, 0, 9}, nullptr);
  w.Step(10);
  EXPECT_EQ(center->AudioUnits().size(), 4u);
  EXPECT_TRUE(center->PlayQueue().empty());

  // The bound is "no more than max entries held": 0 still takes one, below 0 none.
  struct Case {
    int maxLength;
    size_t kept;
  } cases[] = {{0, 1}, {-1, 0}, {1, 2}};
  for (const Case& c : cases) {
    center->playQueueMaxLength = c.maxLength;
    for (int i = 0; i < 3; ++i) center->PlayQueued(engine::Vec2(0, 0), "Hit");
    EXPECT_EQ(center->PlayQueue().size(), c.kept) << c.maxLength;
    // Drains the queue so that the next case starts from empty.
    w.Step(30);
    EXPECT_TRUE(center->PlayQueue().empty());
  }
}

TEST_F(AudioCenterTest, IdsAndTargets) {
  EXPECT_EQ(center->NextAudioID(), 1);
  EXPECT_EQ(center->NextAudioID(), 2);
  AudioUnit* u = center->Play(Def(1, true));
  // -1 marks a unit without an id; ids are assigned by whoever holds the unit, not by Play.
  EXPECT_EQ(u->id, -1);
  EXPECT_EQ(center->GetAudioUnit(5), nullptr);
  u->id = 5;
  EXPECT_EQ(center->GetAudioUnit(5), u);
  auto* ship = engine::GameObject::Create("Ship");
  ship->transform().SetPosition({10, 20, 30});
  u->SetTarget(&ship->transform());
  w.Step();
  EXPECT_EQ(u->Position(), engine::Vec3(10, 20, 30));
  u->Stop();
  // Release clears the id and target, so a reused unit is neither found under an old id nor moved
  // by an old target.
  EXPECT_EQ(u->id, -1);
  EXPECT_EQ(u->Target(), nullptr);
}

}  // namespace
}  // namespace patroller

/*
 * Plays the game's sounds through a pool of players that are reused rather than rebuilt. A request
 * by name is resolved to its definition first, then takes the same path as a direct one: a player
 * is taken from the idle queue or created, given its definition, volume and position, and only
 * then started. Release returns the player to the idle queue, and a flag on the player keeps it
 * from being queued twice. Music is tracked apart, so that a new track fades out the one before
 * it. Queued requests just wait in a list until Update starts them, at most one per frame.
 */
#include "audio/audio_center.h"

#include <algorithm>

#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace patroller {

// Returns the living service or makes one, from the template if there is one and otherwise in
// code. The result can still be null, when the made object carries no AudioCenter.
AudioCenter* AudioCenter::Instance() {
  // An object marked for destruction can still be reached through the reference, so it is treated
  // as gone already and replaced.
  if (AudioCenter* c = instance.Get(); c && !c->gameObject().IsMarkedForDestroy()) return c;
  instance = nullptr;
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  engine::GameObject* made = nullptr;
  if (content && content->TemplateExists("SYS Audio Center")) {
    made = engine::Instantiate(engine::Resources::Load("SYS Audio Center"));
  } else {
    if (AudioCenter* c = BuildDefault()) made = &c->gameObject();
  }
  if (!made) return nullptr;
  AudioCenter* c = made->GetComponent<AudioCenter>();
  if (!c) return nullptr;
  instance = c;
  // The root is what gets kept across scene loads, since the service may sit below a parent in its
  // template.
  engine::DontDestroyOnLoad(&made->transform().root()->gameObject());
  return c;
}

AudioCenter* AudioCenter::BuildDefault() {
  auto* g = engine::GameObject::Create("SYS Audio Center");
  auto* playing = engine::GameObject::Create("Playing Area", &g->transform());
  auto* idle = engine::GameObject::Create("Idle Area", &g->transform());
  auto mixer = std::make_shared<engine::AudioMixer>();
  mixer->name = "Main Mixer";
  mixer->groups = {{"Master", "", 0},   {"SoundFX", "Master", 0}, {"Music", "Master", 0},
                   {"UI", "Master", 0}, {"Env", "Master", 0},     {"OverlayMusic", "Master", 0}};
  mixer->exposedParameters = {{"Sound FX Volume", "SoundFX"},
                              {"Music Volume", "Music"},
                              {"UI Volume", "UI"},
                              {"Env Volume", "Env"},
                              {"Overlay Music Volume", "OverlayMusic"}};
  mixer->Build();
  auto* c = g->AddComponent<AudioCenter>();
  // The shared pointer keeps the mixer alive; audioMixer and the group fields are plain pointers
  // into it.
  c->ownMixer_ = mixer;
  c->audioMixer = mixer.get();
  c->soundFxMixerGroup = mixer->FindGroup("SoundFX");
  c->bgmMixerGroup = mixer->FindGroup("Music");
  c->uiMixerGroup = mixer->FindGroup("UI");
  c->envMixerGroup = mixer->FindGroup("Env");
  c->overlayBgmMixerGroup = mixer->FindGroup("OverlayMusic");
  c->playingArea = &playing->transform();
  c->idleArea = &idle->transform();
  c->playQueueGap = 0.05f;
  c->playQueueMaxLength = 3;
  return c;
}

void AudioCenter::Awake() {
  instance = this;
  idleAudioUnits_.clear();
}

engine::AudioMixerGroup* AudioCenter::GroupFor(int g) const {
  switch (static_cast<AudioData::MixerGroup>(g)) {
    case AudioData::MixerGroup::SoundFX: return soundFxMixerGroup;
    case AudioData::MixerGroup::Music: return bgmMixerGroup;
    case AudioData::MixerGroup::UI: return uiMixerGroup;
    case AudioData::MixerGroup::Env: return envMixerGroup;
    case AudioData::MixerGroup::OverlayMusic: return overlayBgmMixerGroup;
  }
  return nullptr;  // outside the five: the player keeps its previous group
}

// Hands out the player that was released first, or builds a new one when none is waiting or
// recycling is off. The caller gets a player that is outside the idle queue.
AudioUnit* AudioCenter::GetIdleAudioUnit() {
  if (enableRecycle) {
    while (!idleAudioUnits_.empty()) {
      AudioUnit* u = idleAudioUnits_.front().Get();
      idleAudioUnits_.pop_front();
      // A queued player may have been destroyed in the meantime; its entry is dropped and the next
      // one tried.
      if (!u || u->gameObject().IsMarkedForDestroy()) continue;
      // Cleared on the way out, otherwise the next Release would take the player for queued and
      // never return it to the pool.
      u->inIdleQueue_ = false;
      return u;
    }
  }
  engine::Transform* parent = idleArea ? idleArea.Get() : &transform();
  engine::GameObject* g = nullptr;
  if (audioUnitPrefab || !audioUnitPrefab.name().empty()) {  // a named template loads on first use
    g = engine::Instantiate(audioUnitPrefab, parent);
  } else {
    g = engine::GameObject::Create("Audio Unit", parent);
    auto* s = g->AddComponent<engine::AudioSource>();
    s->spatialBlend = 1;
    // Full volume within 20 m, half from the range's end on: the camera hears the whole
    // battlefield from about 80 m, nearer fights a little louder.
    s->minDistance = 20;
    // With the near distance of 20 and this range of 40, 20 / 40 gives the half volume at the far
    // end.
    s->maxDistance = AUDIO_RANGE_MAX;
    s->rolloffMode = engine::AudioRolloffMode::Logarithmic;
    g->AddComponent<AudioUnit>();
  }
  AudioUnit* u = g ? g->GetComponent<AudioUnit>() : nullptr;
  // A prefab without an AudioUnit gets one added, so a template needs only the parts it wants to
  // change.
  if (!u) u = g ? g->AddComponent<AudioUnit>() : nullptr;
  if (!u) return nullptr;
  u->center_ = this;
  audioUnits_.emplace_back(u);
  return u;
}

namespace {
bool IsMusic(const AudioData& d) {
  return d.mixerGroup == AudioData::MixerGroup::Music || d.mixerGroup == AudioData::MixerGroup::OverlayMusic;
}
}  // namespace

AudioUnit* AudioCenter::Play(const engine::Vec3& position, patroller::AudioData* d, float volume) {
  if (!d) return nullptr;
  const bool music = IsMusic(*d);
  if (music) {
    AudioUnit* current = music_.Get();
    // The player may have been released and handed to another sound since.
    if (current && (current->IsIdle() || current->AudioData() == nullptr || !IsMusic(*current->AudioData())))
      current = nullptr;
    // The same track already playing is left alone, and the volume and position passed in are
    // ignored. If it is fading out, it does not count, and the track starts afresh on another
    // player.
    if (current && current->AudioData() == d && current->IsPlaying() && !current->IsFadingOut()) return current;
    if (current && current->IsPlaying()) current->FadeOut(kMusicCrossFade);
    // Cleared before a player is sought, so a failed start leaves no music recorded instead of the
    // outgoing track.
    music_ = nullptr;
  }
  AudioUnit* u = GetIdleAudioUnit();
  if (!u) return nullptr;
  // Everything is set before the start, so a reused player does not begin with its previous
  // sound's settings.
  u->SetAudioData(d);
  u->SetVolume(volume);
  u->SetPosition(position);
  u->SetIsPlaying(true);
  if (music && u->IsPlaying()) music_ = u;
  return u;
}

int AudioCenter::SoundingCount() const {
  int n = 0;
  for (const auto& r : audioUnits_)
    if (AudioUnit* u = r.Get(); u && !u->IsIdle() && u->IsPlaying()) ++n;
  return n;
}

// One track A, one loop B and one player fading out give "music [A], loops [B], 3 sounding (1
// fading out)". A fading player is counted but not named.
std::string AudioCenter::SoundingSummary() const {
  std::string music, loops;
  int sounding = 0, fading = 0;
  for (const auto& r : audioUnits_) {
    AudioUnit* u = r.Get();
    if (!u || u->IsIdle() || !u->IsPlaying()) continue;
    ++sounding;
    if (u->IsFadingOut()) {
      ++fading;
      continue;
    }
    const AudioData* d = u->AudioData();
    if (!d) continue;
    const std::string name = d->name.empty() ? std::string("(unnamed)") : d->name;
    if (IsMusic(*d)) music += (music.empty() ? "" : ", ") + name;
    else if (d->loop) loops += (loops.empty() ? "" : ", ") + name;
  }
  return "music [" + music + "], loops [" + loops + "], " + std::to_string(sounding) + " sounding (" +
         std::to_string(fading) + " fading out)";
}

// During a cross-fade the outgoing track is left out, so one track replacing another still counts
// as 1.
int AudioCenter::MusicPlayingCount() const {
  int n = 0;
  for (const auto& r : audioUnits_)
    if (AudioUnit* u = r.Get();
        u && !u->IsIdle() && u->IsPlaying() && !u->IsFadingOut() && u->AudioData() && IsMusic(*u->AudioData()))
      ++n;
  return n;
}

// Looping music is counted as music only, so no player appears in both counts.
int AudioCenter::LoopsPlayingCount() const {
  int n = 0;
  for (const auto& r : audioUnits_)
    if (AudioUnit* u = r.Get(); u && !u->IsIdle() && u->IsPlaying() && !u->IsFadingOut() && u->AudioData() &&
                                u->AudioData()->loop && !IsMusic(*u->AudioData()))
      ++n;
  return n;
}

// Takes a player out of the idle queue wherever it stands, so that GetIdleAudioUnit cannot hand it
// to a second sound. One match is enough, because Release never queues a player twice.
void AudioCenter::Claim(AudioUnit& u) {
  for (auto it = idleAudioUnits_.begin(); it != idleAudioUnits_.end(); ++it)
    if (it->Get() == &u) {
      idleAudioUnits_.erase(it);
      break;
    }
  u.inIdleQueue_ = false;
}

AudioUnit* AudioCenter::Play(const std::string& name) {
  patroller::AudioData* d = audioDataCategory ? audioDataCategory->Item(name) : nullptr;
  return d ? Play(d) : nullptr;
}

AudioUnit* AudioCenter::Play(const engine::Vec3& position, const std::string& name, float volume) {
  patroller::AudioData* d = audioDataCategory ? audioDataCategory->Item(name) : nullptr;
  return d ? Play(position, d, volume) : nullptr;
}

void AudioCenter::PlayQueued(const engine::Vec3& position, patroller::AudioData* d, float volume) {
  // Tested before the push: with a maximum of 3, a queue holding 3 still accepts and grows to 4,
  // and the next request is dropped. The cast keeps the comparison signed.
  if (static_cast<long>(playQueue_.size()) > playQueueMaxLength) return;  // a negative length accepts nothing
  playQueue_.push_back({{position.x, position.y}, d, volume});
}

void AudioCenter::PlayQueued(const engine::Vec2& position, const std::string& name, float volume) {
  patroller::AudioData* d = audioDataCategory ? audioDataCategory->Item(name) : nullptr;
  if (d) PlayQueued(engine::Vec3(position, 0), d, volume);
}

float AudioCenter::VolumeToDecibels(float v) {
  if (v < 0) return -70.f;
  // Linear in decibels, not in loudness: 0.5 gives 35 - 70 = -35 dB, and 2 is capped to 0 dB like
  // 1.
  return 70.f * std::min(v, 1.f) - 70.f;
}

void AudioCenter::SetMusicVolume(float v) {
  // The level is stored as given, even without a mixer, so the getter returns the raw value and
  // not the capped one.
  musicVolume_ = v;
  if (!audioMixer) return;
  audioMixer->SetFloat("Music Volume", VolumeToDecibels(v));
  audioMixer->SetFloat("Overlay Music Volume", VolumeToDecibels(v));
}

// Interface sounds follow the effects level; they have no level of their own.
void AudioCenter::SetSfxVolume(float v) {
  sfxVolume_ = v;
  if (!audioMixer) return;
  audioMixer->SetFloat("Sound FX Volume", VolumeToDecibels(v));
  audioMixer->SetFloat("UI Volume", VolumeToDecibels(v));
}

void AudioCenter::SetEnvVolume(float v) {
  envVolume_ = v;
  if (audioMixer) audioMixer->SetFloat("Env Volume", VolumeToDecibels(v));
}

AudioUnit* AudioCenter::GetAudioUnit(int audioId) const {
  for (const auto& r : audioUnits_)
    if (AudioUnit* u = r.Get(); u && u->id == audioId) return u;
  return nullptr;
}

// Ends a player's use: it is destroyed when recycling is off, otherwise silenced and queued for
// the next sound.
void AudioCenter::Release(AudioUnit& u) {
  if (!enableRecycle) {
    engine::Destroy(&u.gameObject());
    return;
  }
  if (auto* s = u.AudioSource()) s->SetEnabled(false);
  // Releasing twice (a Stop after the scheduled release) must not queue the player twice:
  // two sounds would then share it.
  if (u.inIdleQueue_) return;
  u.inIdleQueue_ = true;
  idleAudioUnits_.emplace_back(&u);
  if (idleArea) u.transform().SetParent(idleArea.Get(), true);
}

// The timer advances only while something waits, so even a first sound put into an empty queue can
// be held back for up to a gap.
void AudioCenter::Update() {
  if (playQueue_.empty()) return;
  playQueueTimer_ += engine::Time::deltaTime;
  if (playQueueTimer_ < playQueueGap) return;
  // Reset to zero, not reduced by the gap: with a gap of 0.05 and frames of 0.02, the third frame
  // reaches 0.06, plays one sound and drops the extra 0.01. A long frame therefore never releases
  // a burst.
  playQueueTimer_ = 0;
  // Copied, because pop_front ends the life of the front entry.
  PlayQueueInfo info = playQueue_.front();
  playQueue_.pop_front();
  Play(engine::Vec3(info.pos, 0), info.audioData, info.volume);
}

}  // namespace patroller

#pragma once
#include <deque>
#include <string>
#include <vector>

#include "audio/audio_data.h"
#include "audio/audio_unit.h"
#include "engine/audio/audio_mixer.h"
#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace patroller {

// The one way the game plays sounds: pooled players, five mixer groups, the user's volume
// levels in dB and a queue that spaces out bursts. Created on first use from the template
// "SYS Audio Center" and kept across scene loads.
class AudioCenter final : public engine::Component {
 public:
  static constexpr float AUDIO_RANGE_MAX = 40.0f;
  static constexpr float AUDIO_RANGE_MAX_SQUARE = 1600.0f;

  struct PlayQueueInfo {
    engine::Vec2 pos;  // x and y; z is dropped
    patroller::AudioData* audioData = nullptr;
    float volume = 1;
  };

  AudioDataCategory* audioDataCategory = nullptr;
  bool enableRecycle = true;
  engine::Ref<engine::Transform> playingArea;
  engine::Ref<engine::Transform> idleArea;
  engine::AudioMixer* audioMixer = nullptr;
  engine::AudioMixerGroup* soundFxMixerGroup = nullptr;
  engine::AudioMixerGroup* uiMixerGroup = nullptr;
  engine::AudioMixerGroup* bgmMixerGroup = nullptr;
  engine::AudioMixerGroup* overlayBgmMixerGroup = nullptr;
  engine::AudioMixerGroup* envMixerGroup = nullptr;
  engine::Prefab audioUnitPrefab;  // empty: players are built in code
  float playQueueGap = 0;  // seconds between two queued sounds
  int playQueueMaxLength = 0;  // accepts while holding no more than this many

  static inline engine::Ref<AudioCenter> instance;
  static AudioCenter* Instance();

  // Seconds over which a new music track takes over from the one playing.
  static constexpr float kMusicCrossFade = 0.75f;

  // A music definition (Music or OverlayMusic) replaces the music that plays, with a short
  // cross-fade; asked for the track already playing, it returns that player untouched.
  AudioUnit* Play(const engine::Vec3& position, patroller::AudioData* audioData, float volume = 1);
  AudioUnit* Play(patroller::AudioData* audioData, float volume = 1) {
    return Play(engine::Vec3(0), audioData, volume);
  }
  AudioUnit* Play(const std::string& name);
  // Plays the named sound at `position`, as the other by-name plays do.
  AudioUnit* Play(const engine::Vec3& position, const std::string& name, float volume = 1);
  void PlayQueued(const engine::Vec3& position, patroller::AudioData* audioData, float volume = 1);
  void PlayQueued(const engine::Vec2& position, const std::string& name, float volume = 1);

  float MusicVolume() const { return musicVolume_; }
  void SetMusicVolume(float v);
  float SfxVolume() const { return sfxVolume_; }
  void SetSfxVolume(float v);
  float EnvVolume() const { return envVolume_; }
  void SetEnvVolume(float v);
  // -70 dB below 0, then linear from -70 dB at 0 to 0 dB at 1 and above.
  static float VolumeToDecibels(float v);

  int NextAudioID() { return ++audioID_; }
  AudioUnit* GetAudioUnit(int audioID_) const;
  AudioUnit* GetIdleAudioUnit();

  const std::vector<engine::Ref<AudioUnit>>& AudioUnits() const { return audioUnits_; }
  const std::deque<engine::Ref<AudioUnit>>& IdleAudioUnits() const { return idleAudioUnits_; }
  const std::deque<PlayQueueInfo>& PlayQueue() const { return playQueue_; }
  // The player of the current music track, or null.
  AudioUnit* Music() const { return music_.Get(); }
  // Players that are sounding now, fading ones included.
  int SoundingCount() const;
  // What sounds, for the developer's log: the music tracks and the loops that are not
  // fading out, then the count of every sounding player.
  std::string SoundingSummary() const;
  // Sounding players, not fading out, of music definitions and of other looping ones.
  int MusicPlayingCount() const;
  int LoopsPlayingCount() const;

  // The service object as the template describes it, built in code: used when no
  // "SYS Audio Center" template is available. It brings its own mixer.
  static AudioCenter* BuildDefault();

  void Awake() override;
  void Update() override;

 private:
  friend class AudioUnit;
  void Release(AudioUnit& unit);
  void Claim(AudioUnit& unit);  // out of the idle queue
  engine::AudioMixerGroup* GroupFor(int mixerGroup) const;

  float musicVolume_ = 1, sfxVolume_ = 1, envVolume_ = 1;
  std::vector<engine::Ref<AudioUnit>> audioUnits_;
  std::deque<engine::Ref<AudioUnit>> idleAudioUnits_;
  std::deque<PlayQueueInfo> playQueue_;
  float playQueueTimer_ = 0;
  int audioID_ = 0;
  std::shared_ptr<engine::AudioMixer> ownMixer_;  // the code-built service's mixer
  engine::Ref<AudioUnit> music_;
};

}  // namespace patroller

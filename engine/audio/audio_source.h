#pragma once
#include <cstdint>

#include "engine/core/component.h"

namespace engine {

class AudioClip;
class AudioMixerGroup;
class AudioSystem;

enum class AudioRolloffMode { Logarithmic, Linear };

// Plays a clip. Its clock is advanced by the AudioSystem once a frame in real (unscaled)
// time: sounds keep playing when the time scale is 0, as players expect of menus over a
// paused battle; Pause() is the way to hold one. Without an AudioSystem nothing advances.
class AudioSource final : public Component {
 public:
  AudioClip* clip = nullptr;
  AudioMixerGroup* outputAudioMixerGroup = nullptr;  // none: straight to the output
  float volume = 1;  // clamped to [0, 1]
  float pitch = 1;  // playback speed by resampling, played within [kMinPitch, kMaxPitch]
  bool loop = false;
  bool mute = false;  // silent, the clock still runs
  bool playOnAwake = false;
  float spatialBlend = 0;  // 0 flat, 1 positioned: distance attenuation and panning
  float minDistance = 1;  // full volume up to here (metres)
  float maxDistance = 500;  // attenuation stops here (linear rolloff: silence)
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  // A pitch of 0 would hold a sound at one sample for ever.
  static constexpr float kMinPitch = 0.05f;
  static constexpr float kMaxPitch = 3.f;
  static float ClampPitch(float p) { return p > kMinPitch ? (p < kMaxPitch ? p : kMaxPitch) : kMinPitch; }

  AudioSource() = default;
  AudioSource(const AudioSource& o);
  ~AudioSource() override;

  void Play();
  void PlayDelayed(float seconds);
  void Stop();
  void Pause();
  void UnPause();
  // Playing or waiting out a delay; false while paused or stopped.
  bool IsPlaying() const { return state_ == State::Playing || state_ == State::Delayed; }
  bool IsPaused() const { return state_ == State::Paused; }

  // Playback position. Set before Play to choose the start point.
  float time() const;
  void SetTime(float seconds);
  int timeSamples() const;
  void SetTimeSamples(int samples);

  // Gain of the distance model alone at `distance` metres.
  float Attenuation(float distance) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  enum class State { Stopped, Delayed, Playing, Paused };
  void Advance(int64_t ticks);  // real time in Time's ticks
  void Restart();

  State state_ = State::Stopped;
  State pausedFrom_ = State::Stopped;
  double position_ = 0;  // clip frames, fractional
  int64_t delayLeft_ = 0;  // ticks
  double anchor_ = 0;  // position when generation_ last changed
  uint32_t generation_ = 0;
  AudioSystem* system_ = nullptr;  // set while registered
};

// The ears of the scene, on the main camera. The first enabled one is used; with none,
// positioned sounds are heard as flat ones.
class AudioListener final : public Component {
 public:
  static inline float volume = 1;  // master gain
  void OnEnable() override;
  void OnDisable() override;
  ~AudioListener() override;

 private:
  AudioSystem* system_ = nullptr;
};

}  // namespace engine

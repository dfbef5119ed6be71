/*
 * Keeps the playback clock and state of a sound source; no samples are mixed here. Enabling a
 * source or listener registers it with the AudioSystem, which then calls Advance on its sources
 * with the elapsed ticks and reads their state for the mixer. Play, UnPause and seeks go through
 * Restart, so that a jump in position can be told from normal progress.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/time.h"

namespace engine {

// Playback state and registration are left out on purpose of the copy: it starts stopped at frame
// 0 and registers itself when enabled.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      outputAudioMixerGroup(o.outputAudioMixerGroup),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      mute(o.mute),
      playOnAwake(o.playOnAwake),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      rolloffMode(o.rolloffMode) {}

AudioSource::~AudioSource() {
  if (system_) system_->Unregister(this);
}

void AudioSource::OnEnable() {
  if (!system_) {
    system_ = AudioSystem::Get();
    if (system_) system_->Register(this);
  }
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (system_) system_->Unregister(this);
  system_ = nullptr;
}

void AudioSource::Restart() {
  // Both values go out with the voice in AudioSystem::Publish: a new generation marks a new start,
  // and anchor_ says from which frame.
  ++generation_;
  anchor_ = position_;
}

void AudioSource::Play() {
  if (!clip || !IsActiveAndEnabled()) return;
  clip->LoadAudioData();
  // A stopped source keeps its position, so a SetTime made before Play chooses the start. In other
  // states Play starts again from 0.
  if (state_ != State::Stopped) position_ = 0;
  state_ = State::Playing;
  delayLeft_ = 0;
  Restart();
}

void AudioSource::PlayDelayed(float seconds) {
  Play();
  if (state_ == State::Playing && seconds > 0) {
    state_ = State::Delayed;
    delayLeft_ = Time::SecondsToTicks(seconds);
  }
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  position_ = 0;
  delayLeft_ = 0;
}

void AudioSource::Pause() {
  if (!IsPlaying()) return;
  // Remembers whether a delay was running, so that UnPause goes on with the rest of delayLeft_ and
  // does not start the sound early.
  pausedFrom_ = state_;
  state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = pausedFrom_;
  Restart();
}

float AudioSource::time() const { return clip ? static_cast<float>(position_ / clip->frequency()) : 0.f; }

void AudioSource::SetTime(float seconds) {
  if (clip) SetTimeSamples(static_cast<int>(std::floor(static_cast<double>(seconds) * clip->frequency())));
}

int AudioSource::timeSamples() const { return static_cast<int>(position_); }

void AudioSource::SetTimeSamples(int samples) {
  if (!clip) return;
  // The last valid frame is samples() - 1: a clip of 4 frames allows 0 to 3, and an empty clip
  // gives 0.
  position_ = std::clamp(samples, 0, std::max(0, clip->samples() - 1));
  if (state_ == State::Playing) Restart();
}

float AudioSource::Attenuation(float d) const {
  const float lo = std::max(minDistance, 1e-3f);
  const float hi = std::max(maxDistance, lo);
  if (d <= lo) return 1;
  // With the default distances 1 and 500, linear rolloff gives 0.5 at 250.5 m. The logarithmic
  // branch below gives 0.1 at 10 m and stays at 0.002 from 500 m on.
  if (rolloffMode == AudioRolloffMode::Linear) return hi > lo ? std::clamp(1 - (d - lo) / (hi - lo), 0.f, 1.f) : 0.f;
  return lo / std::min(d, hi);
}

void AudioSource::Advance(int64_t ticks) {
  if (state_ == State::Delayed) {
    delayLeft_ -= ticks;
    if (delayLeft_ > 0) return;
    // Time past the end of the delay is played in this same step: 300 ticks left and 500 elapsed
    // leave 200 for the clip.
    ticks = -delayLeft_;
    delayLeft_ = 0;
    state_ = State::Playing;
    Restart();
  }
  if (state_ != State::Playing || !clip) return;
  const double frames = clip->samples();
  if (frames <= 0) {
    Stop();
    return;
  }
  position_ += Time::TicksToSeconds(ticks) * clip->frequency() * ClampPitch(pitch);
  if (position_ >= frames) {
    // Keeps the overshoot, so 4.5 in a clip of 4 frames becomes 0.5. The generation stays the
    // same, as a loop is not a restart.
    if (loop) position_ = std::fmod(position_, frames);
    else Stop();
  }
}

void AudioListener::OnEnable() {
  if (!system_) {
    system_ = AudioSystem::Get();
    if (system_) system_->Register(this);
  }
}

void AudioListener::OnDisable() {
  if (system_) system_->Unregister(this);
  system_ = nullptr;
}

AudioListener::~AudioListener() {
  if (system_) system_->Unregister(this);
}

}  // namespace engine

#include "audio/audio_unit.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace patroller {

// A float timer summing 1/60 sixty times falls just short of 1 s.
constexpr float kTimeEpsilon = 1e-4f;

engine::AudioSource* AudioUnit::AudioSource() {
  if (!audioSource_) {
    engine::AudioSource* s = GetComponent<engine::AudioSource>();
    if (!s) s = gameObject().AddComponent<engine::AudioSource>();
    audioSource_ = s;
  }
  return audioSource_.Get();
}

void AudioUnit::ApplyVolume() {
  if (auto* s = AudioSource()) s->volume = dataVolume_ * fadeVolumeMultiplier_ * volume_;
}

float AudioUnit::Volume() {
  auto* s = AudioSource();
  return s ? s->volume : 0.f;
}

void AudioUnit::SetVolume(float v) {
  volume_ = v;
  ApplyVolume();
}

void AudioUnit::SetPitch(float p) {
  pitch_ = p;
  // Clamped here, once: the release is timed by the pitch the source really plays.
  if (auto* s = AudioSource()) s->pitch = engine::AudioSource::ClampPitch(dataPitch_ * pitch_);
}

engine::Vec3 AudioUnit::Position() const { return transform().position(); }
void AudioUnit::SetPosition(const engine::Vec3& p) { transform().SetPosition(p); }

bool AudioUnit::IsPlaying() {
  auto* s = AudioSource();
  return s && s->IsPlaying();
}

void AudioUnit::SetAudioData(patroller::AudioData* d) {
  audioData_ = d;
  if (!d) return;
  engine::AudioSource* s = AudioSource();
  dataVolume_ = d->Volume();
  dataPitch_ = d->Pitch();
  s->clip = d->Clip();
  s->pitch = engine::AudioSource::ClampPitch(dataPitch_ * pitch_);
  s->loop = d->loop;
  s->spatialBlend = d->spatialBlend;
  int start = 0;
  if (d->randomStartPos && s->clip)
    start = static_cast<int>(std::floor(engine::Random::Value() * static_cast<float>(s->clip->samples())));
  s->SetTimeSamples(start);
  if (d->fade.x > 0) fadeVolumeMultiplier_ = 0;
  if (center_)
    if (engine::AudioMixerGroup* g = center_->GroupFor(static_cast<int>(d->mixerGroup))) s->outputAudioMixerGroup = g;
}

engine::Routine AudioUnit::ReleaseAfter(double seconds) {
  co_await engine::WaitSeconds(seconds);
  OnAudioFinishPlaying();
}

void AudioUnit::SetIsPlaying(bool on) {
  patroller::AudioData* d = audioData_;
  engine::AudioSource* s = AudioSource();
  if (on) {
    if (!d) return;
    // A player that sounds belongs to its caller: the next Play must not take it.
    if (inIdleQueue_ && center_) center_->Claim(*this);
    inIdleQueue_ = false;
    if (!s->clip) {  // nothing to play: straight back to the pool rather than lost from it
      OnAudioFinishPlaying();
      return;
    }
    // A fade-in starts from silence; starting at full volume would click for a frame.
    fadeVolumeMultiplier_ = d->fade.x > 0 ? 0.f : 1.f;
    playingTimer_ = 0;
    // A fade-out cut short by the scheduled release must not carry over to this play.
    isFadingOut_ = false;
    fadingOutTimer_ = 0;
    fadeOutTime_ = 0;
    SetVolume(volume_);
    curDelay_ = d->Delay();
    s->SetEnabled(true);
    if (curDelay_ > 0) s->PlayDelayed(curDelay_);
    else s->Play();
    StopAllRoutines();
    // The clip plays for length / pitch seconds (pitch 2 is twice as fast).
    const float p = engine::AudioSource::ClampPitch(s->pitch);
    if (!s->loop && s->clip) StartRoutine(ReleaseAfter(curDelay_ + s->clip->length() / p));
    if (center_ && center_->playingArea) transform().SetParent(center_->playingArea.Get(), true);
    return;
  }
  if (isFadingOut_ && s->IsPlaying()) return;  // already on its way out: no jump back up
  if (d && d->fade.y > 0 && s->IsPlaying()) {
    isFadingOut_ = true;
    fadingOutTimer_ = 0;
    return;
  }
  OnAudioFinishPlaying();
  s->Stop();
}

float AudioUnit::FadeOutTime() const {
  if (fadeOutTime_ > 0) return fadeOutTime_;
  return audioData_ ? audioData_->fade.y : 0.f;
}

void AudioUnit::FadeOut(float seconds) {
  engine::AudioSource* s = AudioSource();
  if (!audioData_ || !s || !s->IsPlaying() || !(seconds > 0)) {
    Stop();
    return;
  }
  // Picks up from the current level: a fade-in cut short does not jump up first.
  const float from = fadeVolumeMultiplier_;
  fadeOutTime_ = seconds;
  isFadingOut_ = true;
  fadingOutTimer_ = (1 - std::clamp(from, 0.f, 1.f)) * seconds;
}

void AudioUnit::Update() {
  patroller::AudioData* d = audioData_;
  engine::AudioSource* s = AudioSource();
  if (!d || !s) return;
  const float dt = engine::Time::deltaTime;
  const bool playing = s->IsPlaying();
  if (playing) {
    playingTimer_ += dt;
    if (target_) transform().SetPosition(target_->position());
    // Linear fade-in; it lands on exactly 1 rather than on the last frame's fraction.
    if (d->fade.x > 0 && !isFadingOut_ && fadeVolumeMultiplier_ < 1) {
      fadeVolumeMultiplier_ = std::min(1.f, playingTimer_ / d->fade.x);
      ApplyVolume();
    }
  }
  if (playing && d->fade.y > 0 && !d->loop && s->clip && s->clip->length() - s->time() <= d->fade.y)
    isFadingOut_ = true;
  if (playing && isFadingOut_) {
    const float length = FadeOutTime();
    fadingOutTimer_ += dt;
    fadeVolumeMultiplier_ = length > 0 ? std::max(0.f, (length - fadingOutTimer_) / length) : 0.f;
    ApplyVolume();
    if (fadingOutTimer_ >= length - kTimeEpsilon) {
      isFadingOut_ = false;
      fadingOutTimer_ = 0;
      fadeOutTime_ = 0;
      OnAudioFinishPlaying();
      s->Stop();
    }
  }
}

void AudioUnit::OnAudioFinishPlaying() {
  StopAllRoutines();
  id = -1;
  target_ = nullptr;
  if (center_) center_->Release(*this);
  else if (auto* s = AudioSource()) s->Stop();
}

}  // namespace patroller

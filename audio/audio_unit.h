#pragma once
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace patroller {

class AudioData;
class AudioCenter;

// A pooled sound player: one audio source that plays one definition at a time, with its
// random volume and pitch, delay, fades and the release back into the service's pool.
// Invariant: source volume = dataVolume × fadeVolumeMultiplier × volume, source pitch =
// dataPitch × pitch.
class AudioUnit final : public engine::Component {
 public:
  int id = -1;  // tag for AudioCenter::GetAudioUnit; -1 when free

  AudioUnit() = default;
  AudioUnit(const AudioUnit& o) : Component(o), id(o.id) {}  // a copy starts fresh

  patroller::AudioData* AudioData() const { return audioData_; }
  void SetAudioData(patroller::AudioData* d);  // prepares the player for `d`
  engine::AudioSource* AudioSource();  // found on first use (added if missing)
  engine::Transform* Target() const { return target_.Get(); }
  void SetTarget(engine::Transform* t) { target_ = t; }
  float Volume();  // the source's current volume
  void SetVolume(float v);
  float Pitch() const { return pitch_; }
  void SetPitch(float p);
  engine::Vec3 Position() const;
  void SetPosition(const engine::Vec3& p);
  bool IsPlaying();
  void SetIsPlaying(bool on);
  void Play() { SetIsPlaying(true); }
  void Stop() { SetIsPlaying(false); }
  // Fades to silence over `seconds` whatever the definition says, then releases.
  void FadeOut(float seconds);
  // Back to the pool (or removed when the service does not recycle). Safe to repeat.
  void OnAudioFinishPlaying();

  void Update() override;

  // Read-only views for the service and tests.
  float DataVolume() const { return dataVolume_; }
  float DataPitch() const { return dataPitch_; }
  float FadeVolumeMultiplier() const { return fadeVolumeMultiplier_; }
  float CurDelay() const { return curDelay_; }
  bool IsFadingOut() const { return isFadingOut_; }
  bool IsIdle() const { return inIdleQueue_; }

 private:
  friend class AudioCenter;
  void ApplyVolume();
  float FadeOutTime() const;
  engine::Routine ReleaseAfter(double seconds);

  patroller::AudioData* audioData_ = nullptr;
  engine::Ref<engine::AudioSource> audioSource_;
  engine::Ref<engine::Transform> target_;
  float volume_ = 1;
  float dataVolume_ = 1;
  float fadeVolumeMultiplier_ = 1;
  float pitch_ = 1;
  float dataPitch_ = 1;
  float playingTimer_ = 0;
  float fadingOutTimer_ = 0;
  bool isFadingOut_ = false;
  float curDelay_ = 0;
  float fadeOutTime_ = 0;  // > 0: a fade-out length that overrides the definition's

  engine::Ref<AudioCenter> center_;
  bool inIdleQueue_ = false;
};

}  // namespace patroller

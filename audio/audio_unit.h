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

  patroller::AudioData* AudioData() const { return audioData; }
  void SetAudioData(patroller::AudioData* d);  // prepares the player for `d`
  engine::AudioSource* AudioSource();           // found on first use (added if missing)
  engine::Transform* Target() const { return target.Get(); }
  void SetTarget(engine::Transform* t) { target = t; }
  float Volume();  // the source's current volume
  void SetVolume(float v);
  float Pitch() const { return pitch; }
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
  float DataVolume() const { return dataVolume; }
  float DataPitch() const { return dataPitch; }
  float FadeVolumeMultiplier() const { return fadeVolumeMultiplier; }
  float CurDelay() const { return curDelay; }
  bool IsFadingOut() const { return isFadingOut; }
  bool IsIdle() const { return inIdleQueue_; }

 private:
  friend class AudioCenter;
  void ApplyVolume();
  float FadeOutTime() const;
  engine::Routine ReleaseAfter(double seconds);

  patroller::AudioData* audioData = nullptr;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::Transform> target;
  float volume = 1;
  float dataVolume = 1;
  float fadeVolumeMultiplier = 1;
  float pitch = 1;
  float dataPitch = 1;
  float playingTimer = 0;
  float fadingOutTimer = 0;
  bool isFadingOut = false;
  float curDelay = 0;
  float fadeOutTime_ = 0;  // > 0: a fade-out length that overrides the definition's

  engine::Ref<AudioCenter> center_;
  bool inIdleQueue_ = false;
};

}  // namespace patroller

#pragma once
// How content names the audio types: a clip by its file name under content/sounds
// ("Cannon Shot 1"), a mixer group as "<mixer asset>/<group>" ("Main Mixer/Music").
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/content/registry.h"

namespace engine {

// AudioSource, AudioListener and the AudioMixer asset with their fields.
void RegisterAudioTypes(Registry& r);

namespace content {
AudioClip* ReadClip(const Value& v);
AudioMixerGroup* ReadMixerGroup(const Value& v);

template <>
struct Codec<AudioClip*, void> {
  static void Read(AudioClip*& out, const Value& v) { out = ReadClip(v); }
  static constexpr bool kHasRefs = false;
  static void Remap(AudioClip*&, const RefMap&) {}
};
template <>
struct Codec<AudioMixerGroup*, void> {
  static void Read(AudioMixerGroup*& out, const Value& v) { out = ReadMixerGroup(v); }
  static constexpr bool kHasRefs = false;
  static void Remap(AudioMixerGroup*&, const RefMap&) {}
};
}  // namespace content
}  // namespace engine

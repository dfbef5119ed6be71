#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/content/asset.h"
#include "engine/core/math.h"

namespace patroller {

// A sound as designers make it: interchangeable clips with a base volume and pitch, the
// random variation of each play, its mixer group, looping, start point, delay and fades.
// Its `name` is the asset's name.
class AudioData : public engine::Asset {
 public:
  enum class MixerGroup : int32_t { SoundFX = 0, Music = 1, UI = 2, Env = 3, OverlayMusic = 4 };

  std::vector<engine::AudioClip*> clips;  // at least one
  int id = 0;  // nothing reads it
  float volume = 1;  // in [0, 1]
  float volumeVariant = 0;  // half-width of the random volume change
  float pitch = 1;
  float pitchVariant = 0;  // half-width of the random pitch change
  MixerGroup mixerGroup = MixerGroup::SoundFX;
  bool loop = false;
  bool randomStartPos = false;
  engine::Vec2 delay{0, 0};  // start delay range in seconds (x min, y max)
  engine::Vec2 fade{0, 0};  // x fade-in, y fade-out, seconds; 0 is none
  float spatialBlend = 1;  // 0 flat, 1 positioned

  // One of `clips` at random on each read; null when there are none.
  engine::AudioClip* Clip() const;
  float Volume() const;  // clamped to [0, 1]
  float Pitch() const;  // not clamped
  float Delay() const;
  // Editor hook: names the definition after its first clip, less a trailing " <number>".
  void OnClipsChanged();
};

// Definitions gathered into a list and a table by name, for the by-name plays.
class AudioDataCategory : public engine::Asset {
 public:
  std::vector<AudioData*> audioDataList;
  std::map<std::string, AudioData*> audioDataDictionary;

  AudioData* Item(const std::string& name) const;  // null when missing
  AudioData* Item(int id) const;  // null outside [0, count)
  // Reads the samples of every clip of every definition, in list order.
  void Load();

 private:
  bool isAudioClipsLoaded_ = false;  // nothing sets it
};

}  // namespace patroller

/*
 * Turns a sound definition into the concrete values of one play, and finds definitions by name or
 * index. Each getter draws afresh, so a caller that needs the same value twice must keep the first
 * result.
 */
#include "audio/audio_data.h"

#include <algorithm>

#include "engine/core/random.h"

namespace patroller {

engine::AudioClip* AudioData::Clip() const {
  if (clips.empty()) return nullptr;
  return clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
}

float AudioData::Volume() const {
  // A volume of 0.9 with variant 0.3 draws from 0.6 to 1.2, and anything above 1 becomes 1.
  return std::clamp(volume + engine::Random::Range(-volumeVariant, volumeVariant), 0.f, 1.f);
}

float AudioData::Pitch() const { return pitch + engine::Random::Range(-pitchVariant, pitchVariant); }

float AudioData::Delay() const { return engine::Random::Range(delay.x, delay.y); }

void AudioData::OnClipsChanged() {
  if (clips.empty() || !clips.front()) return;
  const std::string& n = clips.front()->name();
  // A name without a space keeps the whole name rather than cutting before its start.
  const size_t space = n.rfind(' ');
  // Cuts at the last space: "Laser Shot 2" becomes "Laser Shot".
  name = space == std::string::npos ? n : n.substr(0, space);
}

AudioData* AudioDataCategory::Item(const std::string& n) const {
  auto it = audioDataDictionary.find(n);
  return it == audioDataDictionary.end() ? nullptr : it->second;
}

AudioData* AudioDataCategory::Item(int id) const {
  if (id < 0 || id >= static_cast<int>(audioDataList.size())) return nullptr;
  return audioDataList[static_cast<size_t>(id)];
}

void AudioDataCategory::Load() {
  if (isAudioClipsLoaded_) return;
  for (AudioData* d : audioDataList) {
    if (!d) continue;
    for (engine::AudioClip* c : d->clips)
      if (c) c->LoadAudioData();
  }
}

}  // namespace patroller

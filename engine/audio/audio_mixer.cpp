/*
 * Builds a tree of volume groups from the lists read from content and works out the gain a source
 * gets from it. OnLoaded calls Build, which adds the groups first and then the parameters that
 * point at them. SetFloat later changes a group's volume through such a parameter, and Gain reads
 * the volumes afresh on each call.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/content/value.h"

namespace engine {

float DecibelsToLinear(float dB) {
  // The formula alone would still give 0.0001 at -80 dB; the cut makes the floor exact silence.
  if (dB <= AudioMixer::kMinDb) return 0.f;
  return std::pow(10.f, dB / 20.f);
}

float AudioMixerGroup::Gain() const {
  float g = 1;
  // Multiplying gains adds decibels: -6 under a parent at -6 gives about 0.501 * 0.501 = 0.251, or
  // -12 dB. One group at the floor silences its whole subtree.
  for (const AudioMixerGroup* p = this; p; p = p->parent) g *= DecibelsToLinear(p->volume);
  return g;
}

void AudioMixer::OnLoaded() {
  try {
    Build();
  } catch (const std::invalid_argument& e) {
    throw content::ContentError("the AudioMixer " + name, "$", std::string("known groups: ") + e.what());
  }
}

void AudioMixer::Build() {
  // This destroys the old groups, so group pointers taken before a rebuild must be looked up
  // again.
  groups_.clear();
  parameters_.clear();
  for (const GroupDesc& d : groups) {
    AudioMixerGroup* parent = nullptr;
    if (!d.parent.empty()) {
      // Finds only groups added by earlier turns of this loop, which is why parents must be listed
      // first.
      parent = FindGroup(d.parent);
      if (!parent) throw std::invalid_argument("mixer group '" + d.name + "' has an unknown parent '" + d.parent + "'");
    }
    AddGroup(d.name, parent, d.volume);
  }
  for (const ParameterDesc& p : exposedParameters) {
    AudioMixerGroup* g = FindGroup(p.group);
    if (!g) throw std::invalid_argument("mixer parameter '" + p.name + "' names an unknown group '" + p.group + "'");
    ExposeParameter(p.name, g);
  }
}

AudioMixerGroup* AudioMixer::AddGroup(const std::string& n, AudioMixerGroup* parent, float volumeDb) {
  auto g = std::make_unique<AudioMixerGroup>();
  g->name = n;
  // For the first group master() is still null, so it becomes the root.
  g->parent = parent ? parent : master();
  g->audioMixer = this;
  g->volume = std::clamp(volumeDb, kMinDb, kMaxDb);
  groups_.push_back(std::move(g));
  return groups_.back().get();
}

void AudioMixer::ExposeParameter(const std::string& parameter, AudioMixerGroup* group) {
  for (auto& [n, g] : parameters_)
    if (n == parameter) {
      g = group;
      return;
    }
  parameters_.emplace_back(parameter, group);
}

AudioMixerGroup* AudioMixer::FindGroup(const std::string& n) const {
  for (auto& g : groups_)
    if (g->name == n) return g.get();
  return nullptr;
}

bool AudioMixer::SetFloat(const std::string& parameter, float dB) {
  for (auto& [n, g] : parameters_)
    if (n == parameter) {
      // std::clamp would let a NaN through, and it would then spread into the gains.
      g->volume = std::isnan(dB) ? kMinDb : std::clamp(dB, kMinDb, kMaxDb);
      return true;
    }
  return false;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& dB) const {
  for (auto& [n, g] : parameters_)
    if (n == parameter) {
      dB = g->volume;
      return true;
    }
  return false;
}

}  // namespace engine

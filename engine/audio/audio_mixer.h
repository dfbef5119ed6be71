#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset.h"

namespace engine {

class AudioMixer;

// A node of a mixer's tree. Its volume (dB) multiplies every source routed to it and to
// the groups below it.
class AudioMixerGroup {
 public:
  std::string name;
  AudioMixerGroup* parent = nullptr;
  AudioMixer* audioMixer = nullptr;
  float volume = 0;  // dB; -80 and below is silence

  // Linear gain of this group and every group above it.
  float Gain() const;
};

// A mixer asset: groups with parents and volume parameters exposed by name.
// Content lists the groups parents first; a group without a parent hangs under the first
// group (the master).
class AudioMixer : public Asset {
 public:
  static constexpr float kMinDb = -80.f, kMaxDb = 20.f;
  struct GroupDesc {
    std::string name;
    std::string parent;
    float volume = 0;
  };
  struct ParameterDesc {
    std::string name;
    std::string group;
  };
  // As read from content; Build turns them into the tree.
  std::vector<GroupDesc> groups;
  std::vector<ParameterDesc> exposedParameters;

  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  // A bad group or parameter in content is a content error.
  void OnLoaded() override;
  // Rebuilds the group tree from `groups` and `exposedParameters`. Throws
  // std::invalid_argument on an unknown parent or group name.
  void Build();

  AudioMixerGroup* AddGroup(const std::string& name, AudioMixerGroup* parent = nullptr, float volumeDb = 0);
  void ExposeParameter(const std::string& parameter, AudioMixerGroup* group);
  AudioMixerGroup* FindGroup(const std::string& name) const;
  AudioMixerGroup* master() const { return groups_.empty() ? nullptr : groups_.front().get(); }
  const std::vector<std::unique_ptr<AudioMixerGroup>>& allGroups() const { return groups_; }

  // Sets an exposed volume parameter, clamped to [kMinDb, kMaxDb]. False when no
  // parameter has that name.
  bool SetFloat(const std::string& parameter, float dB);
  bool GetFloat(const std::string& parameter, float& dB) const;

 private:
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::vector<std::pair<std::string, AudioMixerGroup*>> parameters_;
};

float DecibelsToLinear(float dB);

}  // namespace engine

/*
 * Resolves the sound and mixer group names written in content to pointers, and tells the content
 * registry which audio types and fields exist. The header's Codec specialisations send AudioClip*
 * and AudioMixerGroup* fields to the two readers here. Both readers treat a null value as a null
 * pointer and report anything they cannot resolve through Value::Fail. They continue as if Fail
 * does not return, and they need a ContentSystem to be current.
 */
#include "engine/audio/audio_content.h"

#include "engine/audio/audio_source.h"
#include "engine/content/content_system.h"

namespace engine {
namespace content {

AudioClip* ReadClip(const Value& v) {
  if (v.IsNull()) return nullptr;
  if (!v.IsString()) v.Fail("a sound name (a file in content/sounds)");
  if (!IsPlainName(v.AsString())) v.Fail("a sound name (a file in content/sounds; no \"/\", \"\\\" or \"..\")");
  // The clip directory is static state shared by the whole process, so it is pointed at this
  // content root again whenever the root has changed.
  const std::string dir = ContentSystem::Get().root() + "/sounds";
  if (AudioClip::Directory() != dir) AudioClip::SetDirectory(dir);
  AudioClip* c = AudioClip::Find(v.AsString());
  if (!c) v.Fail("a sound file " + v.AsString() + ".ogg, .wav or .flac in " + dir);
  return c;
}

AudioMixerGroup* ReadMixerGroup(const Value& v) {
  if (v.IsNull()) return nullptr;
  if (!v.IsString()) v.Fail("a mixer group as \"<mixer>/<group>\"");
  const std::string s = v.AsString();
  // The last slash is the split, so "A/B/C" means group "C" of mixer "A/B": a mixer name may hold
  // slashes, a group name may not.
  const size_t slash = s.rfind('/');
  if (slash == std::string::npos) v.Fail("a mixer group as \"<mixer>/<group>\"");
  // The cast gives null for an asset of another type, so that case meets the same check as a null
  // result.
  auto* mixer = dynamic_cast<AudioMixer*>(ContentSystem::Get().LoadAsset(s.substr(0, slash), typeid(AudioMixer)));
  if (!mixer) v.Fail("an AudioMixer named " + s.substr(0, slash) + " in content/data");
  AudioMixerGroup* g = mixer->FindGroup(s.substr(slash + 1));
  if (!g) v.Fail("a group " + s.substr(slash + 1) + " of the mixer " + mixer->name);
  return g;
}

}  // namespace content

void RegisterAudioTypes(Registry& r) {
  r.Enum<AudioRolloffMode>("AudioRolloffMode",
                           {{"Logarithmic", AudioRolloffMode::Logarithmic}, {"Linear", AudioRolloffMode::Linear}});
  r.Struct<AudioMixer::GroupDesc>("AudioMixerGroupDesc")
      .Field("name", &AudioMixer::GroupDesc::name)
      .Field("parent", &AudioMixer::GroupDesc::parent)
      .Field("volume", &AudioMixer::GroupDesc::volume);
  r.Struct<AudioMixer::ParameterDesc>("AudioMixerParameterDesc")
      .Field("name", &AudioMixer::ParameterDesc::name)
      .Field("group", &AudioMixer::ParameterDesc::group);
  r.Asset<AudioMixer>("AudioMixer")
      .Field("groups", &AudioMixer::groups)
      .Field("exposedParameters", &AudioMixer::exposedParameters);
  r.Component<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("rolloffMode", &AudioSource::rolloffMode)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
  r.Component<AudioListener>("AudioListener");
}

}  // namespace engine

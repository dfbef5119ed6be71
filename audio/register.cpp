/*
 * Tells the engine's registry which sound types exist, under which names, and which of their
 * members can be reached by name. Definitions and their category go in as assets; the player, the
 * service and the sound test go in as components. Each entry pairs a string with a member pointer,
 * and the compiler does not compare the two, so a renamed member and its string have to be kept in
 * step by hand.
 */
#include "audio/register.h"

#include "audio/audio_center.h"
#include "audio/audio_data.h"
#include "audio/audio_unit.h"
#include "audio/sound_test_runner.h"
#include "engine/audio/audio_content.h"

namespace patroller {

void RegisterAudio(engine::Registry& r) {
  // The engine's own audio types go first, since fields below refer to clips and mixer groups.
  engine::RegisterAudioTypes(r);
  using MG = AudioData::MixerGroup;
  r.Enum<MG>("MixerGroup", {{"SoundFX", MG::SoundFX},
                            {"Music", MG::Music},
                            {"UI", MG::UI},
                            {"Env", MG::Env},
                            {"OverlayMusic", MG::OverlayMusic}});
  r.Asset<AudioData>("AudioData")
      .Field("clips", &AudioData::clips)
      .Field("id", &AudioData::id)
      .Field("name", &AudioData::name)
      .Field("volume", &AudioData::volume)
      .Field("volumeVariant", &AudioData::volumeVariant)
      .Field("pitch", &AudioData::pitch)
      .Field("pitchVariant", &AudioData::pitchVariant)
      .Field("mixerGroup", &AudioData::mixerGroup)
      .Field("loop", &AudioData::loop)
      .Field("randomStartPos", &AudioData::randomStartPos)
      .Field("delay", &AudioData::delay)
      .Field("fade", &AudioData::fade)
      .Field("spatialBlend", &AudioData::spatialBlend)
      .Method("OnClipsChanged", &AudioData::OnClipsChanged);
  r.Asset<AudioDataCategory>("AudioDataCategory")
      .Field("audioDataList", &AudioDataCategory::audioDataList)
      .Field("audioDataDictionary", &AudioDataCategory::audioDataDictionary)
      .Method("Load", &AudioDataCategory::Load);
  // Just the tag is listed: the levels, timers and fade state of a player are set while it runs.
  r.Component<AudioUnit>("AudioUnit").Field("id", &AudioUnit::id);
  r.Component<AudioCenter>("AudioCenter")
      .Field("audioDataCategory", &AudioCenter::audioDataCategory)
      .Field("enableRecycle", &AudioCenter::enableRecycle)
      .Field("playingArea", &AudioCenter::playingArea)
      .Field("idleArea", &AudioCenter::idleArea)
      .Field("audioMixer", &AudioCenter::audioMixer)
      .Field("soundFxMixerGroup", &AudioCenter::soundFxMixerGroup)
      .Field("uiMixerGroup", &AudioCenter::uiMixerGroup)
      .Field("bgmMixerGroup", &AudioCenter::bgmMixerGroup)
      .Field("overlayBgmMixerGroup", &AudioCenter::overlayBgmMixerGroup)
      .Field("envMixerGroup", &AudioCenter::envMixerGroup)
      .Field("audioUnitPrefab", &AudioCenter::audioUnitPrefab)
      .Field("playQueueGap", &AudioCenter::playQueueGap)
      .Field("playQueueMaxLength", &AudioCenter::playQueueMaxLength, -1000000, 100000);
  // No fields: its work is done in Start, from the service's category.
  r.Component<SoundTestRunner>("SoundTestRunner");
}

}  // namespace patroller

/*
 * Connects the game's audio sources to an SDL output device. At the end of each frame the system
 * advances the source clocks by real time, then publishes a snapshot of the audible voices to
 * core_. SDL's callback, on its own thread, has core_ render the output and never touches the
 * sources. The device must therefore be closed before core_ is destroyed, which both OnShutdown
 * and the destructor see to.
 */
#include "engine/audio/audio_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

// Starting from the current tick count keeps the first frame from advancing sources by all the
// time that passed before the system existed.
AudioSystem::AudioSystem(bool device) : lastRealTicks_(Time::realTicks) {
  if (device) OpenDevice();
}

AudioSystem::~AudioSystem() { CloseDevice(); }

AudioSystem* AudioSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::OpenDevice() {
  auto open = [this]() {
    SDL_AudioSpec want{}, have{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioSystem::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    return device_ != 0;
  };
  const bool inited = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  bool ok = inited && open();
  if (!ok) {
    // No sound card (a server, a container): the dummy driver keeps the same code path.
    log::Warn("Audio: no device ({}); using the dummy driver", SDL_GetError());
    // SDL picks its driver when the audio subsystem starts, so it has to be shut down before the
    // dummy driver can be chosen.
    if (inited) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The driver is chosen by now; resetting the hint keeps the override from affecting later
    // starts of the subsystem.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (ok && !open()) {
      // CloseDevice does nothing without a device, so a successful init has to be balanced here.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      ok = false;
    }
  }
  if (!ok) {
    log::Warn("Audio: no device at all ({}); sound is silent", SDL_GetError());
    device_ = 0;
    return;
  }
  const char* d = SDL_GetCurrentAudioDriver();
  driver_ = d ? d : "";
  log::Info("Audio: device open on the '{}' driver", driver_);
  // SDL opens devices paused; the callback starts running only after this.
  SDL_PauseAudioDevice(device_, 0);
}

void AudioSystem::CloseDevice() {
  // Makes the second call, from the destructor after OnShutdown, do nothing.
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::Callback(void* self, uint8_t* stream, int len) {
  // SDL counts bytes and Render takes stereo frames of two floats: 8192 bytes are 1024 frames.
  static_cast<AudioSystem*>(self)->core_.Render(reinterpret_cast<float*>(stream),
                                                len / static_cast<int>(2 * sizeof(float)));
}

void AudioSystem::OnShutdown() { CloseDevice(); }

void AudioSystem::Register(AudioSource* s) {
  // A source listed twice would have its clock advanced twice a frame.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::Unregister(AudioSource* s) { std::erase(sources_, s); }
void AudioSystem::Register(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}
void AudioSystem::Unregister(AudioListener* l) { std::erase(listeners_, l); }

void AudioSystem::OnEndOfFrame() {
  // Exact real time from the tick clock, so that clip ends fall on the same frame every run.
  const int64_t dt = Time::realTicks - lastRealTicks_;
  lastRealTicks_ = Time::realTicks;
  // Clocks move before Publish, so a sound that ends in this frame is already missing from the new
  // snapshot.
  for (AudioSource* s : sources_) s->Advance(dt);
  Publish();
}

void AudioSystem::Publish() {
  auto snap = std::make_shared<MixSnapshot>();
  snap->masterGain = std::clamp(AudioListener::volume, 0.f, 1.f);
  snap->limit = limit_;
  const AudioListener* l = listener();
  const Vec3 lpos = l ? l->transform().position() : Vec3(0);
  const Vec3 lright = l ? l->transform().right() : math::Right();
  for (const AudioSource* s : sources_) {
    // Delayed and paused sources give no voice. Neither does a clip still being decoded, though
    // its source's clock runs on.
    if (s->state_ != AudioSource::State::Playing || !s->clip || !s->clip->IsLoaded()) continue;
    MixVoice v;
    v.id = s->InstanceId();
    v.generation = s->generation_;
    // Sharing ownership keeps the samples alive for as long as the snapshot refers to them.
    v.data = s->clip->data();
    v.channels = s->clip->channels();
    v.frames = s->clip->samples();
    // Clip frames per output frame: a clip at half the output rate steps by 0.5 at pitch 1.
    v.step = static_cast<double>(s->clip->frequency()) * AudioSource::ClampPitch(s->pitch) / kOutputRate;
    v.startFrame = s->anchor_;
    v.loop = s->loop;
    float gain = s->mute ? 0.f : std::clamp(s->volume, 0.f, 1.f);
    if (s->outputAudioMixerGroup) gain *= s->outputAudioMixerGroup->Gain();
    const float blend = std::clamp(s->spatialBlend, 0.f, 1.f);
    v.flat = (1 - blend) * gain;
    // Without a listener these stay 1, so the flat and spatial parts add up to the full gain on
    // each side.
    float att = 1, left = 1, right = 1;
    if (l && blend > 0) {
      const Vec3 d = s->transform().position() - lpos;
      const float dist = glm::length(d);
      att = s->Attenuation(dist);
      // The sine of the angle to the listener's side: 1 is fully right, -1 fully left. A source
      // almost at the listener has no usable direction and is centred.
      const float pan = dist > 1e-4f ? std::clamp(glm::dot(d / dist, lright), -1.f, 1.f) : 0.f;
      // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and a centred sound
      // keeps both at 1.
      left = std::min(1.f, 1 - pan);
      right = std::min(1.f, 1 + pan);
    }
    v.spatialL = blend * gain * att * left;
    v.spatialR = blend * gain * att * right;
    snap->voices.push_back(std::move(v));
  }
  core_.Publish(std::move(snap));
}

void InstallAudio(Runtime& rt, bool device) {
  // An existing system is kept as it is, so the `device` of a second call has no effect.
  if (!rt.GetSystem<AudioSystem>()) rt.AddSystem(std::make_unique<AudioSystem>(device));
}

}  // namespace engine

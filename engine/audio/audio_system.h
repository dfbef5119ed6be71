#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer_core.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioSource;
class AudioListener;

// The audio facility. At the end of each frame it advances every enabled source's clock by
// the frame's unscaled time, then publishes what sounds to the mixer. With a device, SDL's
// callback mixes from that snapshot on its own thread; headless the snapshot is only kept
// (Render can still mix it), so both modes run the same clocks and stay deterministic.
class AudioSystem final : public System {
 public:
  static constexpr int kOutputRate = 48000;
  explicit AudioSystem(bool device);
  ~AudioSystem() override;
  static AudioSystem* Get();  // of the current runtime, or null

  bool HasDevice() const { return device_ != 0; }
  // The master bus limiter, on by default; off only to measure the raw sum.
  bool IsLimiting() const { return limit_; }
  void SetLimiting(bool on) { limit_ = on; }
  const std::string& driver() const { return driver_; }

  void OnEndOfFrame() override;
  void OnShutdown() override;

  // Mixes the last published snapshot: the device callback's work, callable by tests.
  void Render(float* out, int frames) { core_.Render(out, frames); }
  const std::vector<AudioSource*>& sources() const { return sources_; }
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  void Register(AudioSource* s);
  void Unregister(AudioSource* s);
  void Register(AudioListener* l);
  void Unregister(AudioListener* l);

 private:
  void OpenDevice();
  void CloseDevice();
  void Publish();
  static void Callback(void* self, uint8_t* stream, int len);

  MixerCore core_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  uint32_t device_ = 0;
  int64_t lastRealTicks_ = 0;
  bool limit_ = true;
  std::string driver_;
};

// Adds the AudioSystem: a real device when `device` (falling back to SDL's "dummy"
// driver when none opens), the silent mixer otherwise.
void InstallAudio(Runtime& rt, bool device);

}  // namespace engine

#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Sound samples: interleaved floats in [-1, 1] at `frequency` frames per second.
// Clips read from disk are cached by path for the whole run and never freed, so a raw
// pointer to one stays valid; the samples themselves load as `Decoding` says.
class AudioClip {
 public:
  // When a file's samples are decoded. Reading a clip takes only its header either way
  // (an OGG's length comes from its pages, without the Vorbis codebooks).
  enum class Decoding {
    OnDemand,  // the first LoadAudioData decodes on the calling thread (tests, tools)
    Never,  // no samples ever: headless runs keep lengths and clocks only
    Background,  // Load queues the decode on a worker; LoadAudioData never waits
  };
  static void SetDecoding(Decoding d);
  static Decoding decoding();
  // Blocks until the worker has no clip left to decode (tests, benchmarks).
  static void WaitForDecodes();

  // An in-memory clip (tests, generated sounds); loaded at once.
  AudioClip(std::string name, int channels, int frequency, std::vector<float> interleaved);

  // Reads a WAV/OGG/FLAC file's header, cached by path; null when it cannot be read.
  static AudioClip* Load(const std::string& path);
  // `<directory>/<name>.ogg` (or .wav, .flac) through Load; null when there is none.
  static AudioClip* Find(const std::string& name);
  static void SetDirectory(std::string dir);
  static const std::string& Directory();

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int samples() const { return frames_; }  // per channel
  float length() const { return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.f; }

  // Asks for the samples: decodes them now (OnDemand), or queues them (Background);
  // true when they are in memory.
  bool LoadAudioData();
  bool IsLoaded() const { return data_.load() != nullptr; }
  // Exactly samples() * channels() values. Shared with the mixer thread, which may still
  // hold it after the clip is gone.
  std::shared_ptr<const std::vector<float>> data() const { return data_.load(); }

 private:
  friend class ClipDecoder;
  AudioClip() = default;
  void Decode();  // on any thread; frames_ stays the header's length
  std::string name_, path_;
  int channels_ = 1, frequency_ = 48000, frames_ = 0;
  std::atomic<bool> queued_{false};
  std::atomic<std::shared_ptr<const std::vector<float>>> data_;
};

namespace audio_detail {
// The header of an Ogg Vorbis file read from its first and last pages; false when the
// file is not one (the caller asks libsndfile instead).
struct ClipHeader {
  int channels = 0, frequency = 0;
  long long frames = 0;
};
bool ReadOggVorbisHeader(const std::string& path, ClipHeader& out);
}  // namespace audio_detail

}  // namespace engine

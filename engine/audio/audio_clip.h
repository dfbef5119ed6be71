#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Sound samples: interleaved floats in [-1, 1] at `frequency` frames per second.
// Clips read from disk are cached by path for the whole run and never freed, so a raw
// pointer to one stays valid; the samples themselves load on demand (LoadAudioData).
class AudioClip {
 public:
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

  // Reads the samples if they are not in memory yet; true when they are.
  bool LoadAudioData();
  bool isLoaded() const { return data_ != nullptr; }
  // Shared with the mixer thread, which may still hold it after the clip is gone.
  std::shared_ptr<const std::vector<float>> data() const { return data_; }

 private:
  AudioClip() = default;
  std::string name_, path_;
  int channels_ = 1, frequency_ = 48000, frames_ = 0;
  std::shared_ptr<const std::vector<float>> data_;
};

}  // namespace engine

#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <filesystem>
#include <map>

#include "engine/core/log.h"

namespace engine {
namespace {
std::map<std::string, std::unique_ptr<AudioClip>>& Cache() {
  static std::map<std::string, std::unique_ptr<AudioClip>> c;
  return c;
}
std::string& Dir() {
  static std::string d = "content/sounds";
  return d;
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> interleaved)
    : name_(std::move(name)), channels_(std::max(1, channels)), frequency_(std::max(1, frequency)) {
  frames_ = static_cast<int>(interleaved.size() / static_cast<size_t>(channels_));
  interleaved.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_));
  data_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
}

void AudioClip::SetDirectory(std::string dir) { Dir() = std::move(dir); }
const std::string& AudioClip::Directory() { return Dir(); }

AudioClip* AudioClip::Load(const std::string& path) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return nullptr;
  sf_close(f);
  if (info.channels < 1 || info.samplerate < 1) return nullptr;
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::filesystem::path(path).stem().string();
  clip->path_ = path;
  clip->channels_ = info.channels;
  clip->frequency_ = info.samplerate;
  clip->frames_ = static_cast<int>(info.frames);
  AudioClip* raw = clip.get();
  cache.emplace(path, std::move(clip));
  return raw;
}

AudioClip* AudioClip::Find(const std::string& name) {
  for (const char* ext : {".ogg", ".wav", ".flac"}) {
    std::string p = Dir() + "/" + name + ext;
    if (auto it = Cache().find(p); it != Cache().end()) return it->second.get();
    if (std::filesystem::exists(p)) return Load(p);
  }
  return nullptr;
}

bool AudioClip::LoadAudioData() {
  if (data_) return true;
  SF_INFO info{};
  SNDFILE* f = sf_open(path_.c_str(), SFM_READ, &info);
  if (!f) {
    log::Warn("Audio: cannot read {}", path_);
    return false;
  }
  std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  frames_ = static_cast<int>(std::max<sf_count_t>(0, got));
  samples.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_));
  data_ = std::make_shared<const std::vector<float>>(std::move(samples));
  return true;
}

}  // namespace engine

/*
 * Opens sound files as clips and decodes their samples separately, as the decoding mode asks. Load
 * caches one clip per path after reading only its channels, rate and length. The samples come from
 * Decode, which LoadAudioData calls directly in OnDemand mode, while Background mode passes the
 * clip to a single worker thread. Clips built from samples in memory skip both the cache and the
 * decoder.
 */
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace {
// Owns the loaded clips; nothing here erases one, so the raw pointers handed out stay valid. There
// is no lock, so Load and Find must not run on two threads at once.
std::map<std::string, std::unique_ptr<AudioClip>>& Cache() {
  static std::map<std::string, std::unique_ptr<AudioClip>> c;
  return c;
}
std::string& Dir() {
  static std::string d = "content/sounds";
  return d;
}
std::atomic<AudioClip::Decoding> g_decoding{AudioClip::Decoding::OnDemand};

// Assembles a little-endian value whatever the machine's byte order: bytes 44 AC 00 00 give
// 0xAC44, or 44100.
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

// One worker thread, started on the first queued clip. Clips live for the whole run, so
// the queue holds plain pointers; the worker is a static made after the cache and so is
// stopped before the clips go.
class ClipDecoder {
 public:
  static ClipDecoder& Get() {
    static ClipDecoder d;
    return d;
  }
  void Queue(AudioClip* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(c);
    // Done under the lock, so two callers cannot both start the thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The queue is already empty while the last clip is being decoded, so busy_ is needed too. If
    // nothing was ever queued, this returns at once.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  ~ClipDecoder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock so the worker cannot miss it between testing its condition and going to
      // sleep. Waiting clips are dropped, but one being decoded is finished before the join
      // returns.
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      AudioClip* c = queue_.front();
      queue_.pop_front();
      busy_ = true;
      // Decoding runs unlocked so that Queue need not wait for a whole file.
      lock.unlock();
      c->Decode();
      lock.lock();
      busy_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<AudioClip*> queue_;
  std::thread thread_;
  bool stop_ = false, busy_ = false;
};

namespace audio_detail {

bool ReadOggVorbisHeader(const std::string& path, ClipHeader& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // First page: 27 header bytes, the segment table, then the identification packet.
  unsigned char head[27 + 255 + 30];
  f.read(reinterpret_cast<char*>(head), sizeof head);
  // 58 bytes is the least that holds a header, a one-entry segment table and the packet. Returning
  // false sends Load to libsndfile instead.
  if (f.gcount() < 27 + 1 + 30 || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) return false;
  const int segments = head[26];
  if (27 + segments + 30 > f.gcount()) return false;
  // The table has one byte per segment, so with one segment the packet starts at byte 28.
  const unsigned char* id = head + 27 + segments;
  if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return false;
  const uint32_t serial = U32(head + 14);
  const int channels = id[11];
  const uint32_t rate = U32(id + 12);
  if (channels < 1 || rate < 1 || rate > 1000000) return false;

  // Length: the granule position (samples per channel) of the stream's last page, which
  // lies within the final 64 KiB (a page holds at most 65,307 bytes).
  f.clear();
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - 65536);
  std::vector<unsigned char> tail(static_cast<size_t>(size - from));
  f.seekg(from);
  f.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (f.gcount() != static_cast<std::streamsize>(tail.size())) return false;
  // Searches backwards from the last spot where a 27-byte header fits: a tail of 100 bytes is
  // tested from 73 down. A tail under 27 bytes skips the loop. The serial number rules out pages
  // of other streams.
  for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
    const unsigned char* p = tail.data() + i;
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || U32(p + 14) != serial) continue;
    int64_t granule = 0;
    // Bytes 6 to 13 hold the position lowest byte first, so it is read from the top down; all bits
    // set gives -1.
    for (int b = 7; b >= 0; --b) granule = granule << 8 | p[6 + b];
    if (granule < 0) continue;  // a page on which no packet ends
    out.channels = channels;
    out.frequency = static_cast<int>(rate);
    out.frames = granule;
    return true;
  }
  return false;
}

}  // namespace audio_detail

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> interleaved)
    : name_(std::move(name)), channels_(std::max(1, channels)), frequency_(std::max(1, frequency)) {
  // Drops an incomplete last frame: 7 samples in stereo make 3 frames, and the data is cut to 6.
  // The member is used because the parameter may be below 1.
  frames_ = static_cast<int>(interleaved.size() / static_cast<size_t>(channels_));
  interleaved.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_));
  data_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
}

void AudioClip::SetDirectory(std::string dir) { Dir() = std::move(dir); }
const std::string& AudioClip::Directory() { return Dir(); }

void AudioClip::SetDecoding(Decoding d) { g_decoding = d; }
AudioClip::Decoding AudioClip::decoding() { return g_decoding; }
void AudioClip::WaitForDecodes() { ClipDecoder::Get().Wait(); }

AudioClip* AudioClip::Load(const std::string& path) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  audio_detail::ClipHeader h;
  if (!audio_detail::ReadOggVorbisHeader(path, h)) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return nullptr;
    sf_close(f);
    h = {info.channels, info.samplerate, static_cast<long long>(info.frames)};
  }
  // frames_ is an int, so longer files are refused. A failure is not cached, and the next call
  // tries the file again.
  if (h.channels < 1 || h.frequency < 1 || h.frames < 0 || h.frames > (1ll << 31) - 1) return nullptr;
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::filesystem::path(path).stem().string();
  clip->path_ = path;
  clip->channels_ = h.channels;
  clip->frequency_ = h.frequency;
  clip->frames_ = static_cast<int>(h.frames);
  AudioClip* raw = clip.get();
  cache.emplace(path, std::move(clip));
  if (g_decoding == Decoding::Background) {
    // Marked before queueing so that LoadAudioData does not queue the clip a second time.
    raw->queued_ = true;
    ClipDecoder::Get().Queue(raw);
  }
  return raw;
}

AudioClip* AudioClip::Find(const std::string& name) {
  for (const char* ext : {".ogg", ".wav", ".flac"}) {
    std::string p = Dir() + "/" + name + ext;
    if (auto it = Cache().find(p); it != Cache().end()) return it->second.get();
    // The first extension that exists decides: if that file cannot be loaded the result is null,
    // and later extensions are not tried.
    if (std::filesystem::exists(p)) return Load(p);
  }
  return nullptr;
}

bool AudioClip::LoadAudioData() {
  if (IsLoaded()) return true;
  switch (g_decoding.load()) {
    case Decoding::Never: return false;
    case Decoding::Background:
      // The exchange lets only the first request queue the clip. The flag is not cleared here, so
      // a failed background decode is not repeated. The caller gets false for now and has to ask
      // again later.
      if (!queued_.exchange(true)) ClipDecoder::Get().Queue(this);
      return false;
    case Decoding::OnDemand: Decode(); return IsLoaded();
  }
  return false;
}

void AudioClip::Decode() {
  if (IsLoaded() || path_.empty()) return;
  SF_INFO info{};
  SNDFILE* f = sf_open(path_.c_str(), SFM_READ, &info);
  if (!f) {
    log::Warn("Audio: cannot read {}", path_);
    return;
  }
  // Exactly the header's length, so that clocks and the mixer agree on where it ends.
  std::vector<float> samples(static_cast<size_t>(frames_) * static_cast<size_t>(channels_));
  if (info.channels == channels_) {
    sf_count_t got = sf_readf_float(f, samples.data(), frames_);
    if (got < frames_) log::Warn("Audio: {} ends after {} of {} frames", path_, got, frames_);
  } else {
    log::Warn("Audio: {} has {} channels, its header said {}", path_, info.channels, channels_);
  }
  sf_close(f);
  // Assigned only after the buffer has been filled.
  data_ = std::make_shared<const std::vector<float>>(std::move(samples));
}

}  // namespace engine

#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// What the mixing thread needs of one sounding source, copied from the game thread once a
// frame. Gains already hold the source's volume, its groups, distance and panning.
struct MixVoice {
  uint64_t id = 0;
  uint32_t generation = 0;  // changes when the source (re)starts or seeks
  std::shared_ptr<const std::vector<float>> data;
  int channels = 1;
  int frames = 0;
  double step = 1;  // clip frames per output frame (rate ratio × pitch)
  double startFrame = 0;  // where to begin when `generation` is new
  bool loop = false;
  float flat = 1;  // each clip channel to its own side (mono to both)
  float spatialL = 0, spatialR = 0;  // the channels' average, panned
};

struct MixSnapshot {
  std::vector<MixVoice> voices;
  float masterGain = 1;
  bool limit = true;  // the master bus limiter (off only to measure the raw sum)
};

// Stereo float mixing with linear-interpolated resampling. The game thread publishes
// snapshots; Render (the device callback, or a test) reads the newest one without ever
// waiting for the game thread: when the lock is busy it keeps the snapshot it has.
//
// The master bus ends in a soft-knee peak limiter: below kLimitThreshold the sum passes
// untouched; above it the gain comes down so that the output bends towards kLimitCeiling
// and never reaches full scale. The envelope rises at once with the peak and recovers over
// kLimitRelease seconds, so a burst of shots is held down as a whole instead of clipping.
class MixerCore {
 public:
  static constexpr float kLimitThreshold = 0.6f;
  static constexpr float kLimitCeiling = 0.95f;
  static constexpr float kLimitRelease = 0.15f;  // seconds
  static constexpr int kRate = 48000;  // output frames per second
  // The level the limiter turns an envelope of `e` into (e itself up to the threshold).
  static float LimitCurve(float e);

  void Publish(std::shared_ptr<const MixSnapshot> snapshot);
  // Writes `frames` interleaved stereo frames. One caller at a time.
  void Render(float* out, int frames);

 private:
  struct Cursor {
    uint64_t id;
    uint32_t generation;
    double pos;
    float flat, spatialL, spatialR;
    bool done;
  };
  std::mutex mutex_;
  std::shared_ptr<const MixSnapshot> pending_;
  // Render side only.
  std::shared_ptr<const MixSnapshot> current_;
  std::vector<Cursor> cursors_, next_;
  float envelope_ = 0;
};

}  // namespace engine

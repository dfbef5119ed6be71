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
  double step = 1;        // clip frames per output frame (rate ratio × pitch)
  double startFrame = 0;  // where to begin when `generation` is new
  bool loop = false;
  float flat = 1;                   // each clip channel to its own side (mono to both)
  float spatialL = 0, spatialR = 0; // the channels' average, panned
};

struct MixSnapshot {
  std::vector<MixVoice> voices;
  float masterGain = 1;
};

// Stereo float mixing with linear-interpolated resampling. The game thread publishes
// snapshots; Render (the device callback, or a test) reads the newest one without ever
// waiting for the game thread: when the lock is busy it keeps the snapshot it has.
class MixerCore {
 public:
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
};

}  // namespace engine

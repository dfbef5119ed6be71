#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/input_event.h"

namespace engine {
class Store;
}

namespace patroller::app {

// The game's version as a replay names it: the program's version, a mark on builds that
// play apart (the sanitizers') and a digest of the content it plays, so that a replay of
// other content is refused rather than drifting.
std::string GameVersion(const std::string& contentRoot);
// FNV-1a over every file's relative path and bytes, in path order, as 16 hex digits.
std::string ContentDigest(const std::string& root);

// What a run came to: its frame and game clock, the battle's tallies and the saved game
// (without the advertisement ledger, whose ids are new in every process), as 16 hex digits.
// A replay that ends elsewhere than its recording drifted: the code changed under it.
std::string OutcomeDigest(const engine::Store* store);

// One saved-game value, as the store holds it.
struct ProfileValue {
  std::string key;
  bool isInt = false;
  int intValue = 0;
  std::string text;
};
std::vector<ProfileValue> SnapshotProfile(const engine::Store& store);
// Writes the values into `store` in one batch; false when the store refused.
bool RestoreProfile(engine::Store& store, const std::vector<ProfileValue>& values);

// Everything that decides a run besides the code and the content: the seed, the clock
// the game started at, the options that change play, the saved game it started from,
// the length of every frame and every input event the input system took in.
struct Replay {
  struct Event {
    int64_t frame = 0;
    engine::InputEvent event;
  };
  struct Step {
    int64_t frame = 0;  // from this frame on, until the next step
    int64_t ticks = 0;
  };
  struct Resize {
    int64_t frame = 0;  // the window took this size while this frame took in its events
    int width = 0, height = 0;
  };
  std::string version;
  uint64_t seed = 0;
  int64_t clock = 0;  // UTC seconds at the start
  std::string source = "headless";  // who gave the input: bot, window or headless
  std::string scene, screen, ads, lang, botSkill;
  std::string show;  // the screen opened a second after start, if any
  bool dev = false, editorAds = false, showColliders = false;
  int stages = 0;  // what the bot was asked to play; 0 when no bot played
  std::vector<ProfileValue> profile;
  std::vector<Step> steps;
  std::vector<Resize> resizes;
  std::vector<Event> events;
  std::string outcome;  // OutcomeDigest at the end of the recorded run
  int64_t endFrame = 0;

  // The length in ticks of frame `frame` (1-based).
  int64_t TicksOf(int64_t frame) const;
};

// Reads a replay file. On failure `error` is "FILE:LINE: expected ..." and the result
// is false; a version other than `expectedVersion` is refused as soon as it is read.
bool ReadReplay(const std::string& path, const std::string& expectedVersion, Replay& out, std::string& error);

// Writes a replay as the run goes: the header at once, frames and events as they come,
// the end line when the run ends. A run killed midway leaves a file without its end,
// which the reader refuses.
class ReplayWriter {
 public:
  bool Open(const std::string& path, const Replay& header, std::string& error);
  void Step(int64_t frame, int64_t ticks);  // writes only when the length changes
  void Events(int64_t frame, const std::vector<engine::InputEvent>& events);
  void Resize(int64_t frame, int width, int height);
  bool Finish(int64_t endFrame, const std::string& outcome, std::string& error);

 private:
  std::ofstream out_;
  std::string path_;
  int64_t lastTicks_ = -1;
};

// Plays a replay's events back, each in the frame it was taken in.
class ReplayInput final : public engine::InputSource {
 public:
  explicit ReplayInput(std::vector<Replay::Event> events) : events_(std::move(events)) {}
  void Drain(std::vector<engine::InputEvent>& out) override;

 private:
  std::vector<Replay::Event> events_;
  size_t next_ = 0;
};

}  // namespace patroller::app

#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace patroller::app {

// How well the bot's hand follows its eye. The expert is exact and instant; the novice
// reacts late to a new target, aims off at first and settles while it holds the target,
// is slow to change weapons and often misses an incoming missile.
struct BotSkill {
  float reactionSeconds = 0;  // before the first shot at a new target
  float reactionJitter = 0;  // added, uniform in [0, this)
  float aimErrorStart = 0;  // pointer error on a new target, share of the screen's height
  float aimErrorEnd = 0;  // what it shrinks to while the target is held
  float aimSettleSeconds = 1;  // time constant of that shrinking
  float switchSeconds = 0;  // wanting another slot this long before pressing its key
  float missileIgnoreChance = 0;  // each incoming missile, decided when it comes into view

  static BotSkill Expert() { return {}; }
  static BotSkill Novice();
  // "novice" or "expert"; nothing for anything else.
  static std::optional<BotSkill> Named(std::string_view name);
  bool IsExact() const;
};

// The skill's limits applied frame by frame. Its draws come from a source of its own,
// seeded from the run's seed, so a replay repeats them and an exact hand draws nothing.
class BotHand {
 public:
  BotHand() = default;
  BotHand(BotSkill skill, uint64_t seed);

  // Called each battle frame with what the bot looks at (null: nothing to shoot).
  void Track(const void* target, float dt);
  // Pointer offset in pixels for a screen `screenHeight` pixels high.
  engine::Vec2 AimError(float screenHeight) const;
  // True once the reaction to the current target has passed.
  bool CanFire() const { return held_ >= reaction_; }
  // True when a slot change wanted for `dt` more seconds may be pressed now.
  bool CanSwitch(bool wanted, float dt);
  // Whether the missile `missile` (seen at frame `frame`) goes unnoticed; decided once while in view.
  bool IgnoresMissile(const void* missile, int64_t frame);
  const BotSkill& skill() const { return skill_; }

 private:
  double Uniform();  // [0, 1)
  BotSkill skill_;
  std::mt19937_64 rng_{0};
  const void* target_ = nullptr;
  float held_ = 0, reaction_ = 0, wantSwitch_ = 0;
  engine::Vec2 errorDir_{0};
  struct Missile {
    const void* object;
    int64_t lastFrame;
    bool ignored;
  };
  std::vector<Missile> missiles_;
};

}  // namespace patroller::app

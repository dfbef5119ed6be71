/*
 * Makes the bot's play less than perfect by delaying its shots, pushing its pointer off target,
 * holding back slot changes and overlooking some missiles. Track sets the target, the hold time
 * and the error direction, which AimError then turns into pixels. All draws share one generator,
 * so the order of calls decides which numbers each gets.
 */
#include "app/bot_skill.h"

#include <algorithm>
#include <cmath>

namespace patroller::app {

BotSkill BotSkill::Novice() {
  BotSkill s;
  s.reactionSeconds = 0.45f;
  s.reactionJitter = 0.4f;
  s.aimErrorStart = 0.06f;
  s.aimErrorEnd = 0.012f;
  s.aimSettleSeconds = 1.2f;
  s.switchSeconds = 0.8f;
  s.missileIgnoreChance = 0.5f;
  return s;
}

std::optional<BotSkill> BotSkill::Named(std::string_view name) {
  if (name == "expert") return Expert();
  if (name == "novice") return Novice();
  return std::nullopt;
}

// The settle time is left out because it has no effect once both aim errors are zero.
bool BotSkill::IsExact() const {
  return reactionSeconds <= 0 && reactionJitter <= 0 && aimErrorStart <= 0 && aimErrorEnd <= 0 && switchSeconds <= 0 &&
         missileIgnoreChance <= 0;
}

BotHand::BotHand(BotSkill skill, uint64_t seed) : skill_(skill), rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

// From the top 53 bits: the same numbers on every standard library.
double BotHand::Uniform() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

void BotHand::Track(const void* target, float dt) {
  if (skill_.IsExact()) return;
  // Losing the target counts as a change too, so the same target coming back starts a new
  // reaction.
  if (target != target_) {
    target_ = target;
    held_ = 0;
    // For the novice this gives 0.45 s up to just under 0.85 s.
    reaction_ = skill_.reactionSeconds + skill_.reactionJitter * static_cast<float>(Uniform());
    const float a = static_cast<float>(Uniform() * 2 * M_PI);
    errorDir_ = {std::cos(a), std::sin(a)};
    return;
  }
  if (!target) return;
  held_ += dt;
  // The error drifts about the target instead of sitting still at one side of it.
  const float turn = static_cast<float>((Uniform() - 0.5) * 0.6);
  // Turning by at most 0.3 radians either way keeps the length at 1, so AimError alone sets the
  // size.
  const float c = std::cos(turn), s = std::sin(turn);
  errorDir_ = {errorDir_.x * c - errorDir_.y * s, errorDir_.x * s + errorDir_.y * c};
}

engine::Vec2 BotHand::AimError(float screenHeight) const {
  if (skill_.IsExact() || !target_) return {0, 0};
  const float settle = std::max(1e-3f, skill_.aimSettleSeconds);
  // For the novice on a 1080 pixel screen: 64.8 pixels at first, about 32 after 1.2 s, then
  // towards 13.
  const float share = skill_.aimErrorEnd + (skill_.aimErrorStart - skill_.aimErrorEnd) * std::exp(-held_ / settle);
  return errorDir_ * (share * screenHeight);
}

bool BotHand::CanSwitch(bool wanted, float dt) {
  if (!wanted) {
    wantSwitch_ = 0;
    return false;
  }
  // Only an unbroken wish adds up; a frame without it, or a granted change, starts the count
  // again.
  wantSwitch_ += dt;
  if (wantSwitch_ < skill_.switchSeconds) return false;
  wantSwitch_ = 0;
  return true;
}

bool BotHand::IgnoresMissile(const void* missile, int64_t frame) {
  if (skill_.missileIgnoreChance <= 0) return false;
  // Out of view for a frame, a missile is a new one when it comes back (pools reuse objects).
  std::erase_if(missiles_, [&](const Missile& m) { return m.lastFrame < frame - 1; });
  // An entry last seen at frame 10 is still found at 11 but gone by 12.
  for (Missile& m : missiles_) {
    if (m.object != missile) continue;
    m.lastFrame = frame;
    return m.ignored;
  }
  const bool ignored = Uniform() < skill_.missileIgnoreChance;
  missiles_.push_back({missile, frame, ignored});
  return ignored;
}

}  // namespace patroller::app

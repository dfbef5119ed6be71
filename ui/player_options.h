#pragma once
// The player's own choices beyond the sound and haptic switches: the two volumes, the
// language, reduced motion (camera shake and flashes) and the text size. They live in the
// profile and survive a progress reset.
#include <string>
#include <vector>

namespace patroller {

class PlayerOptions {
 public:
  // 0..1, stored in percent so that a slider's position reads back exactly.
  static float MusicVolume();
  static void SetMusicVolume(float v);
  static float EffectsVolume();
  static void SetEffectsVolume(float v);
  // The volumes the sound service plays at now: the chosen ones, or silence when the
  // sound switch is off.
  static void ApplySound();

  // The languages the game ships, in the order the settings page lists them.
  static const std::vector<std::string>& Languages();
  // The stored language ("" when the player never chose one).
  static std::string Language();
  // Stores and applies it; unknown codes are refused.
  static bool SetLanguage(const std::string& code);

  static bool ReducedMotion();
  static void SetReducedMotion(bool on);
  static bool LargeText();
  static void SetLargeText(bool on);
  static constexpr float kLargeTextScale = 1.25f;
  // The camera shake gain and the flash strength a reduced-motion player gets.
  static constexpr float kReducedShake = 0.2f;
  static constexpr float kReducedFlash = 0.25f;

  // Forgets the progress (levels, coins, weapons, buffs, counters) in one transaction and
  // keeps the settings. Returns false when the store refused.
  static bool ResetProgress();
  // The profile keys a progress reset keeps.
  static const std::vector<std::string>& KeptKeys();
};

}  // namespace patroller

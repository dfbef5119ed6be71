/*
 * Keeps the player's settings in the profile store and wipes progress without losing them. Volumes
 * are stored as whole percentages; their setters save first, because ApplySound reads the stored
 * values back before passing them to the audio centre. A reset deletes the profile keys that are
 * not kept, then restarts the level position from what is left.
 */
#include "ui/player_options.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_center.h"
#include "engine/core/application.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"
#include "progression/profile_store.h"
#include "tween/text_utils.h"

namespace patroller {

namespace {
constexpr const char* kMusicKey = "musicVolume";
constexpr const char* kEffectsKey = "effectsVolume";
constexpr const char* kLanguageKey = "language";
constexpr const char* kReducedMotionKey = "reducedMotion";
constexpr const char* kLargeTextKey = "largeText";

// A missing key reads as full volume, and a stored number outside 0 to 100 is pulled into range.
float Percent(const char* key) { return std::clamp(ProfileStore().GetInt(key, 100), 0, 100) / 100.f; }
void SetPercent(const char* key, float v) {
  // Rounding to a whole percent loses finer steps: 0.256 is stored as 26 and reads back as 0.26.
  ProfileStore().SetInt(key, static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 100)));
}
}  // namespace

float PlayerOptions::MusicVolume() { return Percent(kMusicKey); }
void PlayerOptions::SetMusicVolume(float v) {
  SetPercent(kMusicKey, v);
  ApplySound();
}
float PlayerOptions::EffectsVolume() { return Percent(kEffectsKey); }
void PlayerOptions::SetEffectsVolume(float v) {
  SetPercent(kEffectsKey, v);
  ApplySound();
}

// With sound switched off both volumes are sent as 0 while the stored ones stay, so the next call
// with sound on brings them back. Without an audio centre nothing is sent.
void PlayerOptions::ApplySound() {
  AudioCenter* ac = AudioCenter::Instance();
  if (!ac) return;
  const bool on = PlayerManager::hasSound();
  ac->SetMusicVolume(on ? MusicVolume() : 0.f);
  ac->SetSfxVolume(on ? EffectsVolume() : 0.f);
}

const std::vector<std::string>& PlayerOptions::Languages() {
  static const std::vector<std::string> codes{"en", "ru", "de", "ar"};
  return codes;
}
std::string PlayerOptions::Language() { return ProfileStore().GetString(kLanguageKey); }
// The code must match a listed one exactly: "de-DE" returns false and changes neither the profile
// nor the running language.
bool PlayerOptions::SetLanguage(const std::string& code) {
  const auto& all = Languages();
  if (std::find(all.begin(), all.end(), code) == all.end()) return false;
  ProfileStore().SetString(kLanguageKey, code);
  engine::Application::language = code;
  return true;
}

bool PlayerOptions::ReducedMotion() { return ProfileStore().GetInt(kReducedMotionKey, 0) > 0; }
void PlayerOptions::SetReducedMotion(bool on) { ProfileStore().SetInt(kReducedMotionKey, on ? 1 : 0); }
bool PlayerOptions::LargeText() { return ProfileStore().GetInt(kLargeTextKey, 0) > 0; }
void PlayerOptions::SetLargeText(bool on) { ProfileStore().SetInt(kLargeTextKey, on ? 1 : 0); }

// A new setting saved in the profile must be added here, or ResetProgress deletes it.
const std::vector<std::string>& PlayerOptions::KeptKeys() {
  // Settings, the privacy answer, the review flag, the install date (pacing) and the ad
  // ledger: a reset must not pay a finished reward again or ask for consent twice.
  static const std::vector<std::string> keys{
      "soundSwitch",  "hapticSwitch",    "greenScreenSwitch", kMusicKey,           kEffectsKey,
      kLanguageKey,   kReducedMotionKey, kLargeTextKey,       "mediation_consent", "ReviewRated",
      "install_time", "last_login_time", "totalWatched",      "reward_pending",    "reward_outbox"};
  return keys;
}

bool PlayerOptions::ResetProgress() {
  engine::Store& st = ProfileStore();
  const auto& kept = KeptKeys();
  const bool ok = st.Batch([&] {
    for (const std::string& key : st.Keys()) {
      if (std::find(kept.begin(), kept.end(), key) != kept.end()) continue;
      // KeptKeys matches whole names, so this family is kept by prefix. Searching from position 0
      // can match only at the start: "reward_paid:7" stays, "old_reward_paid:7" goes.
      if (key.rfind("reward_paid:", 0) == 0) continue;
      st.DeleteKey(key);
    }
  });
  // The level position is cached; start it again from the (now empty) profile.
  LevelManager::Reset();
  LevelManager::Init();
  return ok;
}

}  // namespace patroller

#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/services/signal.h"

namespace engine::services {

enum class AdFormat { Interstitial, Rewarded, Banner };
// How the local network answers loads: every load fills, none does, or fills slowly.
enum class AdFill { Fill, NoFill, Slow };

struct AdReward {
  std::string label = "reward";
  int amount = 1;
  std::string impressionId;  // unique per shown advertisement, also across runs
};

struct SdkConfiguration {
  bool initialized = false;
  int consentFlowType = 0;  // 0 undetermined, 1 standard, 2 detailed
  int consentDialogState = 0;  // 0 unknown, 1 applies, 2 does not apply
};

struct ConsentError {
  int code = 0;
  std::string message;
};

// The advertising mediation service, played locally: loads take a short seeded time and
// fill as configured; a shown advertisement counts down a fixed number of frames. Its
// events arrive on the main thread between frames, never inside the call that caused
// them. The showing advertisement's state is public so that a view can draw it.
class Mediation {
 public:
  // Error codes of load and display failures.
  static constexpr int kNoFill = 204;
  static constexpr int kNotInitialized = -5;
  static constexpr int kAlreadyShowing = -23;
  static constexpr int kNotReady = -24;

  // --- The program's choices ---
  static void SetFill(AdFill fill);
  static AdFill Fill();
  static bool ParseFill(const std::string& text, AdFill& out);  // "fill", "nofill", "slow"
  static void SetSeed(uint64_t seed);
  static inline int interstitialFrames = 300;  // how long each format is on screen
  static inline int rewardedFrames = 600;
  // Closes an advertisement by itself once it may be closed. A view that offers the
  // close button turns this off and calls Close().
  static inline bool autoClose = true;

  // --- The SDK ---
  static void SetSdkKey(const std::string& key);
  static void SetUserId(const std::string& id);
  static void SetExtraParameter(const std::string& key, const std::string& value);
  static void InitializeSdk();  // OnSdkInitialized follows; no key: not initialised
  static bool IsInitialized();
  static SdkConfiguration Configuration();
  static Signal<const SdkConfiguration&>& OnSdkInitialized();

  // --- Consent (remembered in the profile) ---
  static int ConsentFlowType();
  static void ShowConsentFlow(std::function<void(const ConsentError*)> done);
  static bool IsConsentFlowShowing();
  static void AnswerConsent(bool accept);  // the dialog's two buttons
  static int HasUserConsent();  // -1 never answered, 0 rejected, 1 accepted

  // --- Formats ---
  struct FormatEvents {
    Signal<const std::string&> loaded;
    Signal<const std::string&, int> loadFailed;
    Signal<const std::string&> displayed;
    Signal<const std::string&> clicked;
    Signal<const std::string&> hidden;
    Signal<const std::string&, int> failedToDisplay;
    Signal<const std::string&, const AdReward&> receivedReward;
    Signal<const std::string&> expanded;
    Signal<const std::string&> collapsed;
  };
  static FormatEvents& Events(AdFormat format);
  static void Load(AdFormat format, const std::string& unit);
  static bool IsReady(AdFormat format, const std::string& unit);
  static void Show(AdFormat format, const std::string& unit);
  static int LoadsStarted(AdFormat format);

  static void CreateBanner(const std::string& unit, const std::string& position);
  static void SetBannerBackgroundColor(const std::string& unit, const std::string& color);
  static void ShowBanner(const std::string& unit);
  static void HideBanner(const std::string& unit);
  static void DestroyBanner(const std::string& unit);

  // --- The advertisement on screen ---
  struct Showing {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    std::string impressionId;
    int totalFrames = 0;
    int framesLeft = 0;
    bool closable = false;  // the countdown is over
    bool rewarded = false;
    bool rewardGranted = false;
    double Countdown() const { return framesLeft / 60.0; }  // seconds at 60 frames per second
  };
  static const Showing* Current();  // null when none is on screen
  // The close button. Refused while an interstitial counts down; a rewarded one closed
  // early pays nothing.
  static bool Close();
  static void Click();

  static const char* FormatName(AdFormat format);
  static void Reset();  // a fresh service (tests)
};

}  // namespace engine::services

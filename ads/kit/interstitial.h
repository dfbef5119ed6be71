#pragma once
#include "ads/kit/base_ad_type.h"

namespace patroller::QuillStudios {

// Full-screen advertisements between levels, shown only when the pacing allows.
class Interstitial : public BaseAdType<Interstitial> {
 public:
  static constexpr auto kFormat = engine::services::AdFormat::Interstitial;
  static constexpr const char* kShowRequest = "interstitial_show_request";
  static constexpr const char* kFailedToDisplay = "interstitial_failed_to_display";
  static constexpr const char* kStart = "interstitial_start";
  static constexpr const char* kEnd = "interstitial_end";
  static constexpr const char* kClick = "interstitial_click";

  static inline float MinInterstitialInterval = 0;  // since the last interstitial, game s
  static inline float RewardVideoInterstitialTimer = 0;  // since the last rewarded video, game s
  static inline float InterstitialStartTimer = 0;  // since installation, real s
  static inline int InterstitialStartLevel = 0;

  struct RemoteConfig {
    float interstitialTimer = 0, rvInterstitialTimer = 0, interstitialStartTimer = 0;
    int interstitialStartLevel = 0;
  };
  RemoteConfig remoteConfig;

  static void Load(LoadCallbackRequestPtr r = nullptr) { Instance().LoadAd(std::move(r)); }
  static void Show(ShowAdRequestPtr r = nullptr, int level = -1);
  static bool IsAdReady() { return Singleton() && Singleton()->IsAdReady_Internal(nullptr); }

  // Event senders of the catalogue.
  static void SendShowRequest(EventParamsPtr p);
  static void SendFailedToDisplay(EventParamsPtr p);
  static void SendStart(EventParamsPtr p);
  static void SendEnd(EventParamsPtr p);
  static void SendClicked(EventParamsPtr p);  // reports nothing

  std::string GetAdUnitId() override;
  void LoadAd() override;
  using BaseAdType::LoadAd;
  bool IsAdReady_Internal(const ShowAdRequest* request) override;
  void ShowAd() override;
  void OnCreated() override;
};

}  // namespace patroller::QuillStudios

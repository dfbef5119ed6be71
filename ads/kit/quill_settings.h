#pragma once
#include <string>

#include "engine/content/asset.h"
#include "engine/core/math.h"

namespace engine {
class Registry;
}

namespace patroller::QuillStudios {

// The publisher kit's settings: pacing values, the mediation identifiers and the kit's
// keys, as content (data asset "QuillStudios.QuillSettings").
class QuillSettings : public engine::Asset {
 public:
  static constexpr const char* kAssetName = "QuillStudios.QuillSettings";

  struct GeneralSettingsT {  // phone build options; not read at run time
    bool MultiDexEnabled = true;
    bool CodeShrinkingEnabled = true;
    std::string PluginVersionOverride;
  };
  struct RemoteConfigT {
    float MinimumInterstitialInterval = 0;
    float RVInterstitialTimer = 0;
    float InterstitialStartTimer = 0;
    int InterstitialStartLevel = 0;
    bool BannersDisabled = false;  // not read at run time
  };
  struct MediationT {
    bool Enabled = false;
    std::string SDKKey;
    bool AdReviewEnabled = true;
    engine::Color BannerAdBackgroundColor = engine::Color::White();
    std::string AndroidRewardedAdUnitId, IOSRewardedAdUnitId;
    std::string AndroidInterstitialAdUnitId, IOSInterstitialAdUnitId;
    std::string AndroidBannerAdUnitId, IOSBannerAdUnitId;
    std::string AndroidNetworkAppId, IOSNetworkAppId;
    std::string EifcCode;  // the publisher's ten-character extra parameter
    std::string RewardedAdUnitId() const { return Enabled ? AndroidRewardedAdUnitId : std::string(); }
    std::string InterstitialAdUnitId() const { return Enabled ? AndroidInterstitialAdUnitId : std::string(); }
    std::string BannerAdUnitId() const { return Enabled ? AndroidBannerAdUnitId : std::string(); }
  };
  struct AttributionT {
    std::string AppToken;
  };
  struct InAppReviewT {
    bool Enabled = false;  // not read by the review request
  };

  GeneralSettingsT GeneralSettings;
  RemoteConfigT RemoteConfig;
  MediationT Mediation;
  AttributionT Attribution;
  InAppReviewT InAppReview;

  // The asset, loaded on first use. Missing: a content error naming it.
  static QuillSettings& Get();
  void OnLoaded() override;
  void Check() const;  // the keys are there and well formed, else a content error
};

void RegisterQuillSettings(engine::Registry& r);

}  // namespace patroller::QuillStudios

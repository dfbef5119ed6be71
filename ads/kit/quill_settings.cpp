/*
 * Supplies the kit's settings asset and rejects one whose keys are absent or malformed.
 * Registration ties each field name used in content to a struct member, and the same checks run
 * both in OnLoaded and on every Get. Problems surface as a ContentError naming the data folder and
 * the asset or field at fault, so callers of Get face an exception, not a null.
 */
#include "ads/kit/quill_settings.h"

#include <cctype>

#include "engine/content/content_system.h"
#include "engine/content/registry.h"
#include "engine/content/value.h"

namespace patroller::QuillStudios {

namespace {
// Serves only to word the error messages. Without a current Runtime, or without a ContentSystem in
// it, the relative "data" stands in, so an error can still be built.
std::string DataFolder() {
  if (engine::Runtime::Current())
    if (auto* c = engine::Runtime::Current()->GetSystem<engine::content::ContentSystem>()) return c->root() + "/data";
  return "data";
}
}  // namespace

QuillSettings& QuillSettings::Get() {
  // Looked up each time: the asset belongs to the running content, which tests replace.
  auto* s = engine::Resources::LoadAsset<QuillSettings>(kAssetName);
  if (!s)
    throw engine::content::ContentError(DataFolder(), kAssetName,
                                        std::string("a QuillSettings data asset named \"") + kAssetName + "\"");
  // The fields are public and can be changed in memory after OnLoaded has run, so they are checked
  // again before a caller gets them.
  s->Check();
  return *s;
}

void QuillSettings::OnLoaded() { Check(); }

// Throws at the first bad field, in the order EifcCode, AppToken, SDKKey, so an asset with several
// mistakes shows them one at a time.
void QuillSettings::Check() const {
  const std::string where = DataFolder() + " (asset \"" + kAssetName + "\")";
  const std::string& e = Mediation.EifcCode;
  // Required even when Mediation.Enabled is false. An empty code fails on its length; "ab12-d34ef"
  // has ten characters but fails on the hyphen.
  bool ok = e.size() == 10;
  // The cast matters: char may be signed, and isalnum is undefined for negative values other than
  // EOF.
  for (char c : e) ok = ok && std::isalnum(static_cast<unsigned char>(c));
  if (!ok) throw engine::content::ContentError(where, "$.Mediation.EifcCode", "a code of 10 letters and digits");
  if (Attribution.AppToken.empty())
    throw engine::content::ContentError(where, "$.Attribution.AppToken", "the attribution application token");
  // A disabled mediation may leave the key empty. The ad unit ids are not checked here; the ad
  // classes log an error when theirs is empty.
  if (Mediation.Enabled && Mediation.SDKKey.empty())
    throw engine::content::ContentError(where, "$.Mediation.SDKKey", "the mediation key when Enabled is true");
}

// These strings are the names content uses for the fields, and the paths in Check's messages, such
// as "$.Mediation.EifcCode", repeat them. Rename a field in both places.
void RegisterQuillSettings(engine::Registry& r) {
  using S = QuillSettings;
  r.Struct<S::GeneralSettingsT>("QuillGeneralSettings")
      .Field("MultiDexEnabled", &S::GeneralSettingsT::MultiDexEnabled)
      .Field("CodeShrinkingEnabled", &S::GeneralSettingsT::CodeShrinkingEnabled)
      .Field("PluginVersionOverride", &S::GeneralSettingsT::PluginVersionOverride);
  r.Struct<S::RemoteConfigT>("QuillRemoteConfig")
      .Field("MinimumInterstitialInterval", &S::RemoteConfigT::MinimumInterstitialInterval)
      .Field("RVInterstitialTimer", &S::RemoteConfigT::RVInterstitialTimer)
      .Field("InterstitialStartTimer", &S::RemoteConfigT::InterstitialStartTimer)
      .Field("InterstitialStartLevel", &S::RemoteConfigT::InterstitialStartLevel)
      .Field("BannersDisabled", &S::RemoteConfigT::BannersDisabled);
  r.Struct<S::MediationT>("QuillMediationSettings")
      .Field("Enabled", &S::MediationT::Enabled)
      .Field("SDKKey", &S::MediationT::SDKKey)
      .Field("AdReviewEnabled", &S::MediationT::AdReviewEnabled)
      .Field("BannerAdBackgroundColor", &S::MediationT::BannerAdBackgroundColor)
      .Field("AndroidRewardedAdUnitId", &S::MediationT::AndroidRewardedAdUnitId)
      .Field("IOSRewardedAdUnitId", &S::MediationT::IOSRewardedAdUnitId)
      .Field("AndroidInterstitialAdUnitId", &S::MediationT::AndroidInterstitialAdUnitId)
      .Field("IOSInterstitialAdUnitId", &S::MediationT::IOSInterstitialAdUnitId)
      .Field("AndroidBannerAdUnitId", &S::MediationT::AndroidBannerAdUnitId)
      .Field("IOSBannerAdUnitId", &S::MediationT::IOSBannerAdUnitId)
      .Field("AndroidNetworkAppId", &S::MediationT::AndroidNetworkAppId)
      .Field("IOSNetworkAppId", &S::MediationT::IOSNetworkAppId)
      .Field("EifcCode", &S::MediationT::EifcCode);
  r.Struct<S::AttributionT>("QuillAttributionSettings").Field("AppToken", &S::AttributionT::AppToken);
  r.Struct<S::InAppReviewT>("QuillInAppReviewSettings").Field("Enabled", &S::InAppReviewT::Enabled);
  // This is the name of the type; Get loads the instance by the longer kAssetName.
  r.Asset<S>("QuillSettings")
      .Field("GeneralSettings", &S::GeneralSettings)
      .Field("RemoteConfig", &S::RemoteConfig)
      .Field("Mediation", &S::Mediation)
      .Field("Attribution", &S::Attribution)
      .Field("InAppReview", &S::InAppReview);
}

}  // namespace patroller::QuillStudios

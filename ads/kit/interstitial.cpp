/*
 * Decides whether an interstitial may appear now and passes loads and shows on to mediation. A
 * show request goes through ShowAdInternal of the base class, which asks IsAdReady_Internal and
 * then either calls ShowAd or reports the failure and reloads. The limits it checks are static and
 * are filled from the settings when the instance is created.
 */
#include "ads/kit/interstitial.h"

#include "ads/kit/retention.h"
#include "ads/kit/rewarded_ad.h"

namespace patroller::QuillStudios {

using engine::services::Mediation;

// A missing level and a non-numeric one both give 0, so the text "5" counts as 0; fractions are
// cut, 2.9 to 2. LevelSet is what tells a missing level from a real 0.
int ShowAdRequest::GetLevel() const {
  auto it = eventParams_->find("level");
  if (it == eventParams_->end()) return 0;
  return std::visit(
      [](const auto& x) -> int {
        using V = std::decay_t<decltype(x)>;
        if constexpr (std::is_arithmetic_v<V>) return static_cast<int>(x);
        else return 0;
      },
      it->second);
}

std::string ShowAdRequest::GetPlacement() const {
  auto it = eventParams_->find("placement");
  return it == eventParams_->end() ? std::string() : ToText(it->second);
}

void Interstitial::Show(ShowAdRequestPtr r, int level) {
  // A negative level means none was given and leaves the request as it is, while 0 is stored as a
  // real level.
  if (r && level >= 0) r->SetLevel(level);
  ShowAdInternal(std::move(r));
}

void Interstitial::SendShowRequest(EventParamsPtr p) { Analytics::LogEvent(kShowRequest, std::move(p)); }
void Interstitial::SendFailedToDisplay(EventParamsPtr p) { Analytics::LogEvent(kFailedToDisplay, std::move(p)); }
void Interstitial::SendStart(EventParamsPtr p) { Analytics::LogEvent(kStart, std::move(p)); }
void Interstitial::SendEnd(EventParamsPtr p) { Analytics::LogEvent(kEnd, std::move(p)); }
void Interstitial::SendClicked(EventParamsPtr) {}

std::string Interstitial::GetAdUnitId() { return QuillSettings::Get().Mediation.InterstitialAdUnitId(); }

void Interstitial::LoadAd() {
  if (_AdUnitId.empty()) {
    engine::log::Error("Quill Kit: the interstitial unit id is missing; set it in the Quill Kit settings panel");
    return;
  }
  Mediation::Load(kFormat, _AdUnitId);
}

bool Interstitial::IsAdReady_Internal(const ShowAdRequest* request) {
  if (!Mediation::IsReady(kFormat, _AdUnitId)) return false;
  const double now = engine::Time::time;
  // The difference is taken in double, and kNeverShown makes it huge, so the first show passes.
  // The comparison is strict: with a limit of 45, exactly 45 seconds is enough.
  if (now - static_cast<double>(TimeLastShown) < MinInterstitialInterval) return false;
  if (now - static_cast<double>(RewardedAd::TimeLastShown) < RewardVideoInterstitialTimer) return false;
  // Measured on Retention's clock, so slowed or stopped game time does not delay it, unlike the
  // two tests above.
  auto sinceInstall = Retention::Now() - Retention::Instance().GetInstallTime();
  if (static_cast<double>(sinceInstall.count()) < InterstitialStartTimer) return false;
  // Requests without a level skip this test, as does IsAdReady(), which passes no request.
  if (request && request->LevelSet() && request->GetLevel() < InterstitialStartLevel) return false;
  return true;
}

void Interstitial::ShowAd() {
  if (_AdUnitId.empty()) {
    engine::log::Error("Quill Kit: the interstitial unit id is missing; set it in the Quill Kit settings panel");
    return;
  }
  Mediation::Show(kFormat, _AdUnitId);
}

void Interstitial::OnCreated() {
  // The limits are copied once per instance; a later change in the settings has no effect until
  // the instance is built anew.
  const auto& rc = QuillSettings::Get().RemoteConfig;
  remoteConfig = {rc.MinimumInterstitialInterval, rc.RVInterstitialTimer, rc.InterstitialStartTimer,
                  rc.InterstitialStartLevel};
  MinInterstitialInterval = remoteConfig.interstitialTimer;
  RewardVideoInterstitialTimer = remoteConfig.rvInterstitialTimer;
  InterstitialStartTimer = remoteConfig.interstitialStartTimer;
  InterstitialStartLevel = remoteConfig.interstitialStartLevel;
}

}  // namespace patroller::QuillStudios

/*
 * Connects rewarded videos and the banner to the mediation service. A rewarded show goes out
 * through the base class; the reward event comes back to a handler that pays through the ledger
 * and only then reports analytics. The number of rewards lives in the store, while the banner's
 * state is kept in static flags. Loading, showing or creating an ad with an empty unit id logs an
 * error and does nothing more.
 */
#include "ads/kit/rewarded_ad.h"

#include "ads/kit/reward_ledger.h"
#include "engine/services/attribution.h"
#include "engine/store/store.h"

namespace patroller::QuillStudios {

using engine::services::Mediation;

void RewardedAd::Show(ShowAdRequestPtr r, int level) {
  // The default level of -1 leaves the request as it is; 0 is a real level and is set.
  if (r && level >= 0) r->SetLevel(level);
  ShowAdInternal(std::move(r));
}

int RewardedAd::GetTotalWatched() {
  engine::Store* st = engine::Store::Current();
  return st ? st->GetInt(kTotalWatchedKey, 0) : 0;
}

void RewardedAd::SendShowRequest(EventParamsPtr p) { Analytics::LogEvent(kShowRequest, std::move(p)); }
void RewardedAd::SendFailedToDisplay(EventParamsPtr p) { Analytics::LogEvent(kFailedToDisplay, std::move(p)); }
void RewardedAd::SendStart(EventParamsPtr p) { Analytics::LogEvent(kStart, std::move(p)); }
void RewardedAd::SendEnd(EventParamsPtr p) { Analytics::LogEvent(kEnd, std::move(p)); }
void RewardedAd::SendClicked(EventParamsPtr p) { Analytics::LogEvent(kClick, std::move(p)); }

void RewardedAd::CountReward() {
  int n = GetTotalWatched();
  if (engine::Store* st = engine::Store::Current()) st->SetInt(kTotalWatchedKey, n + 1);
  // n is the count before this reward, so 4 marks the fifth and 14 the fifteenth. Without a store
  // n stays 0 and neither token is sent.
  if (n == 4) RewardLedger::SendToken(kFifthRewardToken);
  if (n == 14) RewardLedger::SendToken(kFifteenthRewardToken);
}

// The reward handler below does not come through here: it counts inside the grant and logs the
// event itself, so calling this from there would count the reward twice.
void RewardedAd::SendRewardReceived(EventParamsPtr p) {
  CountReward();
  Analytics::LogEvent(kRewardReceived, std::move(p));
}

// Empty while mediation is disabled, even if an id is configured. Invalid settings make this
// throw.
std::string RewardedAd::GetAdUnitId() { return QuillSettings::Get().Mediation.RewardedAdUnitId(); }

void RewardedAd::LoadAd() {
  if (_AdUnitId.empty()) {
    engine::log::Error("Quill Kit: the rewarded unit id is missing; set it in the Quill Kit settings panel");
    return;
  }
  Mediation::Load(kFormat, _AdUnitId);
}

bool RewardedAd::IsAdReady_Internal(const ShowAdRequest*) { return Mediation::IsReady(kFormat, _AdUnitId); }

void RewardedAd::ShowAd() {
  if (_AdUnitId.empty()) {
    engine::log::Error("Quill Kit: the rewarded unit id is missing; set it in the Quill Kit settings panel");
    return;
  }
  Mediation::Show(kFormat, _AdUnitId);
}

void RewardedAd::InitCallbacks() {
  // The base class subscribes its own events first; only the reward event is added here.
  BaseAdType::InitCallbacks();
  Subscribe(Mediation::Events(kFormat).receivedReward,
            [this](const std::string& id, const AdReward& r) { OnRewardedAdReceivedRewardEvent(id, r); });
}

void RewardedAd::OnRewardedAdReceivedRewardEvent(const std::string& id, const AdReward& reward) {
  ShowAdRequestPtr req = _ShowRequest;  // a handler may start another show
  // With no handler there is nothing to grant, so the reward is neither counted nor noted as
  // pending.
  if (!req || !req->OnReceivedReward) {
    engine::log::Warn("Rewarded ad failed: No reward specified for OnReceivedReward: {}", id);
    return;
  }
  const std::string placement = req->GetPlacement();
  // The game's reward, the count and its tokens land together, once per advertisement.
  bool paid = RewardLedger::Pay(reward.impressionId, placement, [&] {
    req->OnReceivedReward(id, reward);
    CountReward();
  });
  // A repeated event for the same impression, or a failed grant, returns false and is not
  // reported.
  if (paid && req->sendAnalyticsEvents) {
    engine::services::PublisherAnalytics::RewardCollected(ToParams(req->EventParams().get()));
    EventParamsPtr p = Analytics::CustomEventPayload();
    // The standard payload is emptied so that the event carries just placement and level, each
    // only if the request has it.
    p->clear();
    for (const char* k : {"placement", "level"})
      if (auto it = req->EventParams()->find(k); it != req->EventParams()->end()) (*p)[k] = it->second;
    Analytics::LogEvent(kRewardReceived, p);
  }
  // Set even when the ledger refused to pay, since the advertisement was still shown.
  TimeLastShown = static_cast<float>(engine::Time::time);
}

// ---- Banner ------------------------------------------------------------------------------

void Banner::Create(const std::string& position, LoadCallbackRequestPtr r) {
  Banner& b = Instance();
  // Stored before the checks below, so the request is kept even when no banner gets created.
  if (r) b._LoadRequest = std::move(r);
  if (BannersDisabled) return;
  engine::log::Info("Create Banner");
  if (b._AdUnitId.empty()) {
    engine::log::Error("Quill Kit: the banner unit id is missing; set it in the Quill Kit settings panel");
    return;
  }
  Mediation::CreateBanner(b._AdUnitId, position);
  const engine::Color& c = QuillSettings::Get().Mediation.BannerAdBackgroundColor;
  char hex[16];
  // Adding 0.5 rounds to the nearest step: a channel of 0.5 gives 128, written 80, and opaque
  // white gives "#ffffffff". Channels are expected within 0 to 1, which keeps each at two digits.
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", static_cast<int>(c.r * 255 + 0.5f),
                static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f),
                static_cast<int>(c.a * 255 + 0.5f));
  Mediation::SetBannerBackgroundColor(b._AdUnitId, hex);
}

// Acts only on an existing instance and never creates one. IsShowing records that Show was called,
// not that the service has displayed anything.
void Banner::Show() {
  if (Banner* b = Singleton()) {
    Mediation::ShowBanner(b->_AdUnitId);
    IsShowing = true;
  }
}
void Banner::Hide() {
  if (Banner* b = Singleton()) {
    Mediation::HideBanner(b->_AdUnitId);
    IsShowing = false;
  }
}
void Banner::DestroyBanner() {
  if (Banner* b = Singleton()) {
    Mediation::DestroyBanner(b->_AdUnitId);
    // Only the flags are reset; the instance stays, so Create can make a banner again.
    IsShowing = Created = false;
  }
}

std::string Banner::GetAdUnitId() { return QuillSettings::Get().Mediation.BannerAdUnitId(); }

// Unlike RewardedAd, this does not call the base version, so the banner gets just the
// subscriptions listed here.
void Banner::InitCallbacks() {
  auto& ev = Mediation::Events(kFormat);
  Subscribe(ev.loaded, [this](const std::string& id) {
    // Readiness comes from this event, not from Create: IsAdReady_Internal stays false until the
    // banner has loaded.
    Created = true;
    OnLoadedEvent(id);
  });
  Subscribe(ev.loadFailed, [this](const std::string& id, int c) { OnLoadFailedEvent(id, c); });
  Subscribe(ev.clicked, [this](const std::string& id) { OnClickedEvent(id); });
  Subscribe(ev.expanded, [](const std::string&) {});
  Subscribe(ev.collapsed, [](const std::string&) {});
}

}  // namespace patroller::QuillStudios

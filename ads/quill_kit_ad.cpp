/*
 * Connects the game's ad calls to the publisher kit and brings the outside services up.
 * OnGameStart settles pending rewards, then starts mediation; the rest of the start-up waits in a
 * callback for the SDK's signal, after which the ad formats are loaded. Each service object
 * listens to kit analytics events from construction to destruction and forwards them to the social
 * and attribution services. Show and load calls wrap the caller's callbacks in shared request
 * objects, since results arrive later.
 */
#include "ads/quill_kit_ad.h"

#include <fmt/format.h>

#include <fstream>
#include <functional>

#include "ads/kit/in_app_review.h"
#include "ads/kit/interstitial.h"
#include "ads/kit/quill_settings.h"
#include "ads/kit/retention.h"
#include "ads/kit/reward_ledger.h"
#include "ads/kit/rewarded_ad.h"
#include "ads/local_ad_manager.h"
#include "battle/stage_data.h"
#include "engine/core/log.h"
#include "engine/services/attribution.h"
#include "engine/services/mediation.h"
#include "engine/services/scheduler.h"
#include "engine/services/store_review.h"
#include "engine/store/store.h"
#include "progression/level_manager.h"

namespace patroller {

using namespace QuillStudios;
using engine::services::Attribution;
using engine::services::Mediation;
using engine::services::MobileRuntime;
using engine::services::PublisherAnalytics;
using engine::services::Scheduler;
using engine::services::SocialLog;

namespace {
constexpr const char* kReviewRatedKey = "ReviewRated";
// Process-wide rather than a member, because OnGameStart is static and needs no service object.
bool g_gameStartRan = false;

// A stable id of this machine that does not reveal the machine's own id.
std::string DeviceId() {
  std::string raw;
  std::ifstream in("/etc/machine-id");
  std::getline(in, raw);
  // A missing file and an empty first line both end here, so the id is never built from nothing.
  if (raw.empty()) raw = "unknown-device";
  // The prefix makes the hash differ from one of the bare id. Zero padding keeps the width at 16
  // hex digits: a hash of 255 gives 00000000000000ff.
  return fmt::format("{:016x}", std::hash<std::string>{}("patroller:" + raw));
}

// The kit's remote experiment record; its loader leaves the default in place.
struct ExperimentRecord {
  std::string ab_experiment_group = "none";
};

void StartSetAdvertiserTrackingEnabled(int triesLeft) {
  if (triesLeft <= 0 || SocialLog::IsInitialized()) return;
  Scheduler::After(1.0, [triesLeft] { StartSetAdvertiserTrackingEnabled(triesLeft - 1); });
}

void StartFormats() {
  const QuillSettings& s = QuillSettings::Get();
  if (!s.Mediation.Enabled || !Mediation::IsInitialized()) return;
  // An empty unit id leaves that format off without affecting the others.
  if (!s.Mediation.InterstitialAdUnitId().empty()) Interstitial::Load();
  if (!s.Mediation.RewardedAdUnitId().empty()) RewardedAd::Load();
  // Created guards against a second banner if this runs again.
  if (!Banner::Created && !s.Mediation.BannerAdUnitId().empty()) Banner::Create("bottom_center");
}

void MediationOwnHandler() {
  if (!Mediation::IsInitialized()) {
    engine::log::Error("Quill Kit: the mediation SDK failed to initialise");
    return;
  }
  StartFormats();
  ExperimentRecord ab;
  if (ab.ab_experiment_group != "none") Analytics::LogEvent("ab_test", "ab_experiment_group", ab.ab_experiment_group);
  engine::log::Info("Quill Kit: consent dialog state {}", Mediation::Configuration().consentDialogState);
}

void MediationInitialize(std::function<void()> onInitFinish) {
  // The handler needs its own token to unsubscribe, but Add returns it only after the lambda is
  // built. The shared slot is captured first and filled afterwards.
  auto token = std::make_shared<engine::services::Signal<const engine::services::SdkConfiguration&>::Token>();
  *token = Mediation::OnSdkInitialized().Add([onInitFinish, token](const engine::services::SdkConfiguration&) {
    // One signal is enough: without the removal, a later one would run the whole start-up again.
    Mediation::OnSdkInitialized().Remove(*token);
    // Runs before MediationOwnHandler checks the SDK, so the caller's start-up does not depend on
    // that check passing.
    if (onInitFinish) onInitFinish();
    MediationOwnHandler();
  });
  const QuillSettings& s = QuillSettings::Get();
  Mediation::SetSdkKey(s.Mediation.SDKKey);
  Mediation::SetUserId(DeviceId());
  Mediation::SetExtraParameter("eifc", s.Mediation.EifcCode);
  // Comes last, so that the key, user id and parameter are set and the handler is subscribed even
  // if the signal is raised during this call.
  Mediation::InitializeSdk();
}
}  // namespace

QuillKitAd::QuillKitAd() {
  // Both listeners are static functions, so they hold no pointer to this object; the tokens are
  // kept for the destructor to remove them. Without that, a replaced service would leave its
  // listeners behind and events would be forwarded twice.
  socialToken_ = Analytics::AddOnLogEvent(&QuillKitAd::LogSocialEvent);
  uaToken_ = Analytics::AddOnLogEventUA(&QuillKitAd::LogUAEventAttribution);
}

QuillKitAd::~QuillKitAd() {
  Analytics::RemoveOnLogEvent(socialToken_);
  Analytics::RemoveOnLogEventUA(uaToken_);
}

void QuillKitAd::LogSocialEvent(const QuillGameEvent& e) {
  // Events logged before the social service is up are dropped, not queued.
  if (!SocialLog::IsInitialized()) return;
  engine::services::Params p = ToParams(e.eventParams.get());
  SocialLog::LogAppEvent(e.eventName, &p);
}

// Only the event name is passed on; the parameters stay behind.
void QuillKitAd::LogUAEventAttribution(const QuillGameEvent& e) { Attribution::TrackEvent(e.eventName); }

std::string QuillKitAd::ReturnCurrentLevel() {
  StageData* st = LevelManager::currentStage();
  // Stored indices count from zero: level 0, stage 2 gives "1-3". No stage, or one without a name,
  // counts as endless.
  if (st && !st->name.empty())
    return fmt::format("{}-{}", LevelManager::currentLevelIndex() + 1, LevelManager::currentStageIndex() + 1);
  return "Endless " + std::to_string(LevelManager::endlessIndex);
}

void QuillKitAd::Initialize() {
  if (!MobileRuntime::IsInitialized()) MobileRuntime::Initialize();
}

void QuillKitAd::ShowInterstitial() {
  engine::log::Info("ShowInterstitial");
  Interstitial::Show(nullptr, -1);
}

void QuillKitAd::ShowRewardedVideo(const std::string& Placement, std::function<void()> action) {
  engine::log::Info("ShowRewardedVideo: {}", Placement);
  auto r = std::make_shared<ShowAdRequest>();
  r->sendAnalyticsEvents = true;
  r->SetPlacement(Placement);
  // The level is sent as the zero-based index, while the text parameter below counts from one.
  r->SetLevel(LevelManager::currentLevelIndex());
  r->SetEventParam("LeveL-Stage", ReturnCurrentLevel());
  // The action is captured by value, as the reward comes after this call has returned. It may be
  // empty.
  r->OnReceivedReward = [action](const std::string&, const AdReward&) {
    if (action) action();
  };
  RewardedAd::Show(r, -1);
}

void QuillKitAd::LoadRewardedVideo(std::function<void()> LoadSuccesce, std::function<void()> LoadFailed) {
  engine::log::Info("LoadRewardVideo");
  auto r = std::make_shared<LoadCallbackRequest>();
  r->OnLoaded = [LoadSuccesce](const std::string&) {
    if (LoadSuccesce) LoadSuccesce();
  };
  r->OnLoadFailed = [LoadFailed](const std::string&, int) {
    if (LoadFailed) LoadFailed();
  };
  RewardedAd::Load(r);
}

bool QuillKitAd::IsRewardVideoReady() { return RewardedAd::IsAdReady(); }

void QuillKitAd::LevelCompleteAnalysis() {
  engine::log::Info("LevelCompleteAnalysis");
  PublisherAnalytics::MissionCompleted(ReturnCurrentLevel());
}
void QuillKitAd::LevelFailedAnalysis() {
  engine::log::Info("LevelFailedAnalysis");
  PublisherAnalytics::MissionFailed(ReturnCurrentLevel());
}
void QuillKitAd::LevelRestartAnalysis() {
  engine::log::Info("LevelRestartAnalysis");
  // A restart is reported by the same call as a first start.
  PublisherAnalytics::MissionStarted(ReturnCurrentLevel());
}
void QuillKitAd::LevelStartedAnalysis() {
  engine::log::Info("LevelStartedAnalysis");
  PublisherAnalytics::MissionStarted(ReturnCurrentLevel());
}

void QuillKitAd::ShowPrivacyDialog() {
  Mediation::ShowConsentFlow([](const engine::services::ConsentError* e) {
    if (!e) engine::log::Info("Quill Kit: the consent flow is showing");
    else engine::log::Info("{} ERROR CODE: {}", e->message, e->code);
  });
}

bool QuillKitAd::IsPrivacyReady() { return Mediation::ConsentFlowType() == 2; }

void QuillKitAd::ReviewRate(engine::Component*) {
  engine::Store* st = engine::Store::Current();
  // Without a store the ask could not be remembered, so none is made.
  if (!st || st->GetInt(kReviewRatedKey, 0) != 0) return;
  // The flag is committed on its own before asking: an ask that is not remembered could
  // come again at every start. Inside a caller's transaction it could still be undone, so
  // the ask waits until that has ended.
  if (st->IsInBatch()) {
    // Goes through the manager instead of capturing this, since the service may have been replaced
    // by then. The call repeats the checks from the top, so it waits again if a transaction is
    // still open.
    Scheduler::After(0, [] { LocalAdManager::Instance().ReviewRate(nullptr); });
    return;
  }
  // If the flag cannot be written, the player is not asked.
  if (!st->SetInt(kReviewRatedKey, 1)) return;
  InAppReview::Request();
}

void QuillKitAd::OnGameStart() {
  if (g_gameStartRan) return;
  // Set before the work begins, so a second call returns at once even while the SDK is still
  // starting.
  g_gameStartRan = true;
  engine::log::Info("Initialize Analysis and Advertisement");
  RewardLedger::Recover();  // a reward cut short by a crash is settled before anything else
  Interstitial::MinInterstitialInterval = QuillSettings::Get().RemoteConfig.MinimumInterstitialInterval;
  MediationInitialize([] {
    PublisherAnalytics::GameStart();
    Attribution::Start(QuillSettings::Get().Attribution.AppToken, Attribution::Environment::Production, true);
    if (SocialLog::IsInitialized()) SocialLog::ActivateApp();
    else SocialLog::Init([] { SocialLog::ActivateApp(); });
    StartSetAdvertiserTrackingEnabled(600);
    // Instance builds the service here if nothing has asked for it yet.
    LocalAdManager::Instance().LoadRewardedVideo([] {}, [] {});
    RewardedAd::Load();
    Interstitial::Load();
  });
}

// True once OnGameStart has been entered, which can be well before the services are ready.
bool QuillKitAd::GameStartRan() { return g_gameStartRan; }

void QuillKitAd::ResetAll() {
  g_gameStartRan = false;
  Interstitial::Destroy();
  RewardedAd::Destroy();
  Banner::Destroy();
  Interstitial::TimeLastShown = RewardedAd::TimeLastShown = Banner::TimeLastShown = Interstitial::kNeverShown;
  Interstitial::MinInterstitialInterval = Interstitial::RewardVideoInterstitialTimer = 0;
  Interstitial::InterstitialStartTimer = 0;
  Interstitial::InterstitialStartLevel = 0;
  Banner::Created = Banner::IsShowing = Banner::BannersDisabled = false;
  Retention::Reset();
  RewardLedger::Reset();
  InAppReview::_instance = nullptr;
  InAppReview::_reviewManager = nullptr;
  InAppReview::_playReviewInfo = nullptr;
  InAppReview::errorMessage.clear();
  // Must precede Analytics::Reset: the destructor removes its listeners by tokens that the
  // analytics handed out before the reset.
  LocalAdManager::SetInstance(nullptr);
  Analytics::Reset();
  Mediation::Reset();
  engine::services::StoreReview::Reset();
  Attribution::Reset();
  SocialLog::Reset();
  MobileRuntime::Reset();
  Scheduler::Reset();
}

}  // namespace patroller

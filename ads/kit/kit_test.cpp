// The publisher kit over the local outside services: reports, placements, pacing,
// retention, review and the reward ledger, on the real content and level flow.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/kit/analytics.h"
#include "ads/kit/in_app_review.h"
#include "ads/kit/interstitial.h"
#include "ads/kit/quill_settings.h"
#include "ads/kit/retention.h"
#include "ads/kit/reward_ledger.h"
#include "ads/kit/rewarded_ad.h"
#include "ads/local_ad_manager.h"
#include "ads/quill_kit_ad.h"
#include "app/register.h"
#include "testing/game_world.h"
#include "engine/content/content_system.h"
#include "engine/content/value.h"
#include "engine/core/time.h"
#include "engine/services/event_log.h"
#include "engine/services/mediation.h"
#include "engine/services/store_review.h"
#include "engine/store/store.h"
#include "progression/level_manager.h"
#include "progression/player_manager.h"

using namespace patroller;
using namespace patroller::QuillStudios;
using engine::services::EventLog;
using engine::services::Mediation;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Parses each logged line as JSON, so a malformed report throws and fails the test instead of
// being passed over.
std::vector<json> Reports(const std::string& service, const std::string& event = {}) {
  std::vector<json> out;
  for (const std::string& l : EventLog::LinesOf(service, event)) out.push_back(json::parse(l));
  return out;
}
// Keeps the order of the log and any repeats, so a test can compare the whole list and notice a
// token sent twice.
std::vector<std::string> Tracked() {
  std::vector<std::string> out;
  for (const json& j : Reports("attribution", "track")) out.push_back(j["token"]);
  return out;
}

// Fixture for tests on the running game. The world is a member and so exists before the
// constructor body resets the kit and starts the levels. The UTC clock is a plain field that tests
// may set or move by themselves, apart from the game clock.
struct Kit : ::testing::Test {
  patroller::testing::GameWorld game{std::string(PATROLLER_SOURCE_DIR) + "/content"};
  Retention::TimePoint utc = std::chrono::sys_days{2026y / 12 / 1} + 10h;

  Kit() {
    // The kit keeps its state in statics, which would otherwise carry over from the test before.
    QuillKitAd::ResetAll();
    LocalAdManager::useEditorAd = false;
    EventLog::KeepInMemory(true);
    EventLog::Clear();
    // The clock reads the fixture's field through this, which is why the destructor has to take
    // the function away again.
    Retention::utcNow = [this] { return utc; };
    LevelManager::Init();
  }
  ~Kit() override {
    QuillKitAd::ResetAll();
    LocalAdManager::useEditorAd = true;
    Retention::utcNow = nullptr;
    EventLog::KeepInMemory(false);
    // A test that slowed the game clock must not slow the next one.
    engine::Time::timeScale = 1;
  }
  // Real seconds of frames; the UTC clock moves along.
  void Seconds(double s) {
    // Rounds to the nearest frame at 60 per second: 0.1 gives 6 frames and 2.5 gives 150.
    int frames = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      game.Step(1);
      // UTC moves by whole seconds within one call and the rest is dropped: Seconds(1.5) runs 90
      // frames but adds 1 second, and Seconds(0.5) adds none.
      if (i % 60 == 59) utc += 1s;
    }
  }
  // The start-up routine and the first loads.
  void Start() {
    QuillKitAd::OnGameStart();
    Seconds(3);
    // A fatal assertion in a helper returns from the helper alone; the calling test still goes on.
    ASSERT_TRUE(Mediation::IsInitialized());
  }
  // A new process on the same profile.
  void Restart() {
    // The store belongs to the game world and stays, so saved counts and times survive as they
    // would on a device. The event log is emptied, so later checks see just what the new start
    // reports.
    QuillKitAd::ResetAll();
    EventLog::Clear();
    Retention::utcNow = [this] { return utc; };
  }
  BaseAd& Ad() { return LocalAdManager::Instance(); }
  // Shows a rewarded video and sits through it.
  void Watch(const char* placement, std::function<void()> action) {
    Ad().ShowRewardedVideo(placement, std::move(action));
    // With rewardedFrames at 10 this is 10 / 60 + 2.5 seconds, or 160 frames.
    Seconds(Mediation::rewardedFrames / 60.0 + 2.5);  // the countdown, the close and the reload
  }
};

// Start-up is asked for twice, and the exact counts below show that the second call reports
// nothing more.
TEST_F(Kit, StartUpRunsOnceAndBringsTheServicesUpInOrder) {
  Start();
  QuillKitAd::OnGameStart();
  Seconds(2);
  ASSERT_EQ(Reports("analytics", "game_start").size(), 1u);
  auto start = Reports("attribution", "start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0]["app_token"], "p3wmx0tvk7ra");
  EXPECT_EQ(start[0]["environment"], "production");
  auto init = Reports("mediation", "initialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0]["extra"]["eifc"], "Qk7Rw2Lm9X");
  EXPECT_TRUE(init[0]["sdk_key"].get<bool>());
  EXPECT_EQ(Reports("social", "activate_app").size(), 1u);
  // Every line in order: mediation first, then game start, attribution, then the loads.
  std::vector<std::string> order;
  for (const std::string& l : EventLog::Lines()) {
    json j = json::parse(l);
    order.push_back(j["service"].get<std::string>() + "/" + j["event"].get<std::string>());
  }
  // Position of the first report of that kind, so repeats do not matter. A missing event gets the
  // end position, which fails the comparison when it stands on the left.
  auto at = [&](const std::string& e) { return std::find(order.begin(), order.end(), e) - order.begin(); };
  EXPECT_LT(at("mediation/sdk_initialized"), at("analytics/game_start"));
  EXPECT_LT(at("analytics/game_start"), at("attribution/start"));
  EXPECT_LT(at("attribution/start"), at("mediation/load"));
  EXPECT_TRUE(RewardedAd::IsAdReady());
  EXPECT_TRUE(Mediation::IsReady(engine::services::AdFormat::Interstitial, "is-5d18a3f0c4e97b26"));
  EXPECT_TRUE(Banner::Created);
  EXPECT_TRUE(Ad().IsPrivacyReady());
}

// The mission id is the stage name while the stored position points at a level, and "Endless" with
// the endless index once it does not.
TEST_F(Kit, MissionIdsFollowTheStoredPositionOrEndlessPlay) {
  Start();
  LevelManager::SetCurrentStage("2-3");
  // A restart and a start both report mission_started, hence the two entries expected below.
  Ad().LevelRestartAnalysis();
  Ad().LevelStartedAnalysis();
  auto starts = Reports("analytics", "mission_started");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]["mission"], "2-3");
  EXPECT_EQ(starts[1]["mission"], "2-3");

  // Written straight to the store, past SetCurrentStage, to get a position without a stage:
  // currentStage() then returns null and the index 4 set next gives "Endless 4".
  game.store().SetInt("currentLevelId", 99);  // past the last level
  LevelManager::endlessIndex = 4;
  ASSERT_EQ(LevelManager::currentStage(), nullptr);
  Ad().LevelFailedAnalysis();
  Ad().LevelCompleteAnalysis();
  EXPECT_EQ(Reports("analytics", "mission_failed").at(0)["mission"], "Endless 4");
  EXPECT_EQ(Reports("analytics", "mission_completed").at(0)["mission"], "Endless 4");
}

TEST_F(Kit, RewardedRequestCarriesPlacementLevelAndLevelStage) {
  Start();
  LevelManager::SetCurrentStage("2-3");
  int paid = 0;
  Watch(BaseAd::Revive, [&] { ++paid; });
  EXPECT_EQ(paid, 1);
  auto collected = Reports("analytics", "reward_collected");
  ASSERT_EQ(collected.size(), 1u);
  // Compares the whole parameter object, so an extra or missing key fails too. The unusual
  // spelling of "LeveL-Stage" is part of what is checked, and the level parameter is 1 although
  // the stage is 2-3.
  EXPECT_EQ(collected[0]["params"], (json{{"placement", "Revive"}, {"level", 1}, {"LeveL-Stage", "2-3"}}));
  auto social = Reports("social", "app_event");
  // Other app events may share this service, so the reward event is searched for rather than
  // expected at a fixed place.
  bool received = false;
  for (const json& j : social)
    if (j["name"] == "rv_reward_received") {
      received = true;
      EXPECT_EQ(j["params"]["placement"], "Revive");
    }
  EXPECT_TRUE(received);
  EXPECT_EQ(RewardedAd::GetTotalWatched(), 1);
}

TEST_F(Kit, RewardIsNotPaidWhenClosedEarlyOrWhenNothingIsLoaded) {
  // Has to come before Start, whose first loads would otherwise fill.
  Mediation::SetFill(engine::services::AdFill::NoFill);
  Start();
  int paid = 0;
  Watch(BaseAd::CoinX3, [&] { ++paid; });
  EXPECT_EQ(paid, 0) << "nothing loaded: no reward and no failure call";

  Mediation::SetFill(engine::services::AdFill::Fill);
  // Failed loads are tried again after 5 seconds, so 6 seconds are sure to hold one retry.
  Seconds(6);  // the next retry fills
  ASSERT_TRUE(RewardedAd::IsAdReady());
  // Keeps the advertisement on screen until the test closes it, here after 1 second and before the
  // reward is earned.
  Mediation::autoClose = false;
  Ad().ShowRewardedVideo(BaseAd::CoinX3, [&] { ++paid; });
  Seconds(1);
  ASSERT_NE(Mediation::Current(), nullptr);
  EXPECT_TRUE(Mediation::Close());
  Seconds(2);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(RewardedAd::GetTotalWatched(), 0);
}

// The request is built by hand and has no reward handler. Such a view must leave a warning with
// the unit id and neither raise the watched count nor report a collected reward.
TEST_F(Kit, RewardWithoutAHandlerPaysNothingAndWarns) {
  Start();
  auto r = std::make_shared<ShowAdRequest>(BaseAd::ExtraCard);
  RewardedAd::Show(r);
  Seconds(Mediation::rewardedFrames / 60.0 + 1);
  EXPECT_TRUE(game.world().logs().Contains(
      "Rewarded ad failed: No reward specified for OnReceivedReward: rv-2b7e41c9d0a35f68"));
  EXPECT_EQ(RewardedAd::GetTotalWatched(), 0);
  EXPECT_TRUE(Reports("analytics", "reward_collected").empty());
}

// Sixteen rewards pass both marks, 5 and 15, and go one beyond, so a token sent again at a later
// reward would show as a count of 2.
TEST_F(Kit, FifthAndFifteenthRewardsSendTheirTokensOnce) {
  Start();
  Mediation::rewardedFrames = 10;
  int paid = 0;
  for (int i = 0; i < 16; ++i) Watch(BaseAd::RefreshCard, [&] { ++paid; });
  ASSERT_EQ(paid, 16);
  EXPECT_EQ(RewardedAd::GetTotalWatched(), 16);
  auto tokens = Tracked();
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "k7qn3f"), 1);
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "h9mr4x"), 1);

  // The watched count lives in the store, so the next reward is number 17. A count that began
  // again at 1 would fail here and could send the tokens a second time.
  Restart();
  Start();
  Mediation::rewardedFrames = 10;
  Watch(BaseAd::RefreshCard, [&] { ++paid; });
  EXPECT_EQ(paid, 17);
  EXPECT_EQ(RewardedAd::GetTotalWatched(), 17);
  EXPECT_TRUE(Tracked().empty()) << "a later reward sends no token, also after a restart";
}

TEST_F(Kit, FailedLoadsRetryEveryFiveSecondsUntilOneFills) {
  Mediation::SetFill(engine::services::AdFill::NoFill);
  QuillKitAd::OnGameStart();
  Seconds(1.5);  // the SDK is up
  int failed = 0, loaded = 0;
  Ad().LoadRewardedVideo([&] { ++loaded; }, [&] { ++failed; });
  Seconds(2);
  // Taken as the baseline because the number of failures up to here depends on how the first load
  // and this request fall together. The next 15 seconds then hold exactly three periods of 5
  // seconds.
  int after = failed;
  EXPECT_GE(after, 1);
  Seconds(15);
  EXPECT_EQ(failed, after + 3) << "one more failure every 5 s";
  Mediation::SetFill(engine::services::AdFill::Fill);
  // Seven seconds cover the wait of up to 5 seconds for the next retry and the load itself.
  Seconds(7);
  EXPECT_EQ(loaded, 1);
  int loads = Mediation::LoadsStarted(engine::services::AdFormat::Rewarded);
  // Twenty seconds would have room for four retries if one were still scheduled.
  Seconds(20);
  EXPECT_EQ(Mediation::LoadsStarted(engine::services::AdFormat::Rewarded), loads) << "no retry after a fill";
}

// The shipped pacing: 45 s between interstitials, 30 s after a rewarded video, 120 s after
// installation, from level 1.
TEST_F(Kit, InterstitialPacing) {
  Start();
  ASSERT_EQ(Interstitial::MinInterstitialInterval, 45);
  ASSERT_EQ(Interstitial::RewardVideoInterstitialTimer, 30);
  ASSERT_EQ(Interstitial::InterstitialStartTimer, 120);
  // Makes an interstitial last 60 frames, which is 1 second.
  Mediation::interstitialFrames = 60;
  // Counts display reports without looking at the format, so the later steps take a new baseline
  // after a rewarded video instead of relying on a fixed total.
  auto shows = [] { return Reports("mediation", "displayed").size(); };

  // The first one is held back only by the time since installation (stamped at the start).
  EXPECT_FALSE(Interstitial::IsAdReady());
  Ad().ShowInterstitial();
  Seconds(1);
  EXPECT_EQ(shows(), 0u);
  EXPECT_TRUE(game.world().logs().Contains("QuillAdManager :: Failed to show Ad :: Ad not ready"));
  // Moves UTC alone. The game clock stays where it is, which shows that the time since
  // installation does not come from it.
  utc += 120s;
  Seconds(2);  // the reload after the refused show
  Ad().ShowInterstitial();
  Seconds(3);
  EXPECT_EQ(shows(), 1u);

  // Right after a rewarded video: refused until 30 s of game clock have passed.
  Seconds(46);
  // The 46 seconds just passed clear the 45 second interval, so the refusal below can come only
  // from the rewarded video.
  Mediation::rewardedFrames = 10;
  Watch(BaseAd::CoinX3, [] {});
  size_t before = shows();
  Ad().ShowInterstitial();
  // Besides the refusal itself, this shows that a refused request is not kept and shown later.
  Seconds(20);
  EXPECT_EQ(shows(), before) << "20 s after the rewarded video";
  // With the 20 seconds before, at least 31 have passed since the video, just over the limit of
  // 30.
  Seconds(11);
  Ad().ShowInterstitial();
  Seconds(1);
  EXPECT_EQ(shows(), before + 1);

  // Slowed time stretches the 45 s of game clock: 60 real seconds at half speed are 30.
  Seconds(2);
  engine::Time::timeScale = 0.5f;
  before = shows();
  Seconds(60);
  // Only about 30 seconds of game clock have gone by since time was slowed, so the 45 second limit
  // still refuses.
  Ad().ShowInterstitial();
  Seconds(1);
  EXPECT_EQ(shows(), before);
  // Together 60 + 1 + 32 = 93 real seconds at half speed make 46.5 seconds of game clock, just
  // past 45.
  Seconds(32);
  Ad().ShowInterstitial();
  Seconds(1);
  EXPECT_EQ(shows(), before + 1);

  // A request below the start level is refused; the game's requests carry no level.
  engine::Time::timeScale = 1;
  Seconds(50);
  // The 50 seconds before this clear the interval, which leaves the level as the reason: Show
  // stores 0, and 0 is below the start level 1. The failure callback runs inside Show, so the code
  // can be read without stepping a frame.
  auto low = std::make_shared<ShowAdRequest>("between");
  int failedCode = 0;
  low->OnFailedToDisplay = [&](const std::string&, int code) { failedCode = code; };
  Interstitial::Show(low, 0);
  EXPECT_EQ(failedCode, -1);
}

TEST_F(Kit, RetentionDayThreeOnceSameDayNothingClockBackChangesNothing) {
  Ad();  // routes the tokens to the attribution service
  // Called directly instead of through Start, so no frames run and the stored times equal the
  // clock exactly.
  Analytics::Events::GameStarted();
  EXPECT_TRUE(Tracked().empty()) << "a first run only stamps";
  EXPECT_EQ(game.store().GetString("install_time"), "2026-12-01T10:00:00Z");
  EXPECT_EQ(game.store().GetString("last_login_time"), "2026-12-01T10:00:00Z");

  // One start of the game: its time, the tokens it must send and whether that time lies before the
  // last stored login.
  struct Step {
    Retention::TimePoint at;
    std::vector<std::string> tokens;
    bool backInTime;
  };
  const Retention::TimePoint install = utc;
  // The installation is at 10:00 on 1 December. The second start is then 4 December 12:00 and the
  // third 15:00 the same day, which sends nothing. The fourth, at 11:00, lies before the stored
  // 15:00 and must leave that login time alone. The order matters, as each step is judged against
  // the login stored by the ones before.
  const Step steps[] = {
      {install + 26h, {}, false},  // day 1
      {install + 3 * 24h + 2h, {"b8nrtj"}, false},  // day 3, a new calendar day
      {install + 3 * 24h + 5h, {}, false},  // day 3 again, same calendar day
      {install + 3 * 24h + 1h, {}, true},  // the clock turned back
      {install + 7 * 24h + 1h, {"zy2wep"}, false},  // day 7
  };
  for (const Step& s : steps) {
    Restart();  // each start is a new process
    // The clock function installed by Restart reads this field when called, so setting it
    // afterwards still works.
    utc = s.at;
    std::string lastBefore = game.store().GetString("last_login_time");
    // The log outlives Restart; without this the warning of the fourth step would also be found in
    // the fifth.
    game.world().logs().Clear();
    Ad();
    Analytics::Events::GameStarted();
    EXPECT_EQ(Tracked(), s.tokens) << Retention::Format(s.at);
    EXPECT_EQ(game.world().logs().Contains("Quill Kit: Retention check failed. User went back in time."), s.backInTime);
    if (s.backInTime) EXPECT_EQ(game.store().GetString("last_login_time"), lastBefore);
    else EXPECT_EQ(game.store().GetString("last_login_time"), Retention::Format(s.at));
  }
  EXPECT_EQ(game.store().GetString("install_time"), "2026-12-01T10:00:00Z") << "stamped once";
}

TEST_F(Kit, RetentionTimesReadBackTheSameWhateverTheText) {
  // A leap day just before midnight, so a slip in the date or in any time field changes the text.
  auto t = std::chrono::sys_days{2024y / 2 / 29} + 23h + 59min + 58s;
  EXPECT_EQ(Retention::Format(t), "2024-02-29T23:59:58Z");
  EXPECT_EQ(Retention::Parse("2024-02-29T23:59:58Z"), t);
  // In turn: empty text, two other date styles, a day that does not exist since 2023 is no leap
  // year, a missing Z, and extra text after a valid time.
  for (const char* bad : {"", "29.02.2024 23:59:58", "2/29/2024 11:59:58 PM", "2023-02-29T10:00:00Z",
                          "2024-02-29T10:00:00", "2024-02-29T10:00:00Z junk"})
    EXPECT_FALSE(Retention::Parse(bad).has_value()) << bad;
  // A value in some other form is stamped anew rather than misread.
  game.store().SetString("install_time", "12/01/2026 10:00:00");
  // Drops the current instance, so the next Instance() has to read the altered text from the
  // store. No frames run in this test, so the clock still stands at 10:00:00.
  Retention::Reset();
  EXPECT_EQ(Retention::Instance().GetInstallTime(), utc);
  EXPECT_EQ(game.store().GetString("install_time"), "2026-12-01T10:00:00Z");
}

TEST_F(Kit, ReviewIsAskedOnceAlsoAfterARestart) {
  // Keeps the prompt open, so the test can see it and answer it itself.
  engine::services::StoreReview::autoDismiss = false;
  Ad().ReviewRate(nullptr);
  EXPECT_EQ(game.store().GetInt("ReviewRated", 0), 1) << "written before the request runs";
  Seconds(1);
  ASSERT_NE(engine::services::StoreReview::CurrentPrompt(), nullptr);
  engine::services::StoreReview::Rate(5);
  Seconds(1);
  auto& logs = game.world().logs();
  for (const char* line : {"[IN APP REVIEW] Requested", "[IN APP REVIEW] ReviewFlow Started",
                           "[IN APP REVIEW] ReviewFlow result: ReviewOperation(isDone: true, error: NoError)",
                           "[IN APP REVIEW] Launch Review Flow",
                           "[IN APP REVIEW] LaunchFlow operation:", "[IN APP REVIEW] RateApi Complete"})
    EXPECT_EQ(logs.Count(line), 1u) << line;
  // Asked again in the same process and once more after a restart; the stored ReviewRated flag has
  // to stop both.
  Ad().ReviewRate(nullptr);
  Restart();
  Ad().ReviewRate(nullptr);
  Seconds(1);
  EXPECT_EQ(logs.Count("[IN APP REVIEW] Requested"), 1u);
  // Restart emptied the event log, so a review report found here could come only from the last
  // ask.
  EXPECT_TRUE(Reports("review").empty());
}

// A caller's transaction that is undone must not take the flag with it while the ask
// went out: the ask waits for the transaction to end, then writes and asks.
TEST_F(Kit, ReviewAskedInsideAnUndoneTransactionIsStillRememberedAndAskedOnce) {
  // The exception leaves Batch after the transaction is undone, so the test goes on with the coin
  // change gone and the ask still waiting.
  EXPECT_THROW(game.store().Batch([&] {
    game.store().SetInt("coin", 5);
    Ad().ReviewRate(nullptr);
    throw std::runtime_error("the purchase failed");
  }),
               std::runtime_error);
  // Still 0, as the ask has not run yet. Half a second of frames later the flag and the request
  // must both be there.
  EXPECT_EQ(game.store().GetInt("ReviewRated", 0), 0);
  Seconds(0.5);
  EXPECT_EQ(game.store().GetInt("ReviewRated", 0), 1);
  EXPECT_EQ(game.world().logs().Count("[IN APP REVIEW] Requested"), 1u);
  Ad().ReviewRate(nullptr);
  Seconds(0.5);
  EXPECT_EQ(game.world().logs().Count("[IN APP REVIEW] Requested"), 1u);
}

TEST_F(Kit, ReviewFlowThatFailsAtTheTicketNeverLaunches) {
  engine::services::StoreReview::failRequestWith = engine::services::StoreReview::ErrorCode::PlayStoreNotFound;
  game.world().logs().Clear();
  InAppReview::Request();
  Seconds(1);
  std::vector<std::string> review;
  for (const std::string& l : game.world().logs().Lines())
    if (l.find("[IN APP REVIEW]") != std::string::npos || l.find("PlayStoreNotFound") != std::string::npos)
      review.push_back(l);
  // The four lines are the request, the start of the flow, its result and the error name. A fifth
  // would mean that the flow went on to the launch.
  ASSERT_EQ(review.size(), 4u);
  EXPECT_NE(review[3].find("PlayStoreNotFound"), std::string::npos);
  EXPECT_EQ(InAppReview::errorMessage, "PlayStoreNotFound");
  EXPECT_TRUE(Reports("review", "launch_flow").empty());

  // A second request starts its own flow with its own client and clears the error.
  engine::services::StoreReview::failRequestWith = engine::services::StoreReview::ErrorCode::NoError;
  InAppReview::Request();
  // Read with no frame in between, so this relies on the routine running up to its first wait
  // inside Request, where the error is cleared.
  EXPECT_EQ(InAppReview::errorMessage, "");
  Seconds(1);
  EXPECT_EQ(Reports("review", "launch_flow").size(), 1u);
}

TEST_F(Kit, PrivacyDialogOpensTheConsentFlowAndRemembersTheAnswer) {
  Ad().ShowPrivacyDialog();  // before the SDK: an error, logged with its code
  Seconds(0.1);
  EXPECT_TRUE(game.world().logs().Contains(" ERROR CODE: -1"));
  EXPECT_FALSE(Ad().IsPrivacyReady());
  Start();
  ASSERT_TRUE(Ad().IsPrivacyReady());
  Ad().ShowPrivacyDialog();
  ASSERT_TRUE(Mediation::IsConsentFlowShowing());
  Mediation::AnswerConsent(true);
  Seconds(0.1);
  EXPECT_TRUE(game.world().logs().Contains("Quill Kit: the consent flow is showing"));
  // The fallback -1 tells a missing answer from a stored 0.
  EXPECT_EQ(game.store().GetInt("mediation_consent", -1), 1);
}

// ---- The hub and the catalogue ------------------------------------------------------------

struct Hub : ::testing::Test {
  std::vector<std::pair<std::string, EventParams>> named;
  std::vector<std::string> ua;
  Hub() {
    Analytics::Reset();
    Analytics::AddOnLogEvent([this](const QuillGameEvent& e) {
      // Copies the parameters, because the hub clears its shared payload after sending and a kept
      // pointer would then show an empty map. An event without parameters is recorded as an empty
      // map.
      named.emplace_back(e.eventName, e.eventParams ? *e.eventParams : EventParams{});
    });
    Analytics::AddOnLogEventUA([this](const QuillGameEvent& e) { ua.push_back(e.eventName); });
  }
  // The handlers write to this fixture's lists and must be gone before it is.
  ~Hub() override { Analytics::Reset(); }
};

// The number five counts in each integer and floating type tried here, but the text "5" does not.
// The value 5.00000001 is taken as five while its token carries the full number; 4.9999 is not. An
// empty score must leave the key out rather than send an empty value.
TEST_F(Hub, LevelCompleteSendsTheFifthLevelTokenOnlyForTheNumberFive) {
  struct Case {
    AnyValue level;
    std::vector<std::string> ua;
  };
  const Case cases[] = {
      {int32_t{5}, {"level_complete_5"}},
      {uint8_t{5}, {"level_complete_5"}},
      {int64_t{5}, {"level_complete_5"}},
      {uint64_t{5}, {"level_complete_5"}},
      {5.0f, {"level_complete_5"}},
      {5.00000001, {"level_complete_5.00000001"}},
      {Text("5"), {}},
      {int32_t{6}, {}},
      {4.9999, {}},
      {int16_t{-5}, {}},
  };
  for (const Case& c : cases) {
    named.clear();
    ua.clear();
    Analytics::Events::LevelComplete(c.level, AnyValue{});
    EXPECT_EQ(ua, c.ua) << ToText(c.level);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].first, "level_complete");
    EXPECT_FALSE(named[0].second.count("score"));
  }
}

// Zero wins and zero losses have no share, so win_percent is left out instead of dividing by zero.
// One win and three losses give 1 / 4 = 0.25, a fraction despite the name. Without the two counts,
// wins and loses are missing altogether.
TEST_F(Hub, RoundReportsAddTheWinShareOnlyWhenThereIsOne) {
  Analytics::Events::RoundStarted(3, 0, 0);
  Analytics::Events::RoundComplete(3, 1, 3);
  Analytics::Events::RoundStarted(4);
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0].second, (EventParams{{"round", 3}, {"wins", 0}, {"loses", 0}}));
  EXPECT_EQ(named[1].first, "round_complete");
  EXPECT_EQ(named[1].second.at("win_percent"), AnyValue(0.25f));
  EXPECT_EQ(named[2].second, (EventParams{{"round", 4}}));
}

TEST_F(Hub, SharedPayloadAndDefaultParameters) {
  int hooked = 0;
  Analytics::AddOnAttachDefaultEventParams([&](EventParams& p) {
    ++hooked;
    p["session"] = 7;
  });
  Analytics::Events::ContentUnlocked("Laser");
  Analytics::LogEvent("plain");
  Analytics::LogEvent("plain");
  // A repeated key keeps its last value, so "a" ends as 2, and the pair with a null key is
  // skipped.
  Analytics::LogEvent("three", "a", 1, "a", 2, nullptr, 3);
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(named[0].second, (EventParams{{"content", std::string("Laser")}, {"session", 7}}));
  EXPECT_EQ(named[1].second, (EventParams{{"session", 7}})) << "the shared payload is cleared";
  EXPECT_EQ(named[2].second, named[1].second);
  EXPECT_EQ(named[3].second, (EventParams{{"a", 2}, {"session", 7}}));
  // One call of the hook for each of the four events, including those sent without parameters.
  EXPECT_EQ(hooked, 4);
  Analytics::LogEventUA("tok");
  EXPECT_EQ(hooked, 4) << "user-acquisition events skip the hook";

  std::vector<CurrencyTransaction> ts{{"coin", 50, 150}};
  Analytics::Events::UpgradePurchase("gun", 2, &ts);
  // The key begins with the currency's name: the entry {"coin", 50, 150} becomes
  // coin_transaction_amount 50 and coin_remaining 150, both as floats.
  EXPECT_EQ(named.back().second.at("coin_transaction_amount"), AnyValue(50.0f));
  EXPECT_EQ(named.back().second.at("coin_remaining"), AnyValue(150.0f));
  Analytics::Events::InterstitalVideoClicked("x", 1);
  EXPECT_EQ(named.back().first, "upgrade_purchase") << "the interstitial click sends nothing";
}

// Eight threads add 50 handlers each, so one event must make 400 calls; a registration lost
// between threads would lower the number. The counter is atomic so that the count itself cannot be
// what goes wrong.
TEST(HubHandlers, RegistrationFromManyThreadsKeepsEveryHandler) {
  Analytics::Reset();
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) Analytics::AddOnLogEvent([&](const QuillGameEvent&) { ++calls; });
    });
  for (auto& th : threads) th.join();
  Analytics::LogEvent("x");
  EXPECT_EQ(calls.load(), 400);
  // The handlers refer to the local counter and must not outlast this test.
  Analytics::Reset();
}

// ---- Settings asset ------------------------------------------------------------------------

TEST(QuillSettingsAsset, MissingOrMalformedIsAContentErrorNamingIt) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("quill-settings-" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  struct Case {
    std::string file, says;
  };
  // Each case pairs a settings file with a piece of text that the error must contain; an empty
  // file text means that no file is written. The others have a bad code, no app token, mediation
  // enabled without its key, and text where a number belongs.
  const Case cases[] = {
      {"", "QuillStudios.QuillSettings"},
      {R"({"type": "QuillSettings", "name": "QuillStudios.QuillSettings", "Attribution": {"AppToken": "t"},
           "Mediation": {"EifcCode": "short"}})",
       "$.Mediation.EifcCode"},
      {R"({"type": "QuillSettings", "name": "QuillStudios.QuillSettings",
           "Mediation": {"EifcCode": "abcdefghij"}})",
       "$.Attribution.AppToken"},
      {R"({"type": "QuillSettings", "name": "QuillStudios.QuillSettings", "Attribution": {"AppToken": "t"},
           "Mediation": {"EifcCode": "abcdefghij", "Enabled": true}})",
       "$.Mediation.SDKKey"},
      {R"({"type": "QuillSettings", "name": "QuillStudios.QuillSettings", "RemoteConfig": {"MinimumInterstitialInterval": "soon"}})",
       "RemoteConfig"},
  };
  for (const Case& c : cases) {
    // Removes the previous case's file first, so that the case without a file really finds none.
    fs::remove(dir / "data" / "quill.json");
    if (!c.file.empty()) std::ofstream(dir / "data" / "quill.json") << c.file;
    // Registry and world are made anew for each case, so that its content is installed from the
    // file just written.
    engine::Registry registry;
    engine::testing::World world;
    engine::content::InstallContent(world.runtime(), dir.string(), registry);
    RegisterGame(registry);
    try {
      QuillSettings::Get();
      ADD_FAILURE() << "no error for " << c.says;
    } catch (const engine::content::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  fs::remove_all(dir);
}

// ---- The reward ledger across a kill ---------------------------------------------------------

struct LedgerFile : ::testing::Test {
  // Process id and test name make the path unique, so tests running side by side do not share a
  // database.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("ledger-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                         .string();
  LedgerFile() { Clean(); }
  ~LedgerFile() override { Clean(); }
  void Clean() {
    // The two suffixes are SQLite's companion files. A killed process leaves them behind, and an
    // old one must not meet a new database. Removing a file that does not exist is no error.
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
  }
  // Runs `body` in a child that dies by SIGKILL inside it.
  void InKilledChild(const std::function<void(engine::Store&)>& body) {
    // The child opens the store itself, after the fork, so no open database is shared between the
    // two processes. SIGKILL cannot be caught, so no destructor or closing step of the child gets
    // to run.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto s = engine::Store::Open(path);
      engine::Store::SetCurrent(s.get());
      body(*s);
      // Leaves without the test framework's own exit work. The normal exit then fails the signal
      // check in the parent.
      _exit(3);  // the body must have died
    }
    int status = 0;
    // Waiting here makes sure the child is gone before the caller opens the same database.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
  }
};

// The child starts with 10 coins and 4 rewards, and dies after adding 300 and counting the fifth
// but before the grant is complete. The parent must find 10 coins and a pending entry. Recover
// then pays through the replay, giving 310 coins, 5 rewards and one token.
TEST_F(LedgerFile, KillInTheMiddleOfAGrantPaysExactlyOnceAfterTheRestart) {
  auto coins = [](int add) {
    // Looks up the current store when it runs, so the same function works in the child and in the
    // parent, which use different store objects.
    return [add] { engine::Store::Current()->SetInt("coin", engine::Store::Current()->GetInt("coin") + add); };
  };
  InKilledChild([&](engine::Store& s) {
    s.SetInt("coin", 10);
    s.SetInt("totalWatched", 4);  // this is the fifth reward: its token is part of the grant
    RewardLedger::Pay("ad-1", BaseAd::CoinX3, [&] {
      coins(300)();
      RewardedAd::CountReward();
      raise(SIGKILL);
    });
  });

  auto s = engine::Store::Open(path);
  engine::Store::SetCurrent(s.get());
  EXPECT_EQ(s->GetInt("coin"), 10) << "nothing of the cut grant landed";
  // An entry is the advertisement id, a tab and the placement's text, which for CoinX3 is
  // "CoinX3Ad".
  EXPECT_EQ(RewardLedger::Pending(), std::vector<std::string>{"ad-1\tCoinX3Ad"});
  std::vector<std::string> ua;
  Analytics::Reset();
  Analytics::AddOnLogEventUA([&](const QuillGameEvent& e) { ua.push_back(e.eventName); });
  RewardLedger::Reset();
  // The replay must be registered before Recover, since the action passed to Pay died with the
  // child.
  RewardLedger::SetReplay(BaseAd::CoinX3, coins(300));
  RewardLedger::Recover();
  RewardLedger::Recover();  // a second start finds nothing to do
  EXPECT_EQ(s->GetInt("coin"), 310);
  EXPECT_EQ(s->GetInt("totalWatched"), 5);
  EXPECT_EQ(ua, std::vector<std::string>{"k7qn3f"});
  EXPECT_TRUE(RewardLedger::IsPaid("ad-1"));
  EXPECT_TRUE(RewardLedger::Pending().empty());
  EXPECT_FALSE(RewardLedger::Pay("ad-1", BaseAd::CoinX3, coins(300))) << "the same advertisement never pays twice";
  EXPECT_EQ(s->GetInt("coin"), 310);
  // Cleared before the local store is destroyed, so that no pointer to it remains.
  engine::Store::SetCurrent(nullptr);
  Analytics::Reset();
  RewardLedger::Reset();
}

// Here the kill comes later, after the grant has been stored and while its token is being sent.
// The reward count must stay at 15 and the weapon must stay unlocked, so Recover has just the
// token left to send, and the second call sends nothing.
TEST_F(LedgerFile, KillWhileSendingTheTokenKeepsTheGrantAndSendsTheTokenAtTheNextStart) {
  InKilledChild([&](engine::Store& s) {
    s.SetInt("totalWatched", 14);
    // Registered inside the child, so the parent's handlers are not affected.
    Analytics::AddOnLogEventUA([](const QuillGameEvent&) { raise(SIGKILL); });  // dies in the send
    RewardLedger::Pay("ad-2", BaseAd::WeaponUnlock, [&] {
      s.SetString("Weapon_Laser", "1");
      RewardedAd::CountReward();
    });
  });
  auto s = engine::Store::Open(path);
  engine::Store::SetCurrent(s.get());
  EXPECT_EQ(s->GetString("Weapon_Laser"), "1");
  EXPECT_EQ(s->GetInt("totalWatched"), 15);
  EXPECT_TRUE(RewardLedger::IsPaid("ad-2"));
  std::vector<std::string> ua;
  Analytics::Reset();
  Analytics::AddOnLogEventUA([&](const QuillGameEvent& e) { ua.push_back(e.eventName); });
  RewardLedger::Recover();
  RewardLedger::Recover();
  EXPECT_EQ(ua, std::vector<std::string>{"h9mr4x"});
  EXPECT_EQ(s->GetInt("totalWatched"), 15);
  engine::Store::SetCurrent(nullptr);
  Analytics::Reset();
}

// No replay is registered for Revive, so Recover cannot repeat the action. It still counts the
// reward, from 0 to 1, and logs that it was cut short; the second Recover must not count it again.
TEST_F(LedgerFile, APendingRewardWithoutAReplayIsCountedOnce) {
  InKilledChild([&](engine::Store&) { RewardLedger::Pay("ad-3", BaseAd::Revive, [] { raise(SIGKILL); }); });
  auto s = engine::Store::Open(path);
  engine::Store::SetCurrent(s.get());
  engine::log::Capture logs;
  RewardLedger::Reset();
  RewardLedger::Recover();
  RewardLedger::Recover();
  EXPECT_EQ(s->GetInt("totalWatched"), 1);
  EXPECT_TRUE(logs.Contains("a reward for Revive was cut short"));
  engine::Store::SetCurrent(nullptr);
}

}  // namespace

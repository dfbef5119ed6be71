/*
 * Checks the event log against real files, and the scheduler, ads, consent, review and social
 * services against a simulated clock. The services keep their state in statics, so the Services
 * fixture resets the common ones before each test and a test resets the others itself. Time moves
 * only through Frames and Seconds, which tick the scheduler; a test therefore starts an operation,
 * advances some frames and then looks at what was reported. The crash test is the exception: it
 * forks real writers and kills them.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/services/attribution.h"
#include "engine/services/event_log.h"
#include "engine/services/mediation.h"
#include "engine/services/scheduler.h"
#include "engine/services/store_review.h"
#include "engine/store/store.h"

using namespace engine::services;
using nlohmann::json;

namespace {

// A last line without a newline is returned too, which is how a torn record shows up. A missing
// file gives an empty list.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct TempFile {
  std::string path;
  TempFile() {
    // The process id keeps test processes running side by side apart. Two of these alive in one
    // process would share a file.
    path = (std::filesystem::temp_directory_path() / ("events-" + std::to_string(::getpid()) + ".jsonl")).string();
    std::filesystem::remove(path);
    EventLog::SetPath(path);
  }
  ~TempFile() {
    // The log is moved off the path before the file is removed.
    EventLog::SetPath("");
    std::filesystem::remove(path);
  }
};

TEST(EventLog, AppendsToAnOlderFileAndStartsAfterItsTornLine) {
  TempFile f;
  {
    std::ofstream old(f.path);
    old << "{\"t\":1,\"service\":\"mediation\",\"event\":\"load\"}\n{\"t\":2,\"serv";  // killed mid-line
  }
  // Set again because the constructor set the path when no file existed; now there is one that
  // ends in a fragment.
  EventLog::SetPath(f.path);
  EventLog::Record("analytics", "game_start");
  EventLog::Record("analytics", "mission_started", {{"mission", "1-1"}, {"params", Params{{"level", int64_t{0}}}}});
  auto lines = ReadLines(f.path);
  // One whole old line, the fragment and two new records. A first record glued to the fragment
  // would make it three.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "{\"t\":2,\"serv");  // kept as it was, never truncated
  json a = json::parse(lines[2]), b = json::parse(lines[3]);
  EXPECT_EQ(a["service"], "analytics");
  EXPECT_EQ(a["event"], "game_start");
  EXPECT_TRUE(a["t"].is_number());
  EXPECT_EQ(b["mission"], "1-1");
  EXPECT_EQ(b["params"]["level"], 0);
}

TEST(EventLog, FieldsCannotOverwriteTheFrameAndOddBytesStillMakeALine) {
  // The caller's "event" field must lose to the event argument, and the byte 0xff is not valid
  // UTF-8. The parse below throws on malformed text, so it is a check in itself.
  std::string line = EventLog::Format("social", "app_event", {{"event", "x"}, {"name", std::string("bad\xff\n")}});
  json j = json::parse(line);
  EXPECT_EQ(j["event"], "app_event");
  // A raw newline inside a value would split the record in a file read line by line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// A killed write can stop at a page boundary, leaving a fragment at the end of the file;
// the next run must start on a new line, so no later record is ever glued to it.
TEST(EventLog, RunsKilledMidWriteLeaveNoRecordGluedToAFragment) {
  TempFile f;
  // Each run is killed 3 ms later than the one before, 0 to 15 ms after its first records are
  // seen, so that the cut falls at different points of a write.
  const int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    pid_t pid = fork();
    // A failed fork returns -1 and must end the test here: kill with -1 further down would signal
    // every process this user may signal.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      EventLog::SetPath(f.path);
      std::string big(5000, 'x');  // every record crosses a page boundary
      // The child has no way out of this loop but the kill, so it never reaches the checks or the
      // destructor that removes the file.
      for (int i = 0;; ++i) EventLog::Record("social", "app_event", {{"run", run}, {"i", i}, {"pad", big}});
    }
    // A loaded machine may not schedule the child for a while: kill it only once it has written.
    const auto before = std::filesystem::exists(f.path) ? std::filesystem::file_size(f.path) : 0;
    // Waits until the file has grown by more than 15000 bytes, about three records, and gives up
    // after 10000 sleeps of 1 ms.
    for (int waited = 0; waited < 10000; ++waited) {
      // The file may not exist yet. The size is then the largest unsigned value, which would pass
      // the comparison, so the error is tested first.
      std::error_code ec;
      auto size = std::filesystem::file_size(f.path, ec);
      if (!ec && size > before + 3 * 5000) break;
      ::usleep(1000);
    }
    ::usleep(static_cast<useconds_t>(run * 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  auto lines = ReadLines(f.path);
  ASSERT_GT(lines.size(), 20u);
  int fragments = 0;
  std::set<int> runsSeen;
  for (size_t i = 0; i < lines.size(); ++i) {
    // With false as the third argument a bad line gives a discarded value instead of an exception,
    // since fragments are expected here.
    json j = json::parse(lines[i], nullptr, false);
    if (j.is_discarded()) {
      ++fragments;
      // The search starts at 1 because a fragment itself begins with this text; a second hit
      // further on is another record on the same line.
      EXPECT_EQ(lines[i].find("{\"t\":", 1), std::string::npos) << "line " << i << " holds a glued record";
      continue;
    }
    runsSeen.insert(j["run"].get<int>());
    EXPECT_EQ(j["pad"].get<std::string>().size(), 5000u);
  }
  // A kill cuts at most one record, so six runs leave six fragments at the most, and none is fine
  // too.
  EXPECT_LE(fragments, kRuns);
  EXPECT_EQ(runsSeen.size(), static_cast<size_t>(kRuns));
}

TEST(Scheduler, RunsDueWorkInOrderAndNothingScheduledDuringATickInThatTick) {
  // Puts the clock at 0, so the delays below are also the absolute due times.
  Scheduler::Reset();
  std::vector<int> order;
  Scheduler::After(2, [&] { order.push_back(2); });
  Scheduler::After(1, [&] {
    order.push_back(1);
    Scheduler::After(0, [&] { order.push_back(10); });
  });
  auto cancelled = Scheduler::After(1, [&] { order.push_back(-1); });
  Scheduler::Cancel(cancelled);
  Scheduler::Tick(0.5);
  EXPECT_TRUE(order.empty());
  // Both jobs are due, and the one for 1 runs first although it was added second. The job it adds
  // is due at 2.0 but is not in this tick's snapshot; the next tick runs it even though the time
  // stays 2.0.
  Scheduler::Tick(2.0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  Scheduler::Tick(2.0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10}));
  EXPECT_EQ(Scheduler::Pending(), 0u);
}

// A small clock for the services: each frame 1/60 s.
struct Services : ::testing::Test {
  // Starts together with the scheduler's clock and may only grow, as Tick ignores a time that lies
  // behind.
  double now = 0;
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory();
  Services() {
    Scheduler::Reset();
    Mediation::Reset();
    StoreReview::Reset();
    EventLog::KeepInMemory(true);
    EventLog::Clear();
    // Nothing is kept on disk; the tests look records up with LinesOf.
    EventLog::SetPath("/dev/null");
    engine::Store::SetCurrent(store.get());
  }
  ~Services() override {
    // Runs before the store member is destroyed, so the current store is not left pointing at a
    // dead object.
    engine::Store::SetCurrent(nullptr);
    EventLog::SetPath("");
    EventLog::KeepInMemory(false);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Scheduler::Tick(now += 1.0 / 60);
  }
  // Rounds up to whole frames: 0.51 s is 30.6 frames, plus 0.999 gives 31.599, cut to 31.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.999)); }
  void StartSdk() {
    Mediation::SetSdkKey("key");
    Mediation::InitializeSdk();
    Seconds(2);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Mediation::IsInitialized());
  }
};

TEST_F(Services, InitialisationWithoutAKeyReportsNotInitialised) {
  std::vector<bool> reported;
  Mediation::OnSdkInitialized().Add([&](const SdkConfiguration& c) { reported.push_back(c.initialized); });
  Mediation::InitializeSdk();
  EXPECT_TRUE(reported.empty()) << "never inside the call";
  Seconds(2);
  EXPECT_EQ(reported, std::vector<bool>{false});
  EXPECT_EQ(Mediation::ConsentFlowType(), 0);
}

TEST_F(Services, FillModesDecideWhatALoadAnswers) {
  struct Case {
    AdFill fill;
    double within;
    bool loaded;
  };
  for (Case c : {Case{AdFill::Fill, 1.6, true}, Case{AdFill::NoFill, 1.6, false}, Case{AdFill::Slow, 12.1, true}}) {
    Mediation::Reset();
    Mediation::SetFill(c.fill);
    StartSdk();
    int loaded = 0, failed = 0, code = 0;
    auto& ev = Mediation::Events(AdFormat::Rewarded);
    ev.loaded.Add([&](const std::string&) { ++loaded; });
    ev.loadFailed.Add([&](const std::string&, int e) { ++failed, code = e; });
    Mediation::Load(AdFormat::Rewarded, "rv");
    Mediation::Load(AdFormat::Rewarded, "rv");  // while loading: one answer only
    // The slow case waits 5.9 s here and 12.1 s below, so its answer must come within 18 s of the
    // load.
    if (c.fill == AdFill::Slow) {
      Seconds(5.9);
      EXPECT_EQ(loaded, 0) << "slow fill answers after 6 s at the earliest";
    }
    Seconds(c.within);
    EXPECT_EQ(loaded, c.loaded ? 1 : 0);
    EXPECT_EQ(failed, c.loaded ? 0 : 1);
    EXPECT_EQ(Mediation::IsReady(AdFormat::Rewarded, "rv"), c.loaded);
    if (!c.loaded) {
      EXPECT_EQ(code, Mediation::kNoFill);
    }
  }
  AdFill f;
  EXPECT_TRUE(Mediation::ParseFill("slow", f));
  EXPECT_FALSE(Mediation::ParseFill("Fill", f));
}

TEST_F(Services, LoadTimesRepeatWithTheSeed) {
  auto loadTime = [&](uint64_t seed) {
    Mediation::Reset();
    Mediation::SetSeed(seed);
    StartSdk();
    // Taken after the SDK is up, so only the load is measured. If no ad loads, at stays -1 and the
    // result is negative, which the check for a positive time catches.
    double start = now;
    double at = -1;
    Mediation::Events(AdFormat::Interstitial).loaded.Add([&](const std::string&) { at = now; });
    Mediation::Load(AdFormat::Interstitial, "i");
    Seconds(2);
    return at - start;
  };
  double a = loadTime(7), b = loadTime(7), c = loadTime(8);
  EXPECT_GT(a, 0);
  EXPECT_DOUBLE_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(Services, RewardedAdPaysAtTheEndOfItsCountdownAndNotWhenClosedEarly) {
  StartSdk();
  Mediation::rewardedFrames = 30;
  auto& ev = Mediation::Events(AdFormat::Rewarded);
  std::vector<std::string> seen;
  std::set<std::string> impressions;
  ev.displayed.Add([&](const std::string&) { seen.push_back("displayed"); });
  ev.receivedReward.Add([&](const std::string&, const AdReward& r) {
    seen.push_back("reward");
    impressions.insert(r.impressionId);
  });
  ev.hidden.Add([&](const std::string&) { seen.push_back("hidden"); });

  Mediation::Load(AdFormat::Rewarded, "rv");
  Seconds(2);
  Mediation::Show(AdFormat::Rewarded, "rv");
  ASSERT_NE(Mediation::Current(), nullptr);
  EXPECT_TRUE(Mediation::Current()->rewarded);
  EXPECT_FALSE(Mediation::Current()->closable);
  EXPECT_FALSE(Mediation::IsReady(AdFormat::Rewarded, "rv")) << "a shown ad is used up";
  // Stops one frame short of the 30 to show that the reward is not early; the next frame must
  // bring it.
  Frames(29);
  EXPECT_EQ(seen, std::vector<std::string>{"displayed"});
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "reward"}));
  // Nobody calls Close here: the ad goes away by itself within three frames of the reward.
  Frames(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "reward", "hidden"}));
  EXPECT_EQ(Mediation::Current(), nullptr);

  // The person closes the next one half way: hidden, no reward.
  seen.clear();
  Mediation::autoClose = false;
  Mediation::Load(AdFormat::Rewarded, "rv");
  Seconds(2);
  Mediation::Show(AdFormat::Rewarded, "rv");
  Frames(15);
  // Half way through its 30 frames a rewarded ad may be closed, at the price of the reward. An
  // interstitial refuses this, as the next test shows.
  EXPECT_TRUE(Mediation::Close());
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"displayed", "hidden"}));
  EXPECT_EQ(impressions.size(), 1u);
}

TEST_F(Services, InterstitialCannotBeClosedDuringItsCountdownAndShowNeedsALoad) {
  StartSdk();
  Mediation::autoClose = false;
  Mediation::interstitialFrames = 10;
  int failed = 0, code = 0, hidden = 0;
  auto& ev = Mediation::Events(AdFormat::Interstitial);
  ev.failedToDisplay.Add([&](const std::string&, int c) { ++failed, code = c; });
  ev.hidden.Add([&](const std::string&) { ++hidden; });
  Mediation::Show(AdFormat::Interstitial, "i");
  Frames(1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(code, Mediation::kNotReady);

  Mediation::Load(AdFormat::Interstitial, "i");
  Seconds(2);
  Mediation::Show(AdFormat::Interstitial, "i");
  EXPECT_FALSE(Mediation::Close());
  Frames(10);
  EXPECT_TRUE(Mediation::Current()->closable);
  EXPECT_EQ(Mediation::Current()->framesLeft, 0);
  EXPECT_TRUE(Mediation::Close());
  Frames(1);
  EXPECT_EQ(hidden, 1);
}

TEST_F(Services, ConsentAnswerIsRememberedInTheProfile) {
  std::vector<int> errors;
  // A null error means success and is noted as 0.
  auto done = [&](const ConsentError* e) { errors.push_back(e ? e->code : 0); };
  Mediation::ShowConsentFlow(done);  // before the SDK is up
  Frames(1);
  EXPECT_EQ(errors, std::vector<int>{-1});
  StartSdk();
  EXPECT_EQ(Mediation::HasUserConsent(), -1);
  Mediation::ShowConsentFlow(done);
  Mediation::ShowConsentFlow(done);  // a second one while the first is up
  EXPECT_TRUE(Mediation::IsConsentFlowShowing());
  Frames(1);
  Mediation::AnswerConsent(false);
  Frames(1);
  // The second flow is turned away with -2 before the first is answered, so its entry comes ahead
  // of the 0.
  EXPECT_EQ(errors, (std::vector<int>{-1, -2, 0}));
  // The default of -1 tells a stored refusal, 0, from a key that was never written.
  EXPECT_EQ(store->GetInt("mediation_consent", -1), 0);
  EXPECT_EQ(Mediation::HasUserConsent(), 0);
}

TEST_F(Services, ReviewPromptEndsItsLaunchWhenDismissedOrRated) {
  StoreReview::autoDismiss = false;
  StoreReview::Client client;
  auto req = client.RequestReviewFlow();
  EXPECT_FALSE(req->isDone);
  // Ten frames are about 0.167 s, enough for the 0.1 s a request takes.
  Frames(10);
  ASSERT_TRUE(req->isDone);
  ASSERT_TRUE(req->ticket);
  auto launch = client.LaunchReviewFlow(req->ticket);
  ASSERT_NE(StoreReview::CurrentPrompt(), nullptr);
  // Well past the 240 frames of the countdown, which stands still while autoDismiss is off.
  Frames(600);
  EXPECT_FALSE(launch->isDone) << "waits for the player";
  StoreReview::Rate(4);
  EXPECT_TRUE(launch->isDone);
  // The operation says nothing of the rating; only the event log below has the stars.
  EXPECT_EQ(launch->error, StoreReview::ErrorCode::NoError);
  EXPECT_EQ(EventLog::LinesOf("review", "prompt_closed").size(), 1u);
  EXPECT_NE(EventLog::LinesOf("review", "prompt_closed")[0].find("\"stars\":4"), std::string::npos);

  // Must be set before the request, which reads it when called and not when it ends.
  StoreReview::failRequestWith = StoreReview::ErrorCode::PlayStoreNotFound;
  auto bad = StoreReview::Client().RequestReviewFlow();
  Frames(10);
  EXPECT_TRUE(bad->isDone);
  EXPECT_EQ(bad->error, StoreReview::ErrorCode::PlayStoreNotFound);
  EXPECT_FALSE(bad->ticket);
  EXPECT_EQ(bad->ToString(), "ReviewOperation(isDone: true, error: PlayStoreNotFound)");
}

TEST_F(Services, SocialInitCompletesLaterAndRuntimeInitialisesOnce) {
  int done = 0;
  // The fixture does not reset this service, nor MobileRuntime below.
  SocialLog::Reset();
  SocialLog::Init([&] { ++done; });
  SocialLog::Init([&] { ++done; });
  EXPECT_FALSE(SocialLog::IsInitialized());
  Seconds(1);
  EXPECT_TRUE(SocialLog::IsInitialized());
  // Both callers are told, although the start is logged once.
  EXPECT_EQ(done, 2);
  EXPECT_EQ(EventLog::LinesOf("social", "init").size(), 1u);
  MobileRuntime::Reset();
  MobileRuntime::Initialize();
  MobileRuntime::Initialize();
  EXPECT_EQ(EventLog::LinesOf("runtime", "initialize").size(), 1u);
}

}  // namespace

/*
 * Checks which advertising service LocalAdManager makes and how EditorAd behaves: rewards paid
 * inside the call, one log line per report, and a fresh remote configuration each time. The first
 * test changes static state, so it puts the flag back and drops its service at the end.
 */
#include <gtest/gtest.h>

#include "ads/editor_ad.h"
#include "ads/local_ad_manager.h"
#include "ads/quill_kit_ad.h"
#include "engine/testing/world.h"

using namespace patroller;

namespace {

TEST(LocalAdManager, MakesOneServiceOnFirstUseTheKitUnlessTheEditorOneIsChosen) {
  const bool saved = LocalAdManager::useEditorAd;
  for (bool editor : {false, true}) {
    LocalAdManager::useEditorAd = editor;
    // Drops the service of the previous round, so the next Instance() call has to make one under
    // the flag just set.
    LocalAdManager::SetInstance(nullptr);
    BaseAd& first = LocalAdManager::Instance();
    EXPECT_EQ(dynamic_cast<EditorAd*>(&first) != nullptr, editor);
    EXPECT_EQ(dynamic_cast<QuillKitAd*>(&first) != nullptr, !editor);
    EXPECT_EQ(&LocalAdManager::Instance(), &first);
  }
  LocalAdManager::SetInstance(nullptr);
  LocalAdManager::useEditorAd = saved;
}

TEST(EditorAd, EveryRewardedPlacementPaysAtOnce) {
  engine::testing::World world;
  EditorAd ad;
  int paid = 0;
  for (const char* placement : {BaseAd::CoinX3, BaseAd::Revive, BaseAd::WeaponTrial, BaseAd::StoreTrialUnlock,
                                BaseAd::WeaponUnlock, BaseAd::RefreshCard, BaseAd::ExtraCard}) {
    // Comparing with the count just before the call ties a missing or double payment to its
    // placement.
    int before = paid;
    ad.ShowRewardedVideo(placement, [&] { ++paid; });
    EXPECT_EQ(paid, before + 1) << placement;  // inside the call, exactly once
  }
  // Counted before the null call below, which would log an eighth line.
  EXPECT_EQ(world.logs().Count("ShowRewardedVideo"), 7u);
  ad.ShowRewardedVideo(BaseAd::Revive, nullptr);  // no reward to pay is not a crash

  int loaded = 0, failed = 0;
  ad.LoadRewardedVideo([&] { ++loaded; }, [&] { ++failed; });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(ad.IsRewardVideoReady());
  EXPECT_TRUE(ad.IsPrivacyReady());
}

TEST(EditorAd, LogsEachReportByName) {
  engine::testing::World world;
  EditorAd ad;
  ad.Initialize();
  ad.ShowInterstitial();
  ad.LevelCompleteAnalysis();
  ad.LevelFailedAnalysis();
  ad.LevelRestartAnalysis();
  ad.LevelStartedAnalysis();
  ad.ShowPrivacyDialog();
  ad.ReviewRate(nullptr);
  ad.ABTestBonusbossAnalysis(2);
  ad.ShowDebugger();
  for (const char* line :
       {"Initialize Analysis and Advertisement", "ShowInterstitial", "LevelCompleteAnalysis", "LevelFailedAnalysis",
        "LevelRestartAnalysis", "LevelStartedAnalysis", "ShowPrivacyDialog", "ReviewRate", "ABTestBonusbossAnalysis"})
    EXPECT_EQ(world.logs().Count(line), 1u) << line;
  // The loop above would miss an extra line; a total of nine for the ten calls rules one out.
  EXPECT_EQ(world.logs().Lines().size(), 9u);  // ShowDebugger says nothing
}

TEST(EditorAd, RemoteConfigIsANewRecordEachTime) {
  EditorAd ad;
  RConfig a = ad.LoadRemoteConfig();
  RConfig b = ad.LoadRemoteConfig();
  EXPECT_EQ(a.bonusboss, 1);
  EXPECT_EQ(b.bonusboss, 1);
  // Changing one record must not reach the next one or the defaults of RConfig.
  a.bonusboss = 2;
  EXPECT_EQ(ad.LoadRemoteConfig().bonusboss, 1);
  EXPECT_EQ(RConfig{}.bonusboss, 1);
}

}  // namespace

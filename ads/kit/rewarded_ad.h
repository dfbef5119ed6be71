#pragma once
#include "ads/kit/base_ad_type.h"

namespace patroller::QuillStudios {

// Rewarded videos. A reward is paid through the reward ledger, so it is paid once.
class RewardedAd : public BaseAdType<RewardedAd> {
 public:
  static constexpr auto kFormat = engine::services::AdFormat::Rewarded;
  static constexpr const char* kShowRequest = "rv_show_request";
  static constexpr const char* kFailedToDisplay = "rv_failed_to_display";
  static constexpr const char* kStart = "rv_start";
  static constexpr const char* kEnd = "rv_end";
  static constexpr const char* kRewardReceived = "rv_reward_received";
  static constexpr const char* kClick = "rv_click";
  static constexpr const char* kTotalWatchedKey = "totalWatched";
  // Attribution tokens of the fifth and the fifteenth reward.
  static constexpr const char* kFifthRewardToken = "k7qn3f";
  static constexpr const char* kFifteenthRewardToken = "h9mr4x";

  static void Load(LoadCallbackRequestPtr r = nullptr) { Instance().LoadAd(std::move(r)); }
  static void Show(ShowAdRequestPtr r = nullptr, int level = -1);
  static bool IsAdReady() { return Singleton() && Singleton()->IsAdReady_Internal(nullptr); }
  static int GetTotalWatched();

  static void SendShowRequest(EventParamsPtr p);
  static void SendFailedToDisplay(EventParamsPtr p);
  static void SendStart(EventParamsPtr p);
  static void SendEnd(EventParamsPtr p);
  static void SendClicked(EventParamsPtr p);
  // Counts the reward, then reports it.
  static void SendRewardReceived(EventParamsPtr p);
  // The count alone: "totalWatched" + 1 and the fifth and fifteenth tokens (queued in the
  // ledger when inside a grant).
  static void CountReward();

  std::string GetAdUnitId() override;
  void LoadAd() override;
  using BaseAdType::LoadAd;
  bool IsAdReady_Internal(const ShowAdRequest* request) override;
  void ShowAd() override;
  void InitCallbacks() override;
  void OnRewardedAdReceivedRewardEvent(const std::string& id, const AdReward& reward);
};

// The banner: created once at the bottom centre; nothing in the game shows it.
class Banner : public BaseAdType<Banner> {
 public:
  static constexpr auto kFormat = engine::services::AdFormat::Banner;
  static inline bool BannersDisabled = false;
  static inline bool IsShowing = false;
  static inline bool Created = false;

  static void Create(const std::string& position = "bottom_center", LoadCallbackRequestPtr r = nullptr);
  static void Show();
  static void Hide();
  static void DestroyBanner();

  std::string GetAdUnitId() override;
  void LoadAd() override {}
  using BaseAdType::LoadAd;
  bool IsAdReady_Internal(const ShowAdRequest*) override { return Created; }
  void ShowAd() override { Show(); }
  void InitCallbacks() override;
};

}  // namespace patroller::QuillStudios

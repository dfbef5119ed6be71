/*
 * Holds what one ad show or load carries: a parameter map and the callbacks to run. Placement and
 * level have no fields of their own; they are entries of the same map as the extra parameters, so
 * clearing that map drops them too.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ads/kit/analytics.h"
#include "engine/services/mediation.h"

namespace patroller::QuillStudios {

using AdReward = engine::services::AdReward;

// What a caller asks of one show: placement, level, extra event parameters and callbacks.
class ShowAdRequest {
 public:
  ShowAdRequest() = default;
  explicit ShowAdRequest(const std::string& placement) { SetPlacement(placement); }

  bool sendAnalyticsEvents = true;
  const EventParamsPtr& EventParams() const { return eventParams_; }

  // The callbacks start empty, and calling an empty std::function throws, so test each before
  // running it.
  std::function<void(const std::string& unit)> OnDisplayed;
  std::function<void(const std::string& unit)> OnClicked;
  std::function<void(const std::string& unit)> OnHidden;
  std::function<void(const std::string& unit, int code)> OnFailedToDisplay;
  std::function<void(const std::string& unit, const AdReward& reward)> OnReceivedReward;

  void SetPlacement(const std::string& placement) {
    if (!placement.empty()) (*eventParams_)["placement"] = placement;
  }
  void SetLevel(int level) {
    // Level 0 is stored; a negative level is ignored and keeps the earlier one.
    if (level >= 0) (*eventParams_)["level"] = level;
  }
  // Also true when SetEventParam stored something under "level", whatever its type.
  bool LevelSet() const { return eventParams_->count("level") > 0; }
  int GetLevel() const;
  std::string GetPlacement() const;
  void SetEventParam(const std::string& name, AnyValue value) {
    if (!name.empty()) (*eventParams_)[name] = std::move(value);
  }
  void RemoveEventParam(const std::string& name) { eventParams_->erase(name); }
  void ClearEventParams() { eventParams_->clear(); }

 private:
  // Made with each new request, but copying a request copies only the pointer, so both then share
  // one map. The type is qualified because the EventParams() method hides its name here.
  EventParamsPtr eventParams_ = std::make_shared<QuillStudios::EventParams>();
};
using ShowAdRequestPtr = std::shared_ptr<ShowAdRequest>;

struct LoadCallbackRequest {
  std::function<void(const std::string& unit)> OnLoaded;
  std::function<void(const std::string& unit, int code)> OnLoadFailed;
};
using LoadCallbackRequestPtr = std::shared_ptr<LoadCallbackRequest>;

}  // namespace patroller::QuillStudios

/*
 * Drives one advertisement format through its load and show cycle, with T supplying the unit id,
 * the readiness test and the actual load and show calls. The first access builds the instance,
 * connects it to the mediation events of T::kFormat and starts a load. From then on the events do
 * the work: the handlers pass them to the stored load or show request, and a close or a failure
 * leads back to LoadAd. The show time is static per T, so another format can read it without
 * creating an instance.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ads/kit/ad_requests.h"
#include "ads/kit/quill_settings.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/services/mediation.h"
#include "engine/services/scheduler.h"

namespace patroller::QuillStudios {

// One instance per advertisement format T, made by its first Load or Show. It remembers
// when its format was last on screen, reloads after every close or failed display and
// retries a failed load every 5 seconds.
template <class T>
class BaseAdType {
 public:
  // Close to the lowest float, so the time since the last show comes out near 3.4e38 seconds and
  // passes a minimum interval. A 0 here would count as a show at clock time 0 and hold back the
  // first one.
  static constexpr float kNeverShown = -3.4028235e38f;
  static inline float TimeLastShown = kNeverShown;  // game clock, seconds

  // The event handlers and the pending retry hold this object's address, so both are withdrawn
  // before it goes away.
  virtual ~BaseAdType() {
    auto& ev = engine::services::Mediation::Events(T::kFormat);
    for (auto& r : unsubscribe_) r(ev);
    engine::services::Scheduler::Cancel(retry_);
  }

  static T* Singleton() { return singleton().get(); }
  // The pointer is stored before the hooks run, so a hook that asks for Instance() gets this
  // object instead of building a second one. The unit id must be set before LoadAd, which reads
  // it.
  static T& Instance() {
    if (!singleton()) {
      singleton().reset(new T());
      T& t = *singleton();
      TimeLastShown = kNeverShown;
      t._AdUnitId = t.GetAdUnitId();
      t.InitCallbacks();
      t.LoadAd();
      t.OnCreated();
    }
    return *singleton();
  }
  static void Destroy() { singleton().reset(); }  // tests and a fresh kit

  const std::string& AdUnitId() const { return _AdUnitId; }

  void LoadAd(LoadCallbackRequestPtr r) {
    // With mediation disabled the request is dropped and none of its callbacks run.
    if (!QuillSettings::Get().Mediation.Enabled) return;
    _LoadRequest = std::move(r);
    LoadAd();
  }

  static void ShowAdInternal(ShowAdRequestPtr r) {
    T& t = Instance();
    // Stored before the readiness test, so that a refusal reaches this request's
    // OnFailedToDisplay. That path passes code -1 and also starts a new load.
    t._ShowRequest = r;
    if (t.IsAdReady_Internal(r.get())) {
      t.ShowAd();
    } else {
      t.OnFailedToDisplayEvent(t._AdUnitId, -1);
      engine::log::Warn("QuillAdManager :: Failed to show Ad :: Ad not ready");
    }
  }

  virtual void InitCallbacks() {
    auto& ev = engine::services::Mediation::Events(T::kFormat);
    Subscribe(ev.loaded, [this](const std::string& id) { OnLoadedEvent(id); });
    Subscribe(ev.loadFailed, [this](const std::string& id, int c) { OnLoadFailedEvent(id, c); });
    Subscribe(ev.displayed, [this](const std::string& id) { OnDisplayedEvent(id); });
    Subscribe(ev.clicked, [this](const std::string& id) { OnClickedEvent(id); });
    Subscribe(ev.hidden, [this](const std::string& id) { OnHiddenEvent(id); });
    Subscribe(ev.failedToDisplay, [this](const std::string& id, int c) { OnFailedToDisplayEvent(id, c); });
  }
  virtual std::string GetAdUnitId() = 0;
  virtual void LoadAd() = 0;
  virtual bool IsAdReady_Internal(const ShowAdRequest* request) = 0;
  virtual void ShowAd() = 0;
  virtual void OnCreated() {}

  virtual void OnLoadedEvent(const std::string& id) {
    if (_LoadRequest && _LoadRequest->OnLoaded) _LoadRequest->OnLoaded(id);
  }
  virtual void OnClickedEvent(const std::string& id) {
    if (_ShowRequest && _ShowRequest->OnClicked) _ShowRequest->OnClicked(id);
  }
  void OnLoadFailedEvent(const std::string& id, int code) {
    if (_LoadRequest && _LoadRequest->OnLoadFailed) _LoadRequest->OnLoadFailed(id, code);
    // The load request is kept, so the outcome of the retry goes to the same callbacks.
    Wait([this] { LoadAd(); }, 5);
  }
  void OnDisplayedEvent(const std::string& id) {
    if (_ShowRequest && _ShowRequest->OnDisplayed) _ShowRequest->OnDisplayed(id);
    TimeLastShown = static_cast<float>(engine::Time::time);
  }
  void OnHiddenEvent(const std::string& id) {
    if (_ShowRequest && _ShowRequest->OnHidden) _ShowRequest->OnHidden(id);
    // Stamped again at the close, so pacing counts from the end of the advertisement rather than
    // from its start.
    TimeLastShown = static_cast<float>(engine::Time::time);
    LoadAd();
  }
  void OnFailedToDisplayEvent(const std::string& id, int code) {
    if (_ShowRequest && _ShowRequest->OnFailedToDisplay) _ShowRequest->OnFailedToDisplay(id, code);
    LoadAd();
  }
  // Runs `callback` after `delaySeconds` of real time, on the main thread.
  void Wait(std::function<void()> callback, int delaySeconds) {
    retry_ = engine::services::Scheduler::After(delaySeconds, std::move(callback));
  }

  std::string _AdUnitId;
  ShowAdRequestPtr _ShowRequest;
  LoadCallbackRequestPtr _LoadRequest;

 protected:
  BaseAdType() = default;
  template <class Sig, class F>
  void Subscribe(Sig& signal, F fn) {
    auto token = signal.Add(std::move(fn));
    // Holds a reference to the signal, which therefore has to outlive this object.
    unsubscribe_.push_back([&signal, token](engine::services::Mediation::FormatEvents&) { signal.Remove(token); });
  }

 private:
  static std::unique_ptr<T>& singleton() {
    static std::unique_ptr<T> s;
    return s;
  }
  std::vector<std::function<void(engine::services::Mediation::FormatEvents&)>> unsubscribe_;
  engine::services::Scheduler::Id retry_ = 0;
};

}  // namespace patroller::QuillStudios

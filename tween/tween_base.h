#pragma once
// The shared core of the tween components: a boolean state (true = in) and a tween from
// the value last applied to the value of the new state. Each member supplies where the
// value goes (Apply) and a few traits in which the members differ; everything else —
// state changes, completion, the start-up step, real or game time — lives here once.
//
// A running tween belongs to this component: it dies silently, without writing a value or
// completing, when the component or its object is destroyed.
#include <functional>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"

namespace patroller {

// Where the members of the family part ways.
struct TweenTraits {
  // A state change requested before the object starts keeps that state: the start-up step
  // is skipped.
  bool startGuard = false;
  // `activeWhenIn` activates the object only when the new state is in (otherwise on every
  // change, in either direction).
  bool activateOnlyWhenIn = false;
  enum class OutOrder {
    EventThenFlags,  // raise onOutComplete, destroy, deactivate
    FlagsThenEvent,  // destroy, deactivate, raise onOutComplete
    EventOnly,  // raise onOutComplete and nothing else
  } outOrder = OutOrder::EventThenFlags;
  bool completionWritesState = true;
  bool gameClockOnly = false;  // ignores ignoreTimeScale: always the game clock
  bool startupAtCreation = false;  // the start-up step runs in Awake instead of Start
};

// A float function bound in content (a component's float method), asked for a duration
// each time a tween starts. Empty: the component's own time is used.
using ExternalTimeDelegate = engine::FloatFunction;

template <class V>
class TweenBase : public engine::Component {
 public:
  V valueIn{};
  V valueOut{};
  float timeIn = 0;
  float timeOut = 0;
  engine::Ease easeIn = engine::Ease::OutCubic;
  engine::Ease easeOut = engine::Ease::OutCubic;
  float delayIn = 0;
  float delayOut = 0;
  bool startState = false;
  bool activeWhenIn = false;
  bool destroyWhenOut = false;
  bool disactiveWhenOut = false;
  bool ignoreTimeScale = true;  // real time: bullet time and pause do not slow it
  bool triggerOutWhenInComplete = false;
  engine::Event onInComplete;
  engine::Event onOutComplete;
  bool state = false;  // true = in; written when a change starts, again at completion

  bool State() const { return state; }
  void SetState(bool value) { ChangeState(value); }

  // Nothing when already in; otherwise from valueOut to valueIn.
  void In() {
    if (state) return;
    SetValue(valueOut);
    SetState(true);
  }
  void Out() {
    if (!state) return;
    SetValue(valueIn);
    SetState(false);
  }
  // The whole animation again, from the other end.
  void ForceIn() {
    ForceSetState(false);
    In();
  }
  void ForceOut() {
    ForceSetState(true);
    Out();
  }
  // Writes the state and its value at once; a running tween keeps running.
  void ForceSetState(bool s) {
    state = s;
    SetValue(s ? valueIn : valueOut);
  }
  // Records the value, then writes it to the target (a missing target writes nothing).
  void SetValue(V value) {
    curValue_ = value;
    Apply(value);
  }

  virtual void OnInComplete() {
    if (traits_.completionWritesState) state = true;
    BeforeInEvent();
    onInComplete.Invoke();
    AfterInEvent();
  }
  virtual void OnOutComplete() {
    if (traits_.completionWritesState) state = false;
    switch (traits_.outOrder) {
      case TweenTraits::OutOrder::EventThenFlags:
        onOutComplete.Invoke();
        OutFlags();
        break;
      case TweenTraits::OutOrder::FlagsThenEvent:
        OutFlags();
        onOutComplete.Invoke();
        break;
      case TweenTraits::OutOrder::EventOnly: onOutComplete.Invoke(); break;
    }
  }

  // The value last applied (what the next tween starts from).
  const V& CurrentValue() const { return curValue_; }
  bool IsTweening() const { return tween_.handle.IsActive(); }

  void Awake() override {
    FindTarget();
    if (traits_.startupAtCreation) Startup();
  }
  void Start() override {
    if (!traits_.startupAtCreation) Startup();
  }

 protected:
  explicit TweenBase(TweenTraits traits) : traits_(traits) {}

  // Writes the value to the target.
  virtual void Apply(const V& value) = 0;
  // Looks up the target when the object is created (members that look up on first use
  // leave it empty).
  virtual void FindTarget() {}
  // The duration of the tween that starts now.
  virtual float DurationFor(bool in) { return in ? timeIn : timeOut; }
  // What `activeWhenIn` does at the start of a change.
  virtual void ActivateForChange(bool /*newState*/) {
    if (activeWhenIn) gameObject().SetActive(true);
  }
  // Hooks around the in event (the outline member goes out before raising it).
  virtual void BeforeInEvent() {}
  virtual void AfterInEvent() {
    if (triggerOutWhenInComplete) Out();
  }
  // destroyWhenOut and disactiveWhenOut at the end of an out tween.
  virtual void OutFlags() {
    if (destroyWhenOut) engine::Destroy(&gameObject());
    if (disactiveWhenOut) gameObject().SetActive(false);
  }
  virtual void AfterStartup() {}

  void ChangeState(bool value) {
    if (traits_.startGuard) ignoreStartState_ = true;
    if (value == state) return;
    if (!traits_.activateOnlyWhenIn || value) ActivateForChange(value);
    tween_.handle.Kill();
    state = value;
    const V target = value ? valueIn : valueOut;
    const float duration = DurationFor(value);
    const bool realTime = !traits_.gameClockOnly && ignoreTimeScale;
    tween_.handle =
        engine::Tweens::To([this] { return curValue_; }, [this](const V& v) { SetValue(v); }, target, duration);
    tween_.handle.SetEase(value ? easeIn : easeOut)
        .SetDelay(value ? delayIn : delayOut)
        .SetUpdate(realTime)
        .SetTarget(*this)
        .OnComplete([this, value] { value ? OnInComplete() : OnOutComplete(); });
  }

  void Startup() {
    if (traits_.startGuard && ignoreStartState_) return;
    state = startState;
    SetValue(startState ? valueIn : valueOut);
    AfterStartup();
  }

  TweenTraits traits_;
  V curValue_{};
  bool ignoreStartState_ = false;

 private:
  // A copied component starts with no tween of its own.
  struct OwnHandle {
    engine::TweenHandle handle;
    OwnHandle() = default;
    OwnHandle(const OwnHandle&) {}
    OwnHandle& operator=(const OwnHandle&) { return *this; }
  } tween_;
};

// The members whose durations can come from a bound function.
template <class V>
class TweenWithExternalTime : public TweenBase<V> {
 public:
  ExternalTimeDelegate externalTimeIn;
  ExternalTimeDelegate externalTimeOut;

  float TimeIn() const { return this->timeIn; }
  void SetTimeIn(float t) { this->timeIn = t; }
  float TimeOut() const { return this->timeOut; }
  void SetTimeOut(float t) { this->timeOut = t; }

 protected:
  using TweenBase<V>::TweenBase;
  float DurationFor(bool in) override {
    const ExternalTimeDelegate& f = in ? externalTimeIn : externalTimeOut;
    if (f) return f();
    return in ? this->timeIn : this->timeOut;
  }
};

// Registers the fields every member shares.
template <class T>
engine::TypeBuilder<T>& RegisterTweenCore(engine::TypeBuilder<T>& b) {
  b.Field("valueIn", &T::valueIn)
      .Field("valueOut", &T::valueOut)
      .Field("timeIn", &T::timeIn)
      .Field("timeOut", &T::timeOut)
      .Field("easeIn", &T::easeIn)
      .Field("easeOut", &T::easeOut)
      .Field("delayIn", &T::delayIn)
      .Field("delayOut", &T::delayOut)
      .Field("startState", &T::startState)
      .Field("onInComplete", &T::onInComplete)
      .Field("onOutComplete", &T::onOutComplete)
      .Method("In", &T::In)
      .Method("Out", &T::Out)
      .Method("ForceIn", &T::ForceIn)
      .Method("ForceOut", &T::ForceOut)
      .Method("ForceSetState", &T::ForceSetState)
      .Method("SetState", &T::SetState)
      .Method("OnInComplete", &T::OnInComplete)
      .Method("OnOutComplete", &T::OnOutComplete);
  return b;
}

}  // namespace patroller

/*
 * Runs tweens from the clock and lets callers steer them through handles. Tweens::Start stamps a
 * tween with both clocks, gives it to the current runtime's TweenSystem and returns a weak handle,
 * whose setters do nothing once the tween is gone. In each tween phase the system advances the
 * tweens it held at the start, then drops the dead ones. Killing only sets a flag, so it can be
 * done from inside a callback.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

void Tween::Advance() {
  if (dead_) return;
  // The flag tells a tween whose target was destroyed from one that never had a target.
  if (hasTarget && !target) {
    dead_ = true;
    return;
  }
  const int64_t now = realTime ? Time::realTicks : Time::gameTicks;
  // Elapsed time is taken from the birth stamp instead of summed per frame, so no error builds up.
  const int64_t t = now - (realTime ? bornRealTicks : bornGameTicks) - delayTicks;
  if (t < 0) return;
  if (!started_) {
    started_ = true;
    if (readStart) readStart();
    // The getter is caller code and may have killed this tween.
    if (dead_) return;
  }
  const bool finite = loops >= 0;
  // Two plays of 30 frames end at frame 60. A zero duration ends here even when looping forever,
  // which keeps the divisions below from dividing by zero.
  if (durationTicks <= 0 || (finite && t >= durationTicks * std::max(loops, 1))) {
    // With yoyo, 2 plays end on a backward one at fraction 0, while 3 plays end forward at 1.
    const bool endsBackwards = yoyo && finite && loops % 2 == 0 && loops > 0 && durationTicks > 0;
    if (apply) apply(endsBackwards ? 0.f : 1.f);
    if (dead_) return;  // killed by its own setter
    // Marked dead before the callback, which therefore already sees this tween as inactive.
    dead_ = true;
    if (onComplete) {
      auto done = std::move(onComplete);
      onComplete = nullptr;
      done();
    }
    return;
  }
  const int64_t play = t / durationTicks;
  float p = static_cast<float>(static_cast<double>(t % durationTicks) / static_cast<double>(durationTicks));
  // Plays count from 0, so odd ones run backwards: frame 40 of 30-frame plays is play 1 at 1/3,
  // turned into 2/3.
  if (yoyo && play % 2 == 1) p = 1.f - p;
  if (apply) apply(Evaluate(ease, p));
}

// --- Handle -------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease e) {
  if (auto t = tween_.lock()) t->ease = e;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto t = tween_.lock()) t->delayTicks = std::max<int64_t>(0, Time::SecondsToTicks(seconds));
  return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool realTime) {
  if (auto t = tween_.lock()) t->realTime = realTime;
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int count, bool yoyo) {
  if (auto t = tween_.lock()) {
    // Any negative count means forever, and 0 is raised to one play.
    t->loops = count < 0 ? -1 : std::max(count, 1);
    t->yoyo = yoyo;
  }
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto t = tween_.lock()) t->onComplete = std::move(fn);
  return *this;
}
TweenHandle& TweenHandle::SetTarget(Object& target) {
  if (auto t = tween_.lock()) {
    t->target = Ref<Object>(&target);
    t->hasTarget = true;
  }
  return *this;
}
void TweenHandle::Kill() {
  if (auto t = tween_.lock()) t->Kill();
}
bool TweenHandle::IsActive() const {
  auto t = tween_.lock();
  return t && t->IsActive();
}

// --- System -------------------------------------------------------------------------------

void TweenSystem::OnAfterRoutines(float) {
  // By index over the tweens there were: callbacks may add tweens (and grow the list).
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // The copied pointer keeps the tween alive if a callback changes the list.
    std::shared_ptr<Tween> t = tweens_[i];
    t->Advance();
  }
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

size_t TweenSystem::ActiveCount() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->IsActive(); }));
}

void TweenSystem::KillTarget(const Object& target) {
  for (auto& t : tweens_)
    if (t->hasTarget && t->target.Get() == &target) t->Kill();
}

void InstallTweens(Runtime& rt) {
  if (!rt.GetSystem<TweenSystem>()) rt.AddSystem(std::make_unique<TweenSystem>());
}

TweenHandle Tweens::Start(std::shared_ptr<Tween> tween, float duration) {
  Runtime* rt = Runtime::Current();
  TweenSystem* sys = rt ? rt->GetSystem<TweenSystem>() : nullptr;
  if (!sys) {
    log::Error("tween: no tween system installed; the tween does not run");
    return {};
  }
  tween->durationTicks = std::max<int64_t>(0, Time::SecondsToTicks(duration));
  tween->bornGameTicks = Time::gameTicks;
  tween->bornRealTicks = Time::realTicks;
  // Made before the move below, which leaves `tween` empty.
  TweenHandle handle{std::weak_ptr<Tween>(tween)};
  sys->Add(std::move(tween));
  return handle;
}

void Tweens::Kill(const Object& target) {
  if (Runtime* rt = Runtime::Current())
    if (auto* sys = rt->GetSystem<TweenSystem>()) sys->KillTarget(target);
}

}  // namespace engine

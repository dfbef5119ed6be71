#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/tween/ease.h"

namespace engine {

// One running tween, of any value type; the TweenSystem advances it after routines.
// Time is measured on integer ticks from the frame the tween was made, so a 0.5 s tween
// made in Update reaches its end exactly 30 frames of 1/60 s later. The start value is
// read from the getter when the delay has passed (in the frame's tween phase).
class Tween {
 public:
  Ease ease = Ease::OutQuad;  // the customary default of tween libraries
  int64_t delayTicks = 0;
  int64_t durationTicks = 0;
  bool realTime = false;  // unscaled time: runs while the time scale is 0
  int loops = 1;  // plays in all; -1: forever (never completes)
  bool yoyo = false;  // every second play runs backwards
  std::function<void()> onComplete;

  bool IsActive() const { return !dead_; }
  void Kill() { dead_ = true; }  // at once, without completing

  // Filled by Tweens::To.
  int64_t bornGameTicks = 0, bornRealTicks = 0;
  std::function<void()> readStart;
  std::function<void(float eased)> apply;  // 1 means exactly the end value
  Ref<Object> target;
  bool hasTarget = false;

  // Moves to the current clock; the system drops it once inactive.
  void Advance();

 private:
  bool started_ = false;
  bool dead_ = false;
};

// A caller's hold on a tween: set it up right after To (each setter returns the handle),
// kill it, ask whether it still runs. Safe to keep after the tween has ended.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<Tween> t) : tween_(std::move(t)) {}

  TweenHandle& SetEase(Ease e);
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetUpdate(bool realTime);
  // `count` plays in all (-1: forever); with yoyo the even plays run backwards, so an even
  // count ends at the start value.
  TweenHandle& SetLoops(int count, bool yoyo = false);
  TweenHandle& OnComplete(std::function<void()> fn);  // called once, at the end of the last play
  // Ties the tween to an object or component: it dies silently when that is destroyed.
  TweenHandle& SetTarget(Object& target);

  void Kill();
  bool IsActive() const;

 private:
  std::weak_ptr<Tween> tween_;
};

// Advances every tween in the frame's tween phase. Tweens made during this phase (in a
// completion callback, say) start from the next frame.
class TweenSystem : public System {
 public:
  void Add(std::shared_ptr<Tween> t) { tweens_.push_back(std::move(t)); }
  void OnAfterRoutines(float dt) override;
  void OnShutdown() override { tweens_.clear(); }
  size_t ActiveCount() const;
  void KillTarget(const Object& target);

 private:
  std::vector<std::shared_ptr<Tween>> tweens_;
};

void InstallTweens(Runtime& rt);

namespace detail {
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Color Mix(const Color& a, const Color& b, float t) { return Lerp(a, b, t); }
inline Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Vec4 Mix(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * t; }
}  // namespace detail

struct Tweens {
  // Tweens what `getter` returns (float, Color, Vec3 or Vec4) to `end` over `duration`
  // seconds, writing through `setter`. Needs InstallTweens on the current runtime; without
  // it the error is logged and the handle is inactive.
  template <class Get, class Set>
  static TweenHandle To(Get getter, Set setter, const std::decay_t<std::invoke_result_t<Get&>>& end, float duration) {
    using T = std::decay_t<std::invoke_result_t<Get&>>;
    static_assert(
        std::is_same_v<T, float> || std::is_same_v<T, Color> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>,
        "tweens run on float, Color, Vec3 or Vec4");
    auto tween = std::make_shared<Tween>();
    auto values = std::make_shared<std::pair<T, T>>(T{}, end);
    tween->readStart = [getter, values]() mutable { values->first = getter(); };
    tween->apply = [setter, values](float f) mutable {
      setter(f == 1.f ? values->second : detail::Mix(values->first, values->second, f));
    };
    return Start(std::move(tween), duration);
  }

  // Kills every tween tied to `target` (SetTarget), without completing them.
  static void Kill(const Object& target);

 private:
  static TweenHandle Start(std::shared_ptr<Tween> tween, float duration);
};

}  // namespace engine

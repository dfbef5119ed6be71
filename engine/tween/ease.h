#pragma once

namespace engine {

// Easing curves for tweens, in the usual In/Out/InOut families.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The eased fraction at progress t. Exactly 0 at t <= 0 and 1 at t >= 1 (some curves
// only approach their ends); Elastic and Back overshoot in between.
float Evaluate(Ease ease, float t);

// "OutQuad" and the like; null for an unknown value.
const char* EaseName(Ease ease);

}  // namespace engine

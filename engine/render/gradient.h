#pragma once
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct GradientKey {
  float time = 0;  // 0..1
  Color color = Color::White();
};

// Colour and alpha over 0..1, linear between keys, holding the end keys outside them.
// No keys: white.
struct Gradient {
  std::vector<GradientKey> keys;  // sorted by time
  Color Evaluate(float t) const;
};

}  // namespace engine

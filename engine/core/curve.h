#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// A curve of key frames with tangents (cubic Hermite between keys), as designers edit
// them. Outside the keys it holds the end values.
struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<Keyframe> k) : keys(std::move(k)) {}
  static Curve Linear(float t0, float v0, float t1, float v1);
  static Curve Constant(float v) { return Curve({{0, v, 0, 0}}); }
  float Evaluate(float t) const;
  bool IsEmpty() const { return keys.empty(); }
  float FirstTime() const { return keys.empty() ? 0 : keys.front().time; }
  float LastTime() const { return keys.empty() ? 0 : keys.back().time; }
  std::vector<Keyframe> keys;  // sorted by time
};

}  // namespace engine

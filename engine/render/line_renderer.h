#pragma once
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

// A ribbon through its points that turns to face the camera. Widths are in world units,
// interpolated from start to end along the points, times `widthMultiplier`.
class LineRenderer : public Renderer {
 public:
  std::vector<Vec3> positions;
  float startWidth = 0.1f, endWidth = 0.1f;
  float widthMultiplier = 1;
  Color startColor = Color::White(), endColor = Color::White();
  bool loop = false;  // join the last point to the first
  bool useWorldSpace = true;  // false: points are in the object's local space

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0, Vec3(0)); }
  void SetPosition(int i, const Vec3& p) {
    if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
  }
  Vec3 GetPosition(int i) const { return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : Vec3(0); }
  void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }
  // The points in world space, the loop's closing point included.
  std::vector<Vec3> WorldPoints() const;

  void OnEnable() override;
  void OnDisable() override;
  ~LineRenderer() override;
  RosterSlot rosterSlot_;
};

}  // namespace engine

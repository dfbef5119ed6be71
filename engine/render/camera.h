#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/roster.h"

namespace engine {

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A perspective view from its object's transform (scale ignored), looking along +Z.
//
// Coordinates: viewport (0,0) is the bottom-left of the screen and (1,1) the top-right;
// screen points are pixels with the origin at the bottom left (as the input system reports
// the pointer). The z of a viewport or screen point is the distance in world units in
// front of the camera's plane.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor = Color(0.19f, 0.30f, 0.47f, 1);
  float depth = 0;  // cameras draw in increasing depth; the later one on top
  int cullingMask = -1;  // bit per layer drawn; -1: all

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null when none.
  static Camera* main();
  static const std::vector<Camera*>& allCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Mat4 projectionMatrix() const;
  Mat4 worldToCameraMatrix() const;  // the view matrix
  Mat4 cameraToWorldMatrix() const;

  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  // From the near plane through the point, towards the far plane.
  Ray ScreenPointToRay(const Vec2& screen) const;
  Ray ViewportPointToRay(const Vec2& viewport) const;

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;

 private:
  RosterSlot listSlot_;
  static std::vector<Camera*>& List();
  void Unlist();
  // The last view and projection made, and what they were made from: the game projects
  // many points a frame (aim, markers over targets) from a camera that moved once.
  struct Made {
    Vec3 position{0};
    Quat rotation{0, 0, 0, 0};  // no rotation is this: the first use makes both
    float fieldOfView = 0, aspect = 0, nearClip = 0, farClip = 0;
    Mat4 view{1}, projection{1};
  };
  mutable Made made_;
  const Made& Matrices() const;
};

}  // namespace engine

#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/roster.h"

namespace engine {

// Draws a silhouette line around the mesh renderers of its object and its children, so a
// figure reads against the ground. `width` is in pixels; 0 draws nothing.
class Outline : public Component {
 public:
  float width = 2;
  Color color = Color(0.08f, 0.05f, 0.04f, 1);
  void OnEnable() override;
  void OnDisable() override;
  ~Outline() override;
  RosterSlot rosterSlot_;
};

// A colour grade over the whole frame, blended in by `weight` (0: none, 1: full). Several
// volumes apply one after the other. The grade moves saturation towards `saturation`
// (0 grey, 1 unchanged), multiplies by `tint` and scales contrast about mid grey.
class PostProcessVolume : public Component {
 public:
  float weight = 1;
  float saturation = 0.25f;
  Color tint = Color(0.85f, 0.92f, 1.0f, 1);
  float contrast = 1.1f;
  // Edges of the frame pulled towards `vignetteColor` by this much (0 none), after the grade.
  float vignette = 0;
  Color vignetteColor = Color(0.8f, 0.05f, 0.02f, 1);
  void OnEnable() override;
  void OnDisable() override;
  ~PostProcessVolume() override;
  RosterSlot rosterSlot_;
};

// The volume's grade applied to one colour, blended by its weight: what the renderer does
// to every pixel (the vignette, which depends on where the pixel is, aside).
Color ApplyGrade(const Color& c, const PostProcessVolume& v);

}  // namespace engine

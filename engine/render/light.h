#pragma once
#include "engine/core/component.h"
#include "engine/render/roster.h"

namespace engine {

// The scene's sun (the first enabled directional light, shining along its forward) and
// point lights for effects (the nearest few to the camera are used).
class Light : public Component {
 public:
  enum class Type { Directional, Point };
  Type type = Type::Point;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;  // point lights: no light beyond it

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
  RosterSlot rosterSlot_;
};

// The scene's ambient light and fog. Written by a RenderEnvironment component, read by
// the renderer.
struct RenderSettings {
  static inline Color ambientLight = Color(0.45f, 0.47f, 0.52f, 1);
  static inline bool fog = false;
  static inline Color fogColor = Color(0.6f, 0.7f, 0.8f, 1);
  static inline float fogStartDistance = 40;
  static inline float fogEndDistance = 250;
  // The finished frame: light times `exposure`, through a filmic curve when `toneMapping`.
  static inline float exposure = 1;
  static inline bool toneMapping = false;
  // Sun shadows over a square of twice `shadowDistance` around where the camera looks.
  static inline bool shadows = false;
  static inline float shadowDistance = 45;
  static inline float shadowStrength = 0.7f;  // 1: no sun at all in the shade
  static inline int shadowMapSize = 2048;
  // Renderer-wide, not per scene: samples per pixel, and particles that fade into surfaces.
  static inline int msaaSamples = 4;
  static inline bool softParticles = true;
  static void Reset();
};

// A scene's look: applied to RenderSettings when enabled.
class RenderEnvironment : public Component {
 public:
  Color ambientLight = Color(0.45f, 0.47f, 0.52f, 1);
  bool fog = true;
  Color fogColor = Color(0.6f, 0.7f, 0.8f, 1);
  float fogStartDistance = 40;
  float fogEndDistance = 250;
  float exposure = 1;
  bool toneMapping = false;
  bool shadows = false;
  float shadowDistance = 45;
  float shadowStrength = 0.7f;
  void OnEnable() override { Apply(); }
  void Apply() const;
};

}  // namespace engine

// Roster bookkeeping and small bodies of the drawable components.
#include "engine/core/transform.h"
#include "engine/render/effects.h"
#include "engine/render/gradient.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_lists.h"
#include "engine/render/renderer.h"

namespace engine {

RenderLists& RenderLists::Get() {
  static RenderLists lists;
  return lists;
}

// Listed while enabled: OnEnable adds the component and OnDisable removes it. The destructor
// removes it too, so that no dead pointer stays in the list; for a component disabled first,
// Remove runs a second time.
#define PATROLLER_ROSTER(Type, list)                               \
  void Type::OnEnable() { RenderLists::Get().list.Add(this); }     \
  void Type::OnDisable() { RenderLists::Get().list.Remove(this); } \
  Type::~Type() { RenderLists::Get().list.Remove(this); }

PATROLLER_ROSTER(MeshRenderer, meshRenderers)
PATROLLER_ROSTER(LineRenderer, lineRenderers)
PATROLLER_ROSTER(Light, lights)
PATROLLER_ROSTER(Outline, outlines)
PATROLLER_ROSTER(PostProcessVolume, volumes)
#undef PATROLLER_ROSTER

void RenderSettings::Reset() {
  ambientLight = Color(0.45f, 0.47f, 0.52f, 1);
  fog = false;
  fogColor = Color(0.6f, 0.7f, 0.8f, 1);
  fogStartDistance = 40;
  fogEndDistance = 250;
  exposure = 1;
  toneMapping = false;
  shadows = false;
  shadowDistance = 45;
  shadowStrength = 0.7f;
}

void RenderEnvironment::Apply() const {
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::exposure = exposure;
  RenderSettings::toneMapping = toneMapping;
  RenderSettings::shadows = shadows;
  RenderSettings::shadowDistance = shadowDistance;
  RenderSettings::shadowStrength = shadowStrength;
}

// Needs the keys in rising time order. Times outside the keys take the end colours, and no keys at
// all give white. With keys at 0 and 2, t = 0.5 blends a quarter of the way. Two keys at one time
// make a hard step.
Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::White();
  if (t <= keys.front().time) return keys.front().color;
  if (t >= keys.back().time) return keys.back().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    const GradientKey& a = keys[i - 1];
    const GradientKey& b = keys[i];
    if (t <= b.time) {
      float span = b.time - a.time;
      return Lerp(a.color, b.color, span > 0 ? (t - a.time) / span : 1.f);
    }
  }
  return keys.back().color;
}

std::vector<Vec3> LineRenderer::WorldPoints() const {
  std::vector<Vec3> out;
  out.reserve(positions.size() + 1);
  for (const Vec3& p : positions) out.push_back(useWorldSpace ? p : transform().TransformPoint(p));
  // Repeating the first point closes the line: 4 points become 5, which makes 4 segments. With two
  // points the closing segment would only retrace the first.
  if (loop && out.size() > 2) out.push_back(out.front());
  return out;
}

}  // namespace engine

namespace engine {
Color ApplyGrade(const Color& c, const PostProcessVolume& v) {
  float w = math::Clamp01(v.weight);
  float l = c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
  auto one = [&](float ch, float tint) {
    float g = (l + (ch - l) * v.saturation) * tint;
    // Contrast stretches about 0.5 and clamps before the weight blends the result in: with
    // contrast 2, 0.75 becomes 1 and 0.2 becomes 0.
    g = math::Clamp01((g - 0.5f) * v.contrast + 0.5f);
    return ch + (g - ch) * w;
  };
  return {one(c.r, v.tint.r), one(c.g, v.tint.g), one(c.b, v.tint.b), c.a};
}
}  // namespace engine

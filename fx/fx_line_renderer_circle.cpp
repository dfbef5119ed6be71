/*
 * Computes the points of a circle and writes them into the line renderer. OnEnable and the setters
 * all end in UpdateLineRenderer, which rebuilds the whole line; code that writes the public fields
 * directly must call it too.
 */
#include "fx/fx_line_renderer_circle.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/line_renderer.h"

namespace patroller {

void FXLineRendererCircle::SetVertexCount(int v) {
  vertexCount = v;
  UpdateLineRenderer();
}
void FXLineRendererCircle::SetLineWitdh(float v) {
  lineWidth = v;
  UpdateLineRenderer();
}
void FXLineRendererCircle::SetRadius(float v) {
  radius = v;
  UpdateLineRenderer();
}

engine::LineRenderer* FXLineRendererCircle::LineRenderer() {
  // A failed lookup is not remembered, so a renderer added later is found on the next call.
  if (!lineRenderer_) lineRenderer_ = GetComponent<engine::LineRenderer>();
  return lineRenderer_.Get();
}

void FXLineRendererCircle::OnEnable() {
  if (engine::LineRenderer* lr = LineRenderer()) {
    lr->loop = true;
    lr->useWorldSpace = false;
  }
  UpdateLineRenderer();
}

void FXLineRendererCircle::UpdateLineRenderer() {
  engine::LineRenderer* lr = LineRenderer();
  if (!lr) return;
  lr->widthMultiplier = lineWidth;
  // A negative count is treated as zero, which empties the line and returns before the division
  // below.
  const int n = std::max(vertexCount, 0);
  lr->SetPositionCount(n);
  if (n == 0) return;
  // Four points give steps of a quarter turn; the last point stops one step short of the first.
  const float step = 2 * engine::math::kPi / static_cast<float>(n);
  float theta = 0;  // accumulated in single precision, as designers' circles always were
  for (int i = 0; i < n; ++i) {
    lr->SetPosition(i, {std::cos(theta) * radius, 0, std::sin(theta) * radius});
    theta += step;
  }
}

}  // namespace patroller

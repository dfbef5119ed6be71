#pragma once
#include "engine/core/component.h"

namespace engine {
class LineRenderer;
}

namespace patroller {

// A flat closed circle in the object's local x-z plane, drawn by the line renderer beside it.
class FXLineRendererCircle : public engine::Component {
 public:
  int vertexCount = 40;
  float lineWidth = 0.2f;
  float radius = 2;

  int VertexCount() const { return vertexCount; }
  void SetVertexCount(int v);
  float LineWitdh() const { return lineWidth; }
  void SetLineWitdh(float v);
  float Radius() const { return radius; }
  void SetRadius(float v);
  // Found on first use; null when the object has none.
  engine::LineRenderer* LineRenderer();
  void UpdateLineRenderer();

  void OnEnable() override;

 private:
  engine::Ref<engine::LineRenderer> lineRenderer_;
};

}  // namespace patroller

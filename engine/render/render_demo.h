#pragma once
#include "engine/core/component.h"

namespace engine {

class Transform;

// A small scene that shows every part of the renderer at once: sand ground, blocks, a
// building with a hole punched through its vertex colours, an outlined figure, smoke and
// sparks, a tracer and a ring. The camera looks down 35 degrees at the origin, as the
// game's view does. Built under `parent` (the active scene's roots when null).
void BuildRenderDemo(Transform* parent = nullptr);

// Builds the demo under its own object when it wakes, so a one-line scene can show it.
class RenderDemo : public Component {
 public:
  void Awake() override;
};

}  // namespace engine

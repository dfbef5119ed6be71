#pragma once
#include "engine/render/roster.h"

namespace engine {

class MeshRenderer;
class ParticleSystem;
class LineRenderer;
class Light;
class Outline;
class PostProcessVolume;

// Every enabled drawable, kept by the components as they are enabled and disabled. It does
// not need a render system: headless runs keep it too.
struct RenderLists {
  Roster<MeshRenderer> meshRenderers;
  Roster<ParticleSystem> particleSystems;
  Roster<LineRenderer> lineRenderers;
  Roster<Light> lights;
  Roster<Outline> outlines;
  Roster<PostProcessVolume> volumes;
  static RenderLists& Get();
};

}  // namespace engine

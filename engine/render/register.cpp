/*
 * Tells the content registry which render types exist and which of their members content may set,
 * pairing each text name with a pointer to the member. One function does it in a run of chained
 * calls: enums with their value names, the Material asset, the nested structs and then the
 * components. The content system is handed the same Registry and reads JSON into these types by
 * name. The strings are what content files hold, so a C++ member can be renamed freely, while
 * changing its string breaks the files that use it.
 */
#include "engine/render/register.h"

#include "engine/content/registry.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_demo.h"
#include "engine/render/renderer.h"

namespace engine {

// A new designer-editable member needs a Field line here besides its declaration; one left out
// keeps its C++ default whatever the content author wants.
void RegisterRender(Registry& r) {
  // These value names are lower case, unlike those of the enums below, which are spelled like
  // their enumerators. A word outside the list, such as "teapot", makes the scene load fail with a
  // ContentError.
  r.Enum<PrimitiveType>("PrimitiveType", {{"none", PrimitiveType::None},
                                          {"box", PrimitiveType::Box},
                                          {"plane", PrimitiveType::Plane},
                                          {"sphere", PrimitiveType::Sphere},
                                          {"cylinder", PrimitiveType::Cylinder},
                                          {"capsule", PrimitiveType::Capsule},
                                          {"cone", PrimitiveType::Cone}});
  r.Enum<Material::Shading>(
      "MaterialShading",
      {{"Flat", Material::Shading::Flat}, {"Soft", Material::Shading::Soft}, {"Unlit", Material::Shading::Unlit}});
  r.Enum<Material::Blend>("MaterialBlend", {{"Opaque", Material::Blend::Opaque},
                                            {"Alpha", Material::Blend::Alpha},
                                            {"Additive", Material::Blend::Additive}});
  r.Enum<Light::Type>("LightType", {{"Directional", Light::Type::Directional}, {"Point", Light::Type::Point}});
  r.Enum<ParticleShapeType>("ParticleShapeType", {{"Sphere", ParticleShapeType::Sphere},
                                                  {"Hemisphere", ParticleShapeType::Hemisphere},
                                                  {"Cone", ParticleShapeType::Cone},
                                                  {"Box", ParticleShapeType::Box},
                                                  {"MeshSurface", ParticleShapeType::MeshSurface}});
  r.Enum<ParticleSimulationSpace>("ParticleSimulationSpace", {{"Local", ParticleSimulationSpace::Local},
                                                              {"World", ParticleSimulationSpace::World}});

  // The asset's name is not among the fields although content gives one: components refer to a
  // material by it, as in "material": "Mat Sand".
  r.Asset<Material>("Material")
      .Field("color", &Material::color)
      .Field("emission", &Material::emission)
      .Field("texture", &Material::texture)
      .Field("shading", &Material::shading)
      .Field("blend", &Material::blend)
      .Field("doubleSided", &Material::doubleSided)
      .Field("fog", &Material::fog);

  r.Struct<GradientKey>("GradientKey").Field("time", &GradientKey::time).Field("color", &GradientKey::color);
  r.Struct<Gradient>("Gradient").Field("keys", &Gradient::keys);
  // The numbers after count and cycles are their ranges. The lower end for cycles has to stay 0,
  // because 0 has a meaning of its own: repeat every `interval` until the cycle ends.
  r.Struct<ParticleBurst>("ParticleBurst")
      .Field("time", &ParticleBurst::time)
      .Field("count", &ParticleBurst::count, 0, 100000)
      .Field("cycles", &ParticleBurst::cycles, 0, 100000)
      .Field("interval", &ParticleBurst::interval);
  // The range is written in floats to match the field's type, where the int fields take ints. The
  // bursts are a list of the struct registered just above.
  r.Struct<ParticleEmission>("ParticleEmission")
      .Field("enabled", &ParticleEmission::enabled)
      .Field("rateOverTime", &ParticleEmission::rateOverTime, 0.f, 100000.f)
      .Field("bursts", &ParticleEmission::bursts);
  // Radius, angle, box size and mesh renderer are all open to content whatever the shape type,
  // though a given shape uses only some of them. The meshRenderer field is a reference: content
  // writes the name of an object and the field ends up on that object's MeshRenderer.
  r.Struct<ParticleShape>("ParticleShape")
      .Field("enabled", &ParticleShape::enabled)
      .Field("shapeType", &ParticleShape::shapeType)
      .Field("radius", &ParticleShape::radius)
      .Field("angle", &ParticleShape::angle)
      .Field("boxSize", &ParticleShape::boxSize)
      .Field("meshRenderer", &ParticleShape::meshRenderer);

  r.Component<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask);
  // The "mesh" field picks a primitive kind, not mesh data. The segment limit bounds the vertex
  // count, which grows with the square: a box has 6 * (n + 1)² vertices, so 4 segments give 150
  // and 256 give 396294.
  r.Component<MeshFilter>("MeshFilter")
      .Field("mesh", &MeshFilter::mesh_)
      .Field("size", &MeshFilter::size)
      .Field("segments", &MeshFilter::segments, 0, 256);
  // These members belong to the Renderer base class, so the pointers name Renderer. LineRenderer
  // below takes its material from the same base but lists no shadow fields.
  r.Component<MeshRenderer>("MeshRenderer")
      .Field("material", &Renderer::sharedMaterial)
      .Field("castShadows", &Renderer::castShadows)
      .Field("receiveShadows", &Renderer::receiveShadows);
  r.Component<Light>("Light")
      .Field("lightType", &Light::type)  // "type" names the component in content
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range);
  r.Component<RenderEnvironment>("RenderEnvironment")
      .Field("ambientLight", &RenderEnvironment::ambientLight)
      .Field("fog", &RenderEnvironment::fog)
      .Field("fogColor", &RenderEnvironment::fogColor)
      .Field("fogStartDistance", &RenderEnvironment::fogStartDistance)
      .Field("fogEndDistance", &RenderEnvironment::fogEndDistance)
      .Field("exposure", &RenderEnvironment::exposure)
      .Field("toneMapping", &RenderEnvironment::toneMapping)
      .Field("shadows", &RenderEnvironment::shadows)
      .Field("shadowDistance", &RenderEnvironment::shadowDistance)
      .Field("shadowStrength", &RenderEnvironment::shadowStrength);
  r.Component<Outline>("Outline").Field("width", &Outline::width).Field("color", &Outline::color);
  r.Component<PostProcessVolume>("PostProcessVolume")
      .Field("weight", &PostProcessVolume::weight)
      .Field("saturation", &PostProcessVolume::saturation)
      .Field("tint", &PostProcessVolume::tint)
      .Field("contrast", &PostProcessVolume::contrast)
      .Field("vignette", &PostProcessVolume::vignette)
      .Field("vignetteColor", &PostProcessVolume::vignetteColor);
  // The fields describe the effect, while its running state, such as the cycle time and the live
  // particles, is not exposed. The ranges of the start values are two-number vectors, so [0.5,
  // 1.5] for startLifetime means 0.5 to 1.5 seconds. Play, Stop and Clear are registered by name
  // and take no arguments; Emit, which needs a count, is not among them.
  r.Component<ParticleSystem>("ParticleSystem")
      .Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startDelay", &ParticleSystem::startDelay)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("maxParticles", &ParticleSystem::maxParticles, 0, 100000)
      .Field("emission", &ParticleSystem::emission)
      .Field("shape", &ParticleSystem::shape)
      .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Field("material", &ParticleSystem::material)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear);
  r.Component<LineRenderer>("LineRenderer")
      .Field("material", &Renderer::sharedMaterial)
      .Field("positions", &LineRenderer::positions)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("widthMultiplier", &LineRenderer::widthMultiplier)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("loop", &LineRenderer::loop)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
  // It has no fields to set: naming the type on an object is enough, since its Awake builds the
  // whole demo scene beneath that object.
  r.Component<RenderDemo>("RenderDemo");
}

}  // namespace engine

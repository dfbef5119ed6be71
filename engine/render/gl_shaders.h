#pragma once
// The renderer's GLSL ES 3.0 programs and the uniform locations it sets on them. Every
// call needs a current context.
#include <string>

namespace engine::gl {

// Array sizes the shaders declare.
constexpr int kMaxPointLights = 8;
constexpr int kMaxVolumes = 4;

struct ShaderSource {
  const char* vertex;
  const char* fragment;
};
// Meshes, instanced: sun, point lights, fog, texture, and the outline pass.
extern const ShaderSource kLitShader;
// Lines and particles from a streamed vertex buffer.
extern const ShaderSource kUnlitShader;
// A full-screen triangle: exposure and tone curve, then up to kMaxVolumes grading volumes.
extern const ShaderSource kPostShader;
// Depth from the sun into the shadow map.
extern const ShaderSource kShadowShader;

// Compiles and links a program; 0 with `error` set when the driver refuses it.
unsigned LinkProgram(const ShaderSource& source, std::string& error);

// Uniform locations of one program; -1 for those it does not declare.
struct Uniforms {
  int model = -1, viewProj = -1, normalMat = -1, outline = -1, viewport = -1, color = -1, emission = -1, shading = -1,
      sunDir = -1, sunColor = -1, ambient = -1, pointCount = -1, pointPos = -1, pointColor = -1, cameraPos = -1,
      fog = -1, fogColor = -1, fogRange = -1, tex = -1, outlinePass = -1, round = -1, additive = -1, scene = -1,
      count = -1, grade = -1, tint = -1, tone = -1, shadows = -1, shadowMap = -1, shadowMatrix = -1, shadowTexel = -1,
      depth = -1, softParticles = -1, nearFar = -1, vignette = -1, outScale = -1;
  explicit Uniforms(unsigned program);
};

}  // namespace engine::gl

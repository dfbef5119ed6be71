/*
 * Holds the GLSL ES 3.0 text for drawing lit meshes, their shadow depth, unlit geometry and the
 * final grading, and turns such text into linked programs. LinkProgram compiles both stages
 * through Compile and hands back a program the caller owns, or 0 with the driver's log in the
 * error string. A Uniforms object is then built from that program to look its locations up once,
 * so drawing needs no lookups by name. Attribute slots are fixed in the shader text, so vertex
 * setup elsewhere has to use the same numbers.
 */
#include "engine/render/gl_shaders.h"

#include <GLES3/gl3.h>

namespace engine::gl {

namespace {

// The matrices use one slot per column: aModel fills 4 to 7 and aNormalMat 8 to 10, which is why
// the tint starts at 11. The outline offset is multiplied by clip.w to cancel the perspective
// divide, so its width does not shrink with distance. With uOutline 3 and a viewport 1200 wide,
// the shift is 3 * 2 / 1200 = 0.005 of clip space, or 3 pixels. Normals with no direction on
// screen are left unshifted to avoid dividing by zero.
constexpr const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
// Per instance: one draw covers every renderer with the same mesh and material.
layout(location = 4) in mat4 aModel;
layout(location = 8) in mat3 aNormalMat;
layout(location = 11) in vec4 aTint;
layout(location = 12) in vec3 aEmission;
uniform mat4 uViewProj;
uniform float uOutline;   // pixels; 0 outside the outline pass
uniform vec2 uViewport;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
flat out vec4 vTint;
flat out vec3 vEmission;
void main() {
  vec4 w = aModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(aNormalMat * aNormal);
  vColor = aColor;
  vUV = aUV;
  vTint = aTint;
  vEmission = aEmission;
  vec4 clip = uViewProj * w;
  if (uOutline > 0.0) {
    // Push the silhouette out by a constant number of pixels.
    vec2 d = (uViewProj * vec4(vNormal, 0.0)).xy;
    float l = length(d);
    if (l > 1e-6) clip.xy += d / l * uOutline * 2.0 / uViewport * clip.w;
  }
  gl_Position = clip;
}
)";

// Flat shading rebuilds one normal per triangle from the screen derivatives of vWorld; swapping
// the operands of that cross product would negate it. Point lights fall off with the square of the
// remaining range: at distance 5 of range 10 the factor is 0.25. SunVisibility shifts the point
// along its normal and pulls its depth nearer so that a surface does not shade itself, and treats
// points outside the map as lit. With strength 0.7, full shade keeps 0.3 of the sun. The outline
// pass skips light but still gets fog and uOutScale.
constexpr const char* kLitFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
flat in vec4 vTint;
flat in vec3 vEmission;
uniform vec4 uColor;      // the outline's colour
uniform int uShading;   // 0 flat, 1 soft, 2 unlit
uniform vec3 uSunDir;   // direction the light travels
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[8];   // xyz, range
uniform vec3 uPointColor[8];
uniform vec3 uCameraPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform sampler2D uTex;
uniform int uOutlinePass;
uniform int uShadows;
uniform mediump sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;   // world to the shadow map's [0, 1] cube
uniform vec2 uShadowTexel;    // one texel of the map; x: strength of the shade
uniform float uOutScale;      // light to the target's range
out vec4 oColor;
// How much of the sun reaches this point: 3 x 3 filtered taps, soft at the edges.
float SunVisibility(vec3 n) {
  vec4 p = uShadowMatrix * vec4(vWorld + n * 0.06, 1.0);
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel.y * 1.5, p.z - 0.0008));
  return mix(1.0, lit / 9.0, uShadowTexel.x);
}
void main() {
  // Vertex alpha is presence: 0 punches a hole.
  if (vColor.a < 0.5) discard;
  vec3 rgb;
  float alpha;
  if (uOutlinePass == 1) {
    rgb = uColor.rgb;
    alpha = uColor.a;
  } else {
    vec4 base = vTint * vec4(vColor.rgb, 1.0) * texture(uTex, vUV);
    alpha = base.a;
    if (uShading == 2) {
      rgb = base.rgb;
    } else {
      vec3 n = uShading == 0 ? normalize(cross(dFdy(vWorld), dFdx(vWorld))) : normalize(vNormal);
      if (uShading == 1 && !gl_FrontFacing) n = -n;
      float sun = max(dot(n, -uSunDir), 0.0);
      if (uShadows == 1 && sun > 0.0) sun *= SunVisibility(n);
      vec3 light = uAmbient + uSunColor * sun;
      for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / max(uPointPos[i].w, 1e-4), 0.0, 1.0);
        light += uPointColor[i] * att * att * max(dot(n, d / max(dist, 1e-4)), 0.0);
      }
      rgb = base.rgb * light;
    }
    rgb += vEmission;
  }
  if (uFog == 1) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  oColor = vec4(rgb * uOutScale, alpha);
}
)";

// Depth only, from the sun: the same instanced meshes, holes included.
constexpr const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out float vPresence;
void main() {
  vPresence = aColor.a;
  gl_Position = uViewProj * (aModel * vec4(aPos, 1.0));
}
)";

// There is no colour output because the depth write alone makes the shadow map. The threshold has
// to stay equal to the one in kLitFs, or holes in a mesh would differ from the holes in its
// shadow.
constexpr const char* kShadowFs = R"(#version 300 es
precision mediump float;
in float vPresence;
void main() {
  if (vPresence < 0.5) discard;
}
)";

// Positions arrive in world space, so there is no model matrix and vWorld is simply aPos, which
// the fog distance relies on.
constexpr const char* kUnlitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vUV = aUV;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// EyeDepth undoes a perspective projection: depth 0 gives the near distance and depth 1 the far
// one. Soft particles compare the two distances over 1.2 units, so a surface 0.6 behind the sprite
// halves its alpha. The depth is fetched by gl_FragCoord, so uDepth must match the target pixel
// for pixel. A round sprite is solid out to half its radius and fades to nothing at the rim.
constexpr const char* kUnlitFs = R"(#version 300 es
precision highp float;
in vec4 vColor;
in vec2 vUV;
in vec3 vWorld;
uniform vec4 uColor;
uniform int uRound;   // particles: a soft disc
uniform int uAdditive;
uniform vec3 uCameraPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform sampler2D uTex;
uniform int uSoftParticles;
uniform highp sampler2D uDepth;   // the opaque scene's depth, one texel per pixel
uniform vec2 uNearFar;
uniform float uOutScale;
out vec4 oColor;
float EyeDepth(float d) {
  float z = d * 2.0 - 1.0;
  return 2.0 * uNearFar.x * uNearFar.y / (uNearFar.y + uNearFar.x - z * (uNearFar.y - uNearFar.x));
}
void main() {
  vec4 c = vColor * uColor * texture(uTex, vUV);
  if (uRound == 1) c.a *= 1.0 - smoothstep(0.5, 1.0, length(vUV * 2.0 - 1.0));
  if (uRound == 1 && uSoftParticles == 1) {
    // Fade where the sprite meets a surface instead of cutting a hard line into it.
    float behind = EyeDepth(texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r) - EyeDepth(gl_FragCoord.z);
    c.a *= clamp(behind / 1.2, 0.0, 1.0);
  }
  if (uFog == 1) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
    // Additive light fades out in fog instead of turning fog-coloured.
    if (uAdditive == 1) c.a *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f);
  }
  if (c.a <= 0.0) discard;
  oColor = vec4(c.rgb * uOutScale, c.a);
}
)";

// Needs no vertex buffer: a draw of three vertices turns IDs 0, 1 and 2 into (-1,-1), (3,-1) and
// (-1,3) in clip space. That one triangle covers the whole screen, and vUV runs from 0 to 1 across
// the visible part.
constexpr const char* kPostVs = R"(#version 300 es
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Only uTone.x scales the scene's values here, so a range factor applied when the scene was drawn
// must be undone through it. Both tone branches clamp to 0..1 before grading. Each volume grades
// the result of the one before, so their order matters. Contrast pivots on 0.5: a value of 0.7 at
// contrast 1.5 becomes 0.8.
constexpr const char* kPostFs = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uScene;
uniform int uCount;
uniform vec4 uGrade[4];   // weight, saturation, contrast, vignette
uniform vec3 uTint[4];
uniform vec3 uVignette[4];
uniform vec2 uTone;   // x: exposure, y: 1 for the filmic curve
out vec4 oColor;
// A filmic shoulder: mid tones kept, highlights rolled off before they clip to white.
vec3 Filmic(vec3 x) {
  return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
  vec3 c = texture(uScene, vUV).rgb;
  if (uTone.y > 0.5) c = Filmic(c * uTone.x);
  else c = clamp(c * uTone.x, 0.0, 1.0);
  for (int i = 0; i < 4; ++i) {
    if (i >= uCount) break;
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    vec3 g = mix(vec3(l), c, uGrade[i].y) * uTint[i];
    g = (g - 0.5) * uGrade[i].z + 0.5;
    c = mix(c, clamp(g, 0.0, 1.0), uGrade[i].x);
    if (uGrade[i].w > 0.0) {
      float edge = smoothstep(0.36, 0.7, length(vUV - 0.5));  // full in the corners
      c = mix(c, uVignette[i], clamp(uGrade[i].x * uGrade[i].w * edge, 0.0, 1.0));
    }
  }
  oColor = vec4(c, 1.0);
}
)";

// Returns a shader object the caller must delete, or 0 after putting the driver's log in `error`.
unsigned Compile(GLenum type, const char* src, std::string& error) {
  unsigned s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled so that it is a valid string even if the driver writes no log; a longer log is
    // cut to fit.
    char buf[2048] = {};
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    error = std::string("shader: ") + buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// A const at namespace scope is private to its file unless declared extern first, so the header's
// declarations are what let other files link to these four.
const ShaderSource kLitShader{kLitVs, kLitFs};
const ShaderSource kUnlitShader{kUnlitVs, kUnlitFs};
const ShaderSource kPostShader{kPostVs, kPostFs};
const ShaderSource kShadowShader{kShadowVs, kShadowFs};

// Leaves no GL object behind on failure, whichever of the three steps fails. `error` is written
// only then, so callers test the returned 0 and not the string.
unsigned LinkProgram(const ShaderSource& source, std::string& error) {
  unsigned v = Compile(GL_VERTEX_SHADER, source.vertex, error);
  if (!v) return 0;
  unsigned f = Compile(GL_FRAGMENT_SHADER, source.fragment, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program. Dropping
  // both here, before the status check, means neither outcome has to clean them up.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    error = std::string("program: ") + buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Needs a program that has linked. GL returns -1 for a name the program does not use and ignores
// values set at -1, so this one struct can serve programs with different uniforms. The locations
// hold for this program only.
Uniforms::Uniforms(unsigned p) {
  auto at = [p](const char* n) { return glGetUniformLocation(p, n); };
  model = at("uModel");
  viewProj = at("uViewProj");
  normalMat = at("uNormalMat");
  outline = at("uOutline");
  viewport = at("uViewport");
  color = at("uColor");
  emission = at("uEmission");
  shading = at("uShading");
  sunDir = at("uSunDir");
  sunColor = at("uSunColor");
  ambient = at("uAmbient");
  pointCount = at("uPointCount");
  // The bare name of an array gives the location of its first element, so one glUniform call with
  // a count can fill it. The same goes for pointColor, grade, tint and vignette.
  pointPos = at("uPointPos");
  pointColor = at("uPointColor");
  cameraPos = at("uCameraPos");
  fog = at("uFog");
  fogColor = at("uFogColor");
  fogRange = at("uFogRange");
  tex = at("uTex");
  outlinePass = at("uOutlinePass");
  round = at("uRound");
  additive = at("uAdditive");
  scene = at("uScene");
  count = at("uCount");
  grade = at("uGrade");
  tint = at("uTint");
  vignette = at("uVignette");
  tone = at("uTone");
  shadows = at("uShadows");
  shadowMap = at("uShadowMap");
  shadowMatrix = at("uShadowMatrix");
  shadowTexel = at("uShadowTexel");
  depth = at("uDepth");
  softParticles = at("uSoftParticles");
  nearFar = at("uNearFar");
  outScale = at("uOutScale");
}

}  // namespace engine::gl

#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>
#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_lists.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

constexpr int kMaxPointLights = 8;
constexpr int kMaxVolumes = 4;

const char* kLitVs = R"(#version 300 es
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

const char* kLitFs = R"(#version 300 es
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
out vec4 oColor;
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
      vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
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
  oColor = vec4(rgb, alpha);
}
)";

const char* kUnlitVs = R"(#version 300 es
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

const char* kUnlitFs = R"(#version 300 es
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
out vec4 oColor;
void main() {
  vec4 c = vColor * uColor * texture(uTex, vUV);
  if (uRound == 1) c.a *= 1.0 - smoothstep(0.5, 1.0, length(vUV * 2.0 - 1.0));
  if (uFog == 1) {
    float f = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
    // Additive light fades out in fog instead of turning fog-coloured.
    if (uAdditive == 1) c.a *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f);
  }
  if (c.a <= 0.0) discard;
  oColor = c;
}
)";

const char* kPostVs = R"(#version 300 es
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kPostFs = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uScene;
uniform int uCount;
uniform vec4 uGrade[4];   // weight, saturation, contrast, unused
uniform vec3 uTint[4];
out vec4 oColor;
void main() {
  vec3 c = texture(uScene, vUV).rgb;
  for (int i = 0; i < 4; ++i) {
    if (i >= uCount) break;
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    vec3 g = mix(vec3(l), c, uGrade[i].y) * uTint[i];
    g = (g - 0.5) * uGrade[i].z + 0.5;
    c = mix(c, clamp(g, 0.0, 1.0), uGrade[i].x);
  }
  oColor = vec4(c, 1.0);
}
)";

unsigned Compile(GLenum type, const char* src, std::string& error) {
  unsigned s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    error = std::string("shader: ") + buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned Link(const char* vs, const char* fs, std::string& error) {
  unsigned v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  unsigned f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  unsigned p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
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

// Blending never changes the frame's alpha: a finished frame is opaque.
void BlendAdditive() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }
void BlendAlpha() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE); }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

struct Plane {
  Vec3 n;
  float d;
};
// The six planes of a view-projection's frustum, normals pointing inwards.
void FrustumPlanes(const Mat4& m, Plane out[6]) {
  Mat4 t = glm::transpose(m);
  Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(Vec3(rows[i]));
    out[i] = {Vec3(rows[i]) / len, rows[i].w / len};
  }
}

}  // namespace

struct GlRenderer::Uniforms {
  int model = -1, viewProj = -1, normalMat = -1, outline = -1, viewport = -1, color = -1, emission = -1, shading = -1,
      sunDir = -1, sunColor = -1, ambient = -1, pointCount = -1, pointPos = -1, pointColor = -1, cameraPos = -1,
      fog = -1, fogColor = -1, fogRange = -1, tex = -1, outlinePass = -1, round = -1, additive = -1, scene = -1,
      count = -1, grade = -1, tint = -1;
  explicit Uniforms(unsigned p) {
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
  }
};

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(error)) return nullptr;
  return r;
}

bool GlRenderer::Init(std::string& error) {
  litProgram_ = Link(kLitVs, kLitFs, error);
  if (!litProgram_) return false;
  unlitProgram_ = Link(kUnlitVs, kUnlitFs, error);
  if (!unlitProgram_) return false;
  postProgram_ = Link(kPostVs, kPostFs, error);
  if (!postProgram_) return false;
  lit_ = std::make_unique<Uniforms>(litProgram_);
  unlit_ = std::make_unique<Uniforms>(unlitProgram_);
  post_ = std::make_unique<Uniforms>(postProgram_);

  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DynVertex), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(16));
  glGenVertexArrays(1, &postVao_);
  glGenBuffers(1, &instanceVbo_);
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [name, t] : textures_)
    if (t != whiteTexture_) glDeleteTextures(1, &t);
  glDeleteTextures(1, &whiteTexture_);
  FreeTarget(scene_);
  FreeTarget(graded_);
  glDeleteBuffers(1, &dynVbo_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteVertexArrays(1, &postVao_);
  glDeleteProgram(litProgram_);
  glDeleteProgram(unlitProgram_);
  glDeleteProgram(postProgram_);
}

void GlRenderer::BindInstances(size_t offset) {
  auto at = [offset](size_t field) { return reinterpret_cast<void*>(offset + field); };
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, model) + c * 16));
  for (int c = 0; c < 3; ++c)
    glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, normal) + c * 12));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, color)));
  glVertexAttribPointer(12, 3, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, emission)));
}

void GlRenderer::FreeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}

void GlRenderer::EnsureTarget(Target& t, int w, int h, bool withDepth) {
  if (t.fbo && t.width == w && t.height == h) return;
  FreeTarget(t);
  t.width = w;
  t.height = h;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (withDepth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::Error("Render: the {}x{} frame buffer is incomplete", w, h);
}

GlRenderer::GpuMesh& GlRenderer::Upload(const Mesh& m) {
  GpuMesh& g = meshes_[m.id()];
  g.lastUsed = frame_;
  if (g.vao && g.version == m.version()) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  struct V {
    float p[3], n[3];
    uint8_t c[4];
    float uv[2];
  };
  const auto& pos = m.vertices();
  const auto& nor = m.normals();
  const auto& col = m.colors32();
  const auto& uv = m.uv();
  std::vector<V> verts(pos.size());
  for (size_t i = 0; i < pos.size(); ++i) {
    V& v = verts[i];
    std::memcpy(v.p, &pos[i], sizeof v.p);
    Vec3 n = i < nor.size() ? nor[i] : Vec3(0, 1, 0);
    std::memcpy(v.n, &n, sizeof v.n);
    Color32 c = i < col.size() ? col[i] : Color32{};
    v.c[0] = c.r;
    v.c[1] = c.g;
    v.c[2] = c.b;
    v.c[3] = c.a;
    Vec2 t = i < uv.size() ? uv[i] : Vec2(0);
    v.uv[0] = t.x;
    v.uv[1] = t.y;
  }
  // Indices that name a missing vertex would read past the buffer: drop their triangles.
  std::vector<uint32_t> idx;
  const auto& tris = m.triangles();
  idx.reserve(tris.size());
  for (size_t i = 0; i + 2 < tris.size(); i += 3)
    if (tris[i] < pos.size() && tris[i + 1] < pos.size() && tris[i + 2] < pos.size())
      idx.insert(idx.end(), {tris[i], tris[i + 1], tris[i + 2]});
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, c)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
  for (int a = 4; a <= 12; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.version = m.version();
  g.indexCount = static_cast<int>(idx.size());
  return g;
}

unsigned GlRenderer::Texture(const std::string& file) {
  if (file.empty()) return whiteTexture_;
  auto it = textures_.find(file);
  if (it != textures_.end()) return it->second;
  std::string path = file;
  if (Runtime* rt = Runtime::Current())
    if (auto* cs = rt->GetSystem<content::ContentSystem>()) path = cs->root() + "/" + file;
  int w = 0, h = 0, n = 0;
  stbi_set_flip_vertically_on_load(1);
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  unsigned tex = whiteTexture_;
  if (!data) {
    log::Error("Render: cannot load the texture '{}'", path);
  } else {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    stbi_image_free(data);
  }
  textures_[file] = tex;
  return tex;
}

void GlRenderer::Evict() {
  // Meshes not drawn for a few seconds are likely gone; their id never returns.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > 300) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::Render(int width, int height, RenderStats& stats) {
  ++frame_;
  stats.drawCalls = stats.meshesDrawn = stats.meshesCulled = stats.particlesDrawn = 0;
  width = std::max(1, width);
  height = std::max(1, height);
  EnsureTarget(scene_, width, height, true);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  glViewport(0, 0, width, height);

  std::vector<Camera*> cams;
  for (Camera* c : Camera::allCameras())
    if (c->isActiveAndEnabled()) cams.push_back(c);
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  if (cams.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (size_t i = 0; i < cams.size(); ++i) DrawCamera(*cams[i], i == 0, stats);
  last_ = &scene_;
  PostProcess(stats);
  if (frame_ % 120 == 0) Evict();
}

void GlRenderer::DrawCamera(const Camera& cam, bool clearColor, RenderStats& stats) {
  Color bg = cam.backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  glDepthMask(GL_TRUE);
  glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);

  const Mat4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
  const Vec3 camPos = cam.transform().position();
  Plane planes[6];
  FrustumPlanes(viewProj, planes);

  // Lights: the sun and the nearest point lights.
  Vec3 sunDir(0, -1, 0), sunColor(0);
  std::vector<const Light*> points;
  for (const Light* l : RenderLists::Get().lights.items()) {
    if (!l->isActiveAndEnabled()) continue;
    if (l->type == Light::Type::Directional) {
      if (sunColor == Vec3(0)) {
        sunDir = l->transform().forward();
        sunColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
      }
    } else if (l->intensity > 0 && l->range > 0) {
      points.push_back(l);
    }
  }
  std::stable_sort(points.begin(), points.end(), [&](const Light* a, const Light* b) {
    return glm::distance(a->transform().position(), camPos) < glm::distance(b->transform().position(), camPos);
  });
  if (points.size() > kMaxPointLights) points.resize(kMaxPointLights);

  glUseProgram(litProgram_);
  const Uniforms& u = *lit_;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(u.sunDir, sunDir.x, sunDir.y, sunDir.z);
  glUniform3f(u.sunColor, sunColor.x, sunColor.y, sunColor.z);
  const Color amb = RenderSettings::ambientLight;
  glUniform3f(u.ambient, amb.r, amb.g, amb.b);
  Vec4 pp[kMaxPointLights];
  Vec3 pc[kMaxPointLights];
  for (size_t i = 0; i < points.size(); ++i) {
    pp[i] = Vec4(points[i]->transform().position(), points[i]->range);
    pc[i] = Vec3(points[i]->color.r, points[i]->color.g, points[i]->color.b) * points[i]->intensity;
  }
  glUniform1i(u.pointCount, static_cast<int>(points.size()));
  if (!points.empty()) {
    glUniform4fv(u.pointPos, static_cast<int>(points.size()), &pp[0][0]);
    glUniform3fv(u.pointColor, static_cast<int>(points.size()), &pc[0][0]);
  }
  glUniform3f(u.cameraPos, camPos.x, camPos.y, camPos.z);
  const Color fc = RenderSettings::fogColor;
  glUniform3f(u.fogColor, fc.r, fc.g, fc.b);
  glUniform2f(u.fogRange, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  glUniform2f(u.viewport, float(scene_.width), float(scene_.height));
  glUniform1i(u.tex, 0);
  glUniform1f(u.outline, 0);
  glUniform1i(u.outlinePass, 0);
  glActiveTexture(GL_TEXTURE0);

  struct Item {
    const MeshRenderer* r;
    const Mesh* mesh;
    const Material* material;
    const Mat4* model;
    float dist;
  };
  std::vector<Item> opaque, blended;
  opaque.reserve(RenderLists::Get().meshRenderers.items().size());
  for (const MeshRenderer* r : RenderLists::Get().meshRenderers.items()) {
    if (!r->isActiveAndEnabled()) continue;
    if (!(static_cast<uint32_t>(cam.cullingMask) & (1u << (r->gameObject().layer() & 31)))) continue;
    const MeshFilter* f = r->GetComponent<MeshFilter>();
    const Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
    if (!mesh || mesh->triangles().empty()) continue;
    const Mat4& model = r->transform().localToWorldMatrix();
    Vec3 centre = Vec3(model * Vec4((mesh->boundsMin() + mesh->boundsMax()) * 0.5f, 1));
    float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    float radius = glm::length(mesh->boundsMax() - mesh->boundsMin()) * 0.5f * scale;
    bool inside = true;
    for (const Plane& p : planes)
      if (glm::dot(p.n, centre) + p.d < -radius) {
        inside = false;
        break;
      }
    if (!inside) {
      ++stats.meshesCulled;
      continue;
    }
    Item it{r, mesh, r->material(), &model, glm::distance(centre, camPos)};
    (it.material->blend == Material::Blend::Opaque ? opaque : blended).push_back(it);
  }
  // Same material and mesh side by side: each run is one instanced draw.
  std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
    return a.material != b.material ? a.material < b.material : a.mesh->id() < b.mesh->id();
  });
  std::stable_sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });

  // Uploads the items' instance data, then draws each run of equal mesh and material.
  auto drawItems = [&](const std::vector<Item>& items, bool outlinePass) {
    if (items.empty()) return;
    instances_.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      Instance& in = instances_[i];
      const Mat4& m = *items[i].model;
      std::memcpy(in.model, &m[0][0], sizeof in.model);
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
      std::memcpy(in.normal, &nm[0][0], sizeof in.normal);
      Color c = items[i].r->EffectiveColor();
      Color e = items[i].r->EffectiveEmission();
      in.color[0] = c.r, in.color[1] = c.g, in.color[2] = c.b, in.color[3] = c.a;
      in.emission[0] = e.r, in.emission[1] = e.g, in.emission[2] = e.b;
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);
    for (size_t first = 0; first < items.size();) {
      size_t last = first + 1;
      while (last < items.size() && items[last].mesh == items[first].mesh && items[last].material == items[first].material)
        ++last;
      const Material* m = items[first].material;
      GpuMesh& g = Upload(*items[first].mesh);
      if (!outlinePass) {
        glUniform1i(u.shading, static_cast<int>(m->shading));
        glUniform1i(u.fog, RenderSettings::fog && m->fog ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, Texture(m->texture));
        if (m->doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        if (m->blend == Material::Blend::Additive) BlendAdditive();
        else if (m->blend == Material::Blend::Alpha) BlendAlpha();
      }
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      BindInstances(first * sizeof(Instance));
      glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<int>(last - first));
      ++stats.drawCalls;
      first = last;
    }
  };

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  drawItems(opaque, false);
  stats.meshesDrawn += static_cast<int>(opaque.size());

  // Outlines: back faces pushed out, drawn behind the object's own front faces.
  bool anyOutline = false;
  std::vector<Item> outlined;
  for (const Outline* o : RenderLists::Get().outlines.items()) {
    if (!o->isActiveAndEnabled() || o->width <= 0) continue;
    if (!anyOutline) {
      anyOutline = true;
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glUniform1i(u.outlinePass, 1);
      glUniform1i(u.fog, RenderSettings::fog ? 1 : 0);
    }
    glUniform1f(u.outline, o->width);
    glUniform4f(u.color, o->color.r, o->color.g, o->color.b, 1);
    outlined.clear();
    for (const MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>()) {
      if (!r->isActiveAndEnabled()) continue;
      const MeshFilter* f = r->GetComponent<MeshFilter>();
      const Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
      if (!mesh || mesh->triangles().empty()) continue;
      outlined.push_back({r, mesh, r->material(), &r->transform().localToWorldMatrix(), 0});
    }
    drawItems(outlined, true);
  }
  if (anyOutline) {
    glCullFace(GL_BACK);
    glUniform1i(u.outlinePass, 0);
    glUniform1f(u.outline, 0);
  }

  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  drawItems(blended, false);
  stats.meshesDrawn += static_cast<int>(blended.size());
  DrawDynamic(viewProj, camPos, stats, cam);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void GlRenderer::DrawDynamic(const Mat4& viewProj, const Vec3& camPos, RenderStats& stats, const Camera& cam) {
  glUseProgram(unlitProgram_);
  const Uniforms& u = *unlit_;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(u.cameraPos, camPos.x, camPos.y, camPos.z);
  const Color fc = RenderSettings::fogColor;
  glUniform3f(u.fogColor, fc.r, fc.g, fc.b);
  glUniform2f(u.fogRange, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  glUniform1i(u.tex, 0);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);

  const Vec3 camRight = cam.transform().right(), camUp = cam.transform().up();
  auto push = [&](const Vec3& p, const Color& c, float uu, float vv) {
    dyn_.push_back({p.x, p.y, p.z, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a), uu, vv});
  };
  auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& ca, const Color& cb,
                  const Color& cc, const Color& cd) {
    // a b c, a c d
    push(a, ca, 0, 0);
    push(b, cb, 1, 0);
    push(c, cc, 1, 1);
    push(a, ca, 0, 0);
    push(c, cc, 1, 1);
    push(d, cd, 0, 1);
  };
  auto flush = [&](const Material* m, bool round) {
    if (dyn_.empty()) return;
    glUniform4f(u.color, m->color.r, m->color.g, m->color.b, m->color.a);
    glUniform1i(u.round, round ? 1 : 0);
    bool additive = m->blend == Material::Blend::Additive;
    glUniform1i(u.additive, additive ? 1 : 0);
    glUniform1i(u.fog, RenderSettings::fog && m->fog ? 1 : 0);
    if (additive) BlendAdditive();
    else BlendAlpha();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture(m->texture));
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dyn_.size() * sizeof(DynVertex)), dyn_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(dyn_.size()));
    ++stats.drawCalls;
    dyn_.clear();
  };

  for (const LineRenderer* l : RenderLists::Get().lineRenderers.items()) {
    if (!l->isActiveAndEnabled()) continue;
    if (!(static_cast<uint32_t>(cam.cullingMask) & (1u << (l->gameObject().layer() & 31)))) continue;
    std::vector<Vec3> pts = l->WorldPoints();
    if (pts.size() < 2) continue;
    const Color lc = l->EffectiveColor();
    // Segment lengths, so widths and colours run along the line's length.
    std::vector<float> along(pts.size(), 0);
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + glm::distance(pts[i - 1], pts[i]);
    float total = std::max(along.back(), 1e-6f);
    std::vector<Vec3> left(pts.size()), right(pts.size());
    std::vector<Color> cols(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      Vec3 tangent = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
      if (i > 0 && i + 1 < pts.size()) tangent = pts[i + 1] - pts[i - 1];
      Vec3 side = math::Normalized(glm::cross(math::Normalized(tangent), camPos - pts[i]));
      float t = along[i] / total;
      float w = (l->startWidth + (l->endWidth - l->startWidth) * t) * l->widthMultiplier * 0.5f;
      left[i] = pts[i] - side * w;
      right[i] = pts[i] + side * w;
      Color c = Lerp(l->startColor, l->endColor, t);
      cols[i] = {c.r * lc.r, c.g * lc.g, c.b * lc.b, c.a * lc.a};
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      quad(left[i], right[i], right[i + 1], left[i + 1], cols[i], cols[i], cols[i + 1], cols[i + 1]);
    // The line's own colour is in the vertices; the material adds only blend and texture.
    Material plain = *l->material();
    plain.color = Color::White();
    flush(&plain, false);
  }

  static Material* defaultParticle = [] {
    Material* m = Material::Create("Default-Particle");
    m->blend = Material::Blend::Additive;
    m->shading = Material::Shading::Unlit;
    return m;
  }();
  for (const ParticleSystem* ps : RenderLists::Get().particleSystems.items()) {
    if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
    if (!(static_cast<uint32_t>(cam.cullingMask) & (1u << (ps->gameObject().layer() & 31)))) continue;
    // Far to near inside one system, so alpha-blended smoke layers correctly.
    std::vector<std::pair<float, const ParticleSystem::Particle*>> order;
    order.reserve(ps->particles().size());
    for (const auto& p : ps->particles()) order.emplace_back(glm::distance(ps->WorldPosition(p), camPos), &p);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [d, p] : order) {
      Vec3 c = ps->WorldPosition(*p);
      float h = ps->CurrentSize(*p) * 0.5f;
      Color col = ps->CurrentColor(*p);
      Vec3 r = camRight * h, up = camUp * h;
      quad(c - r - up, c + r - up, c + r + up, c - r + up, col, col, col, col);
      ++stats.particlesDrawn;
    }
    flush(ps->material ? ps->material : defaultParticle, true);
  }
  glEnable(GL_CULL_FACE);
}

void GlRenderer::PostProcess(RenderStats& stats) {
  const PostProcessVolume* vols[kMaxVolumes];
  int n = 0;
  for (const PostProcessVolume* v : RenderLists::Get().volumes.items())
    if (v->isActiveAndEnabled() && v->weight > 0 && n < kMaxVolumes) vols[n++] = v;
  if (n == 0) return;
  EnsureTarget(graded_, scene_.width, scene_.height, false);
  glBindFramebuffer(GL_FRAMEBUFFER, graded_.fbo);
  glViewport(0, 0, graded_.width, graded_.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(postProgram_);
  Vec4 grade[kMaxVolumes];
  Vec3 tint[kMaxVolumes];
  for (int i = 0; i < n; ++i) {
    grade[i] = {std::clamp(vols[i]->weight, 0.f, 1.f), vols[i]->saturation, vols[i]->contrast, 0};
    tint[i] = {vols[i]->tint.r, vols[i]->tint.g, vols[i]->tint.b};
  }
  glUniform1i(post_->count, n);
  glUniform4fv(post_->grade, n, &grade[0][0]);
  glUniform3fv(post_->tint, n, &tint[0][0]);
  glUniform1i(post_->scene, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_.color);
  glBindVertexArray(postVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats.drawCalls;
  glEnable(GL_DEPTH_TEST);
  last_ = &graded_;
}

void GlRenderer::Present(int width, int height) {
  if (!last_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, last_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, last_->width, last_->height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Finish() const { glFinish(); }

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!last_) return false;
  width = last_->width;
  height = last_->height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, last_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom-up; images are top-down.
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(rgba.data() + static_cast<size_t>(y) * row, raw.data() + static_cast<size_t>(height - 1 - y) * row, row);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine

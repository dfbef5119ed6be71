/*
 * Draws a frame with OpenGL ES 3 in stages, each reading what the one before it made. Cameras draw
 * into draw_, which may be multisampled; it is resolved into scene_, graded into graded_ and
 * overlaid with the UI, and last_ points at the result for Present and ReadPixels. For each camera
 * the shadow map comes first, then opaque meshes, outlines, blended meshes, lines and particles.
 * Mesh buffers and textures are made on first use and kept in maps. The methods share GL's global
 * state, so they rely on the bindings, depth mask and active texture unit left by the previous
 * step.
 */
#include "engine/render/gl_renderer.h"

#include <GLES3/gl3.h>
#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>

#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/gl_ui_pass.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_lists.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Blending never changes the frame's alpha: a finished frame is opaque.
void BlendAdditive() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }
// A source colour of 0.6 with alpha 0.25 over 0.2 gives 0.6 * 0.25 + 0.2 * 0.75 = 0.3.
void BlendAlpha() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE); }

// Adding 0.5 before the cast rounds to the nearest byte instead of down: 0.5 gives 127.5 + 0.5, so
// 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Points p with dot(n, p) + d >= 0 are on the inner side. n is unit length, so that sum is a
// distance in world units.
struct Plane {
  Vec3 n;
  float d;
};
// The six planes of a view-projection's frustum, normals pointing inwards.
void FrustumPlanes(const Mat4& m, Plane out[6]) {
  // glm stores columns, so the transpose makes t[i] the matrix's row i. A point is inside when its
  // clip coordinates satisfy -w <= x <= w, and the same for y and z. x + w is the point's dot
  // product with row 3 plus row 0, which gives the first plane.
  Mat4 t = glm::transpose(m);
  Vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (int i = 0; i < 6; ++i) {
    // Without dividing by the normal's length the plane's value would not be a distance, and
    // SphereInside could not compare it with a radius.
    float len = glm::length(Vec3(rows[i]));
    out[i] = {Vec3(rows[i]) / len, rows[i].w / len};
  }
}

// The mesh's bounding sphere in the world; false when it lies wholly outside one plane.
bool SphereInside(const Mesh& mesh, const Mat4& model, const Plane planes[6], Vec3& centre) {
  centre = Vec3(model * Vec4((mesh.boundsMin() + mesh.boundsMax()) * 0.5f, 1));
  // The largest axis scale, so that a stretched mesh still fits in its sphere. A box of side 1 has
  // a half diagonal of 0.866; scaled by (1, 3, 1) the radius becomes about 2.6.
  float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  float radius = glm::length(mesh.boundsMax() - mesh.boundsMin()) * 0.5f * scale;
  for (int i = 0; i < 6; ++i)
    if (glm::dot(planes[i].n, centre) + planes[i].d < -radius) return false;
  // Passing all six tests does not prove that the sphere is visible: near a corner of the frustum
  // it can be outside and still pass. That costs an extra draw, not a missing mesh.
  return true;
}

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(error)) return nullptr;
  return r;
}

// Links the programs first, since gl::Uniforms is built from a linked program, then makes the
// buffers and the texture that draws share. On false, Create drops the half-built renderer and its
// destructor frees what was made; GL ignores a delete of name 0.
bool GlRenderer::Init(std::string& error) {
  litProgram_ = gl::LinkProgram(gl::kLitShader, error);
  if (!litProgram_) return false;
  unlitProgram_ = gl::LinkProgram(gl::kUnlitShader, error);
  if (!unlitProgram_) return false;
  postProgram_ = gl::LinkProgram(gl::kPostShader, error);
  if (!postProgram_) return false;
  shadowProgram_ = gl::LinkProgram(gl::kShadowShader, error);
  if (!shadowProgram_) return false;
  shadow_ = std::make_unique<gl::Uniforms>(shadowProgram_);
  lit_ = std::make_unique<gl::Uniforms>(litProgram_);
  unlit_ = std::make_unique<gl::Uniforms>(unlitProgram_);
  post_ = std::make_unique<gl::Uniforms>(postProgram_);
  ui_ = GlUiPass::Create(error);
  if (!ui_) return false;
  // Every program is linked: the compiler's library of built-in functions (10 MB on a software
  // renderer) can go. A later link would build it again.
  glReleaseShaderCompiler();
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);

  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  // Matches DynVertex: three floats of position, four colour bytes at 12, two texture coordinates
  // at 16. The locations are those Upload uses, with 1, the normal, left off since these vertices
  // have none.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DynVertex), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(DynVertex), reinterpret_cast<void*>(16));
  glGenVertexArrays(1, &postVao_);
  glGenBuffers(1, &instanceVbo_);
  glBindVertexArray(0);

  // Materials without a texture, and those whose file cannot be loaded, get this one white pixel,
  // so that a draw has a texture bound in either case.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL keeps an error until it is asked for, so this one check covers the setup calls above it.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  // The deletes need the GL context to be current, so the renderer has to be destroyed before the
  // context is.
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // Names whose file failed to load share whiteTexture_, which is deleted once below.
  for (auto& [name, t] : textures_)
    if (t != whiteTexture_) glDeleteTextures(1, &t);
  glDeleteTextures(1, &whiteTexture_);
  FreeTarget(draw_);
  FreeTarget(scene_);
  FreeTarget(graded_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowMap_) glDeleteTextures(1, &shadowMap_);
  glDeleteProgram(shadowProgram_);
  glDeleteBuffers(1, &dynVbo_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &dynVao_);
  glDeleteVertexArrays(1, &postVao_);
  glDeleteProgram(litProgram_);
  glDeleteProgram(unlitProgram_);
  glDeleteProgram(postProgram_);
}

// Points attributes 4 to 12 at the instance that starts offset bytes into the buffer. ES 3.0 has
// no draw call with a base instance, so each run of instances moves the pointers instead. The
// mesh's vertex array and instanceVbo_ must be bound first, because glVertexAttribPointer stores
// the currently bound GL_ARRAY_BUFFER in the vertex array.
void GlRenderer::BindInstances(size_t offset) {
  auto at = [offset](size_t field) { return reinterpret_cast<void*>(offset + field); };
  // An attribute holds at most four floats, so the 4x4 matrix takes locations 4 to 7, its columns
  // 16 bytes apart, and the 3x3 normal matrix takes 8 to 10, 12 bytes apart.
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, model) + c * 16));
  for (int c = 0; c < 3; ++c)
    glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, normal) + c * 12));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, color)));
  glVertexAttribPointer(12, 3, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, emission)));
}

void GlRenderer::FreeTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  // Renderbuffers and textures have separate name spaces, so this flag decides which delete call a
  // name belongs to. EnsureDrawTarget makes renderbuffers, EnsureTarget textures.
  if (t.buffers) {
    if (t.color) glDeleteRenderbuffers(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  } else {
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteTextures(1, &t.depth);
  }
  t = Target{};
}

// Rebuilds the target only when its size, sample count or format differs from the last request. A
// rebuild leaves t.fbo bound and a match leaves the binding alone, so callers bind what they need
// afterwards.
void GlRenderer::EnsureDrawTarget(Target& t, int w, int h, int samples, bool hdr) {
  samples = std::clamp(samples, 0, maxSamples_);
  if (t.fbo && t.width == w && t.height == h && t.samples == samples && t.hdr == hdr) return;
  FreeTarget(t);
  t.width = w, t.height = h, t.samples = samples, t.hdr = hdr, t.buffers = true;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenRenderbuffers(1, &t.color);
  glBindRenderbuffer(GL_RENDERBUFFER, t.color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, hdr ? GL_RGB10_A2 : GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::Error("Render: the {}x{} frame buffer with {} samples is incomplete; drawing without", w, h, samples);
    // Tries again without multisampling and with RGBA8. Clearing maxSamples_ and hdr_ makes later
    // frames ask for the plain form at once. If the plain form fails too, this condition is false,
    // so the recursion is one level deep.
    if (samples > 0 || hdr) {
      maxSamples_ = 0;
      hdr_ = false;
      EnsureDrawTarget(t, w, h, 0, false);
    }
  }
}

void GlRenderer::EnsureTarget(Target& t, int w, int h, bool withDepth, bool hdr) {
  // withDepth is not compared, so a target must be asked for with the same value every time, as
  // scene_ (true) and graded_ (false) are.
  if (t.fbo && t.width == w && t.height == h && t.hdr == hdr) return;
  FreeTarget(t);
  t.width = w;
  t.height = h;
  t.hdr = hdr;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  // ES 3 takes RGB10_A2 only with this packed pixel type, even when no pixels are passed.
  if (hdr) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB10_A2, w, h, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, nullptr);
  else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (withDepth) {
    glGenTextures(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // ES 3 cannot filter a depth texture that is read without comparison; linear filtering would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::Error("Render: the {}x{} frame buffer is incomplete", w, h);
}

// Returns the mesh's GPU copy, building it on first use and again when the mesh's version changes.
// It is marked as used before the early return, so that Evict spares meshes that are drawn but do
// not change. A rebuild ends with no vertex array bound and another array buffer bound, so callers
// bind both after this call.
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
    // A mesh may have fewer normals, colours or texture coordinates than positions; the remaining
    // vertices get an upward normal, a default Color32 and (0, 0).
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
  // The test on i + 2 leaves out an incomplete triangle at the end: of 7 indices the first 6 are
  // used.
  for (size_t i = 0; i + 2 < tris.size(); i += 3)
    if (tris[i] < pos.size() && tris[i + 1] < pos.size() && tris[i + 2] < pos.size())
      idx.insert(idx.end(), {tris[i], tris[i + 1], tris[i + 2]});
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(), GL_STATIC_DRAW);
  // The index buffer binding is part of the vertex array's state, so g.vao has to be bound here
  // for later draws to find the indices.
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
  // These attributes advance once per instance, not per vertex. Their pointers are not set here:
  // BindInstances sets them before each draw.
  for (int a = 4; a <= 12; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.version = m.version();
  g.indexCount = static_cast<int>(idx.size());
  return g;
}

// Gives the GL texture for a file, loading it on the first request. Failures are stored as
// whiteTexture_ under the same name, so a bad file is reported once and not read again on each
// draw. A load binds the new texture to the active unit, so callers bind the returned one
// themselves.
unsigned GlRenderer::Texture(const std::string& file) {
  if (file.empty()) return whiteTexture_;
  auto it = textures_.find(file);
  if (it != textures_.end()) return it->second;
  std::string path = file;
  if (Runtime* rt = Runtime::Current())
    if (auto* cs = rt->GetSystem<content::ContentSystem>()) {
      // Content names a file inside its folder: no absolute path, no way up.
      bool inside = std::filesystem::path(file).is_relative();
      // A single .. part refuses the name, so a/../b is refused too although it would stay in the
      // folder.
      for (const auto& part : std::filesystem::path(file)) inside = inside && part != "..";
      if (!inside) {
        log::Error("Render: refused the texture '{}' (a file inside the content folder)", content::Printable(file));
        return textures_[file] = whiteTexture_;
      }
      path = cs->root() + "/" + file;
    }
  int w = 0, h = 0, n = 0;
  // GL puts the first row at the bottom while image files usually start at the top, so rows are
  // flipped on load. The 4 passed below asks for RGBA whatever the file holds, to match the upload
  // format.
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

// Runs every 120 frames and drops meshes unused for more than 300. One last drawn in frame 100
// survives the pass at 360, being 260 frames old, and goes at 480. If it is drawn again, Upload
// finds no entry and rebuilds it.
void GlRenderer::Evict() {
  // Meshes not drawn for a few seconds are likely gone; their id never returns.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > 300) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // erase returns the next iterator; stepping the erased one would be undefined.
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts the triangles submitted since the last wait and blocks in glFinish once 8000 have
// gathered, which bounds what a binning renderer has to hold. Draws of 5000 and then 4000 wait
// after the second. A single larger draw is not split.
void GlRenderer::Sent(int64_t triangles) {
  if (!waitForRaster_) return;
  // A binned triangle of the lit pass holds a few hundred bytes until it is drawn.
  constexpr int64_t kWaitTriangles = 8000;
  sentTriangles_ += triangles;
  if (sentTriangles_ < kWaitTriangles) return;
  glFinish();
  sentTriangles_ = 0;
}

void GlRenderer::Render(int width, int height, RenderStats& stats) {
  ++frame_;
  sentTriangles_ = 0;  // the caller waited for the last frame
  stats.drawCalls = stats.meshesDrawn = stats.meshesCulled = stats.particlesDrawn = stats.uiDrawCalls = 0;
  // A target with a side of 0 would be incomplete, so at least 1x1 is drawn.
  width = std::max(1, width);
  height = std::max(1, height);
  DrawCameras(width, height, stats);
  PostProcess(stats);
  // Passes over the finished frame draw into *last_ from here on.
  stats.uiDrawCalls = ui_->DrawOverlays(last_->fbo, width, height).drawCalls;
  stats.drawCalls += stats.uiDrawCalls;
  if (frame_ % 120 == 0) Evict();
}

void GlRenderer::DrawCameras(int width, int height, RenderStats& stats) {
  // 0 samples means no multisampling, and a setting of 1 is treated the same. scene_ takes its
  // format from draw_.hdr and not from hdr_ as passed in: the draw target may just have fallen
  // back to RGBA8, and a multisampled blit needs equal formats on both sides.
  EnsureDrawTarget(draw_, width, height, RenderSettings::msaaSamples > 1 ? RenderSettings::msaaSamples : 0, hdr_);
  EnsureTarget(scene_, width, height, true, draw_.hdr);
  // Either call above may have left another framebuffer bound.
  glBindFramebuffer(GL_FRAMEBUFFER, draw_.fbo);
  glViewport(0, 0, width, height);
  // Not in the first frame: a window shows that one (the loading screen) while this waits.
  if (warmUp_ && frame_ > 1) {
    warmUp_ = false;
    WarmUp();
  }

  std::vector<Camera*> cams;
  for (Camera* c : Camera::allCameras())
    if (c->IsActiveAndEnabled()) cams.push_back(c);
  // Lower depth draws first. The stable sort keeps list order, which is the order of enabling,
  // between cameras of equal depth.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  // DrawCamera does the clearing, so without cameras the target would keep its old contents.
  if (cams.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Only the first camera clears colour; the others clear depth alone and draw over its picture.
  for (size_t i = 0; i < cams.size(); ++i) DrawCamera(*cams[i], i == 0, stats);
  // Resolve: the samples of each pixel averaged into the texture post-processing reads.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
  // Resolving samples needs identical source and destination rectangles, which is why both targets
  // are made at the same size.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
}

void GlRenderer::WarmUp() {
  // A triangle in a corner of the frame, in every state DrawShadows, DrawItems and DrawDynamic draw
  // in, with the same targets, buffers and textures bound. The first camera's clear (or the clear
  // without one) wipes what it leaves.
  static const Mat4 kIdentity(1);
  if (!warmMesh_) {
    warmMesh_ = std::make_unique<Mesh>();
    // With the identity as view-projection these are clip coordinates, where the frame is 2 wide
    // and 2 high, so the triangle spans a fortieth of each side at the bottom left.
    warmMesh_->SetVertices({Vec3(-1, -1, 0), Vec3(-0.95f, -1, 0), Vec3(-1, -0.95f, 0)});
    warmMesh_->SetTriangles({0, 1, 2});
  }
  GpuMesh& g = Upload(*warmMesh_);
  Instance one{};
  std::memcpy(one.model, &kIdentity[0][0], sizeof one.model);
  const glm::mat3 normal(1);
  std::memcpy(one.normal, &normal[0][0], sizeof one.normal);
  std::fill(std::begin(one.color), std::end(one.color), 1.f);
  const auto drawMesh = [&] {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof one, &one, GL_STREAM_DRAW);
    BindInstances(0);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
  };
  // The map is made here even while RenderSettings::shadows is off. EnsureShadowMap may change the
  // bound framebuffer, so the code below binds the one it needs in either case.
  const bool shadows = EnsureShadowMap(ShadowMapSize());
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 0.f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(shadow_->viewProj, 1, GL_FALSE, &kIdentity[0][0]);
    drawMesh();
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, draw_.fbo);
  glViewport(0, 0, draw_.width, draw_.height);

  glUseProgram(litProgram_);
  glUniformMatrix4fv(lit_->viewProj, 1, GL_FALSE, &kIdentity[0][0]);
  glUniform1i(lit_->tex, 0);
  glUniform1i(lit_->shadowMap, 1);
  if (shadows) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  // Opaque meshes, then blended ones over them; one- and two-sided.
  for (int blend = 0; blend < 3; ++blend) {
    // blend 0 is opaque, 1 alpha and 2 additive; with two culling modes each, that makes six
    // draws.
    if (blend == 0) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    } else {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      if (blend == 1) BlendAlpha();
      else BlendAdditive();
    }
    for (bool cull : {true, false}) {
      if (cull) glEnable(GL_CULL_FACE);
      else glDisable(GL_CULL_FACE);
      drawMesh();
    }
  }

  // Lines and particles.
  glUseProgram(unlitProgram_);
  glUniformMatrix4fv(unlit_->viewProj, 1, GL_FALSE, &kIdentity[0][0]);
  glUniform1i(unlit_->tex, 0);
  glUniform1i(unlit_->depth, 2);
  BindDynamicDraw(RenderSettings::softParticles && scene_.depth);
  const DynVertex tri[3] = {{-1, -1, 0, 255, 255, 255, 255, 0, 0},
                            {-0.95f, -1, 0, 255, 255, 255, 255, 1, 0},
                            {-1, -0.95f, 0, 255, 255, 255, 255, 0, 1}};
  glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STREAM_DRAW);
  for (bool additive : {false, true}) {
    if (additive) BlendAdditive();
    else BlendAlpha();
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  // glClear obeys the depth mask, so depth writes must be back on before the clear or it would
  // leave the depth buffer as it is.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The state lines and particles draw in; the warm-up must draw in the same to build the same code.
void GlRenderer::BindDynamicDraw(bool softDepth) {
  // Unit 2 is the one the unlit program's depth sampler is set to. Unit 0 is made active again
  // because later glBindTexture calls for materials act on the active unit.
  if (softDepth) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, scene_.depth);
    glActiveTexture(GL_TEXTURE0);
  }
  glDisable(GL_CULL_FACE);
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
}

// Copies the depth drawn so far into scene_.depth, so that particles can read it while draw_ goes
// on testing against its own. It has to run after the opaque meshes and before DrawDynamic. Depth
// blits need GL_NEAREST and equal formats, here DEPTH_COMPONENT24 in both targets.
void GlRenderer::ResolveDepth() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
  glBlitFramebuffer(0, 0, draw_.width, draw_.height, 0, 0, draw_.width, draw_.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, draw_.fbo);
}

int GlRenderer::ShadowMapSize() const {
  // No finer than the frame: the shaded square is about as wide as the view, so texels past the
  // frame's longer side add memory (all of it, on a software renderer), not detail. Small frames
  // keep 1024, as the 3x3 filter would blur a coarser map's shade past its casters.
  int fit = 1024;
  while (fit < std::max(draw_.width, draw_.height)) fit *= 2;
  // A 1280x720 frame gives a fit of 2048, so a setting of 4096 makes a 2048 map, while a setting
  // of 1024 stays 1024.
  return std::min(std::clamp(RenderSettings::shadowMapSize, 256, 4096), fit);
}

// Allocates the map anew when the size changes and keeps the same texture and framebuffer names.
// After an allocation the map's framebuffer stays bound, so callers bind their own target again.
bool GlRenderer::EnsureShadowMap(int size) {
  if (shadowSize_ == size) return true;
  if (!shadowMap_) glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  // 16 bits resolve millimetres over the light's depth range, far finer than the comparison's bias,
  // in half the memory of 24 (which a software renderer stores in 32).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  // With the comparison mode set below, linear filtering is allowed on a depth texture and applies
  // to the results of the comparisons, not to the depths.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  // This framebuffer has depth only, so colour output and colour reads are switched off for it.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  shadowSize_ = size;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::Error("Render: the shadow map's frame buffer is incomplete; no shadows");
    RenderSettings::shadows = false;
    glBindFramebuffer(GL_FRAMEBUFFER, draw_.fbo);
    return false;
  }
  return true;
}

// Draws the shadow map for one camera and leaves in shadowMatrix_ how to look it up. Returns
// false, with nothing drawn, when shadows are off, when no active directional light has an
// intensity above zero, or when the map cannot be made. Cameras share the one map, so a camera's
// meshes must be drawn before the next camera's call.
bool GlRenderer::DrawShadows(const View& view, RenderStats& stats) {
  if (!RenderSettings::shadows || RenderSettings::shadowStrength <= 0) return false;
  const Light* sun = nullptr;
  for (const Light* l : RenderLists::Get().lights.items())
    if (l->IsActiveAndEnabled() && l->type == Light::Type::Directional && l->intensity > 0) {
      sun = l;
      break;
    }
  if (!sun) return false;
  const int size = ShadowMapSize();
  if (!EnsureShadowMap(size)) return false;
  // One map over the ground the camera looks at: the battle sits there.
  const Vec3 fwd = view.camera->transform().forward();
  Vec3 focus = view.position;
  // Follows the view direction down to height 0, at most 300 units: from height 40 with fwd.y =
  // -0.5 that is 80 units along. A camera looking level or up does not meet the ground ahead, so
  // the map stays centred on the camera itself.
  if (fwd.y < -0.05f) focus += fwd * std::min(-view.position.y / fwd.y, 300.f);
  const float half = std::max(RenderSettings::shadowDistance, 1.f);
  const Vec3 dir = math::Normalized(sun->transform().forward());
  // lookAt needs an up vector that is not parallel to the view direction, so a light shining
  // almost straight down or up uses Z.
  const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // The light's eye sits this far back from the focus and the far plane lies at twice that, so the
  // focus is at half depth. With half = 45, casters up to about 135 units towards the light are in
  // range.
  const float reach = half * 3;
  Mat4 lightView = glm::lookAtRH(focus - dir * reach, focus, up);
  // Whole texels only, so the shade's edges do not crawl as the camera moves.
  const float texel = 2 * half / size;
  Vec4 c = lightView * Vec4(focus, 1);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const Mat4 lightProj = glm::orthoRH_NO(c.x - half, c.x + half, c.y - half, c.y + half, 0.1f, reach * 2);
  const Mat4 lightViewProj = lightProj * lightView;

  Plane planes[6];
  // Casters are culled against the light's volume and not the camera's, since a mesh outside the
  // picture can still throw a shadow into it.
  FrustumPlanes(lightViewProj, planes);
  casters_.clear();
  for (const MeshRenderer* r : RenderLists::Get().meshRenderers.items()) {
    if (!r->IsActiveAndEnabled() || !r->castShadows) continue;
    const Material* m = r->material();
    if (!m || m->blend != Material::Blend::Opaque || m->shading == Material::Shading::Unlit) continue;
    const MeshFilter* f = r->GetComponent<MeshFilter>();
    const Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
    if (!mesh || mesh->triangles().empty()) continue;
    const Mat4& model = r->transform().localToWorldMatrix();
    Vec3 centre;
    if (SphereInside(*mesh, model, planes, centre)) casters_.push_back({r, mesh, m, &model, 0});
  }
  // Groups equal meshes for instancing. Materials do not matter here, as the casters are all drawn
  // with the shadow program.
  std::stable_sort(casters_.begin(), casters_.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.mesh->id() < b.mesh->id(); });

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin walls and open shapes cast from either side
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The slope term only: a unit of a 16-bit map is millimetres deep, and 4 moved the shade on crop rows.
  glPolygonOffset(2.f, 0.f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(shadow_->viewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  // Only the model matrix is filled in below; the other fields keep whatever an earlier use left.
  instances_.resize(casters_.size());
  for (size_t i = 0; i < casters_.size(); ++i) {
    const Mat4& m = *casters_[i].model;
    std::memcpy(instances_[i].model, &m[0][0], sizeof instances_[i].model);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
               GL_STREAM_DRAW);
  for (size_t first = 0; first < casters_.size();) {
    size_t last = first + 1;
    while (last < casters_.size() && casters_[last].mesh == casters_[first].mesh) ++last;
    // Upload may rebuild the mesh and change the bindings, so the vertex array and instance buffer
    // are bound after it for each run.
    GpuMesh& g = Upload(*casters_[first].mesh);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    BindInstances(first * sizeof(Instance));
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<int>(last - first));
    Sent(int64_t{g.indexCount / 3} * static_cast<int64_t>(last - first));
    ++stats.drawCalls;
    first = last;
  }
  // Polygon offset, culling, framebuffer and viewport go back to what the camera's colour passes
  // start from.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, draw_.fbo);
  glViewport(0, 0, draw_.width, draw_.height);
  // From world space to the map's [0, 1] texture coordinates and depth.
  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  shadowMatrix_ = bias * lightViewProj;
  return true;
}

// Shadows go first because they draw into a framebuffer of their own. SetLighting comes before the
// mesh passes, which only add uniforms to the lit program it leaves bound. Blended meshes follow
// the opaque ones, so that they blend over a finished background and the depth test can hide those
// behind it.
void GlRenderer::DrawCamera(const Camera& cam, bool clearColor, RenderStats& stats) {
  const View view{cam.projectionMatrix() * cam.worldToCameraMatrix(), cam.transform().position(), &cam};
  hasShadows_ = DrawShadows(view, stats);
  if (hasShadows_ && waitForRaster_) {
    glFinish();
    sentTriangles_ = 0;
  }
  Color bg = cam.backgroundColor;
  // PostProcess divides colours by OutScale() again, so the background has to be scaled here to
  // come out as set.
  const float out = OutScale();
  glClearColor(bg.r * out, bg.g * out, bg.b * out, bg.a);
  glDepthMask(GL_TRUE);
  glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);

  SetLighting(view);
  CollectMeshes(view, stats);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  DrawItems(opaque_, false, stats);
  stats.meshesDrawn += static_cast<int>(opaque_.size());
  DrawOutlines(stats);
  if (RenderSettings::softParticles) ResolveDepth();

  glEnable(GL_BLEND);
  // Blended surfaces are tested against depth but do not write it, so one does not hide another
  // drawn after it.
  glDepthMask(GL_FALSE);
  DrawItems(blended_, false, stats);
  stats.meshesDrawn += static_cast<int>(blended_.size());
  DrawDynamic(view.viewProj, view.position, stats, cam);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void GlRenderer::SetLighting(const View& view) {
  // The sun and the point lights nearest the camera.
  Vec3 sunDir(0, -1, 0), sunColor(0);
  std::vector<const Light*> points;
  for (const Light* l : RenderLists::Get().lights.items()) {
    if (!l->IsActiveAndEnabled()) continue;
    if (l->type == Light::Type::Directional) {
      // The first directional light with a non-zero colour becomes the sun; one that is black or
      // at intensity 0 leaves the place open for the next.
      if (sunColor == Vec3(0)) {
        sunDir = l->transform().forward();
        sunColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
      }
    } else if (l->intensity > 0 && l->range > 0) {
      points.push_back(l);
    }
  }
  const Vec3 camPos = view.position;
  std::stable_sort(points.begin(), points.end(), [&](const Light* a, const Light* b) {
    return glm::distance(a->transform().position(), camPos) < glm::distance(b->transform().position(), camPos);
  });
  // Must come before pp and pc are filled, as they hold kMaxPointLights entries. Because the list
  // is sorted, the farthest lights are the ones dropped.
  if (points.size() > gl::kMaxPointLights) points.resize(gl::kMaxPointLights);

  glUseProgram(litProgram_);
  const gl::Uniforms& u = *lit_;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &view.viewProj[0][0]);
  glUniform3f(u.sunDir, sunDir.x, sunDir.y, sunDir.z);
  glUniform3f(u.sunColor, sunColor.x, sunColor.y, sunColor.z);
  const Color amb = RenderSettings::ambientLight;
  glUniform3f(u.ambient, amb.r, amb.g, amb.b);
  Vec4 pp[gl::kMaxPointLights];
  Vec3 pc[gl::kMaxPointLights];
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
  glUniform2f(u.viewport, float(draw_.width), float(draw_.height));
  glUniform1i(u.tex, 0);
  glUniform1f(u.outline, 0);
  glUniform1f(u.outScale, OutScale());
  glUniform1i(u.outlinePass, 0);
  glUniform1i(u.shadows, hasShadows_ ? 1 : 0);
  // The shadow sampler gets unit 1 even without shadows: left at 0 it would share a unit with tex,
  // which GL forbids for samplers of different types.
  glUniform1i(u.shadowMap, 1);
  if (hasShadows_) {
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, &shadowMatrix_[0][0]);
    glUniform2f(u.shadowTexel, std::clamp(RenderSettings::shadowStrength, 0.f, 1.f), 1.f / float(shadowSize_));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
  }
  // DrawItems binds material textures without choosing a unit, so unit 0 must be active on return.
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::CollectMeshes(const View& view, RenderStats& stats) {
  Plane planes[6];
  FrustumPlanes(view.viewProj, planes);
  const uint32_t cullingMask = static_cast<uint32_t>(view.camera->cullingMask);
  opaque_.clear();
  blended_.clear();
  opaque_.reserve(RenderLists::Get().meshRenderers.items().size());
  for (const MeshRenderer* r : RenderLists::Get().meshRenderers.items()) {
    if (!r->IsActiveAndEnabled()) continue;
    // Bit n of the mask stands for layer n, so layer 3 tests the bit of value 8. The & 31 keeps
    // the shift inside 32 bits, since a larger one is undefined.
    if (!(cullingMask & (1u << (r->gameObject().layer() & 31)))) continue;
    const MeshFilter* f = r->GetComponent<MeshFilter>();
    const Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
    if (!mesh || mesh->triangles().empty()) continue;
    const Mat4& model = r->transform().localToWorldMatrix();
    Vec3 centre;
    if (!SphereInside(*mesh, model, planes, centre)) {
      ++stats.meshesCulled;
      continue;
    }
    // The item keeps the address of the transform's matrix, not a copy, so the lists are good only
    // for this camera's passes, while no transform changes.
    DrawItem it{r, mesh, r->material(), &model, glm::distance(centre, view.position)};
    (it.material->blend == Material::Blend::Opaque ? opaque_ : blended_).push_back(it);
  }
  // Same material and mesh side by side: each run is one instanced draw.
  std::stable_sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    // order is compared first so that it decides what is drawn first; the address and mesh id only
    // bring equals together. The address order can differ from one run of the program to the next.
    if (a.material->order != b.material->order) return a.material->order < b.material->order;
    if (a.material != b.material) return a.material < b.material;  // a copy keeps its original's order
    return a.mesh->id() < b.mesh->id();
  });
  // Far to near, since blending depends on what is already drawn. Equal meshes then share a draw
  // only when they happen to be neighbours.
  std::stable_sort(blended_.begin(), blended_.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.dist > b.dist; });
}

// Draws a list with the lit program, one instanced draw for each run of neighbours with the same
// mesh and material. The instances are uploaded once, in list order, and each run reads its part
// by offset: for meshes A A B of one material the first draw covers instances 0 and 1, and the
// second starts at 2 * sizeof(Instance). An outline pass skips the material state, as DrawOutlines
// has set its own.
void GlRenderer::DrawItems(const std::vector<DrawItem>& items, bool outlinePass, RenderStats& stats) {
  if (items.empty()) return;
  const gl::Uniforms& u = *lit_;
  instances_.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    Instance& in = instances_[i];
    const Mat4& m = *items[i].model;
    std::memcpy(in.model, &m[0][0], sizeof in.model);
    // The inverse transpose keeps normals perpendicular under uneven scale: when a surface is
    // stretched by 2 along x, its normal has to shrink by 2 in x, where the model matrix would
    // stretch it.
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
    while (last < items.size() && items[last].mesh == items[first].mesh &&
           items[last].material == items[first].material)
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
    Sent(int64_t{g.indexCount / 3} * static_cast<int64_t>(last - first));
    ++stats.drawCalls;
    first = last;
  }
}

void GlRenderer::DrawOutlines(RenderStats& stats) {
  // Back faces pushed out, drawn behind the object's own front faces.
  const gl::Uniforms& u = *lit_;
  bool anyOutline = false;
  for (const Outline* o : RenderLists::Get().outlines.items()) {
    if (!o->IsActiveAndEnabled() || o->width <= 0) continue;
    // The pass state is set only when a first outline is found, so a scene without outlines
    // changes nothing. Culling is enabled explicitly because a double-sided material may have left
    // it off.
    if (!anyOutline) {
      anyOutline = true;
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glUniform1i(u.outlinePass, 1);
      glUniform1i(u.fog, RenderSettings::fog ? 1 : 0);
    }
    glUniform1f(u.outline, o->width);
    glUniform4f(u.color, o->color.r, o->color.g, o->color.b, 1);
    outlined_.clear();
    for (const MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>()) {
      if (!r->IsActiveAndEnabled()) continue;
      const MeshFilter* f = r->GetComponent<MeshFilter>();
      const Mesh* mesh = f ? f->sharedMesh().get() : nullptr;
      if (!mesh || mesh->triangles().empty()) continue;
      outlined_.push_back({r, mesh, r->material(), &r->transform().localToWorldMatrix(), 0});
    }
    DrawItems(outlined_, true, stats);
  }
  // The blended meshes use the same lit program after this, so the outline uniforms must be
  // cleared and back faces culled again, or they would be drawn as outlines.
  if (anyOutline) {
    glCullFace(GL_BACK);
    glUniform1i(u.outlinePass, 0);
    glUniform1f(u.outline, 0);
  }
}

// Draws lines and then particles as triangles built on the CPU. Each line or particle system fills
// dyn_ through quad; flush uploads and draws that with the object's material and empties dyn_ for
// the next. flush writes to the array buffer that BindDynamicDraw bound, so nothing in between may
// bind another. The caller has blending on and depth writes off.
void GlRenderer::DrawDynamic(const Mat4& viewProj, const Vec3& camPos, RenderStats& stats, const Camera& cam) {
  glUseProgram(unlitProgram_);
  const gl::Uniforms& u = *unlit_;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(u.cameraPos, camPos.x, camPos.y, camPos.z);
  const Color fc = RenderSettings::fogColor;
  glUniform3f(u.fogColor, fc.r, fc.g, fc.b);
  glUniform2f(u.fogRange, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  glUniform1i(u.tex, 0);
  glUniform1f(u.outScale, OutScale());
  const bool soft = RenderSettings::softParticles && scene_.depth;
  glUniform1i(u.softParticles, soft ? 1 : 0);
  glUniform1i(u.depth, 2);
  glUniform2f(u.nearFar, cam.nearClipPlane, cam.farClipPlane);
  BindDynamicDraw(soft);

  const Vec3 camRight = cam.transform().right(), camUp = cam.transform().up();
  auto push = [&](const Vec3& p, const Color& c, float uu, float vv) {
    dyn_.push_back({p.x, p.y, p.z, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a), uu, vv});
  };
  // The corners go round the quad. The first texture coordinate runs from a to b and the second
  // from b to c, so a line's texture lies across its width and runs once along each segment.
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
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dyn_.size() * sizeof(DynVertex)), dyn_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(dyn_.size()));
    ++stats.drawCalls;
    dyn_.clear();
  };

  for (const LineRenderer* l : RenderLists::Get().lineRenderers.items()) {
    if (!l->IsActiveAndEnabled()) continue;
    if (!(static_cast<uint32_t>(cam.cullingMask) & (1u << (l->gameObject().layer() & 31)))) continue;
    std::vector<Vec3> pts = l->WorldPoints();
    if (pts.size() < 2) continue;
    const Color lc = l->EffectiveColor();
    // Segment lengths, so widths and colours run along the line's length.
    std::vector<float> along(pts.size(), 0);
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + glm::distance(pts[i - 1], pts[i]);
    // The floor avoids 0 / 0 when the points coincide. For three points 3 and then 1 unit apart,
    // along is 0, 3, 4 and t below is 0, 0.75, 1.
    float total = std::max(along.back(), 1e-6f);
    std::vector<Vec3> left(pts.size()), right(pts.size());
    std::vector<Color> cols(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      // The ends have one neighbour and use that segment's direction. Points between take the
      // direction from the previous to the next, so that both segments at a corner share one edge.
      Vec3 tangent = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
      if (i > 0 && i + 1 < pts.size()) tangent = pts[i + 1] - pts[i - 1];
      // Perpendicular to both the line and the direction to the camera, so the flat strip turns
      // its face to the viewer.
      Vec3 side = math::Normalized(glm::cross(math::Normalized(tangent), camPos - pts[i]));
      float t = along[i] / total;
      // Half the width, since the strip extends w to either side: going from 2 to 1, the width at
      // t = 0.75 is 1.25, so w is 0.625 with a multiplier of 1.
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
    // plain is a copy, so the line's own material keeps its colour.
    plain.color = Color::White();
    flush(&plain, false);
  }

  // Made once, on the first call, and used by particle systems that have no material.
  static Material* defaultParticle = [] {
    Material* m = Material::Create("Default-Particle");
    m->blend = Material::Blend::Additive;
    m->shading = Material::Shading::Unlit;
    return m;
  }();
  for (const ParticleSystem* ps : RenderLists::Get().particleSystems.items()) {
    if (!ps->IsActiveAndEnabled() || ps->particles().empty()) continue;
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
      // Camera axes scaled to half the size give a square that faces the camera: size 2 puts the
      // corners 1 unit to the side and 1 unit up or down from the centre.
      Vec3 r = camRight * h, up = camUp * h;
      quad(c - r - up, c + r - up, c + r + up, c - r + up, col, col, col, col);
      ++stats.particlesDrawn;
    }
    flush(ps->material ? ps->material : defaultParticle, true);
  }
  glEnable(GL_CULL_FACE);
}

// Turns scene_ into graded_ with a single full-screen pass and points last_ at it. The active
// volumes go to the shader together as uniform arrays in list order; once kMaxVolumes are taken,
// the rest are left out.
void GlRenderer::PostProcess(RenderStats& stats) {
  const PostProcessVolume* vols[gl::kMaxVolumes];
  int n = 0;
  for (const PostProcessVolume* v : RenderLists::Get().volumes.items())
    if (v->IsActiveAndEnabled() && v->weight > 0 && n < gl::kMaxVolumes) vols[n++] = v;
  // Always: the exposure and tone curve turn the drawn light into the finished frame.
  EnsureTarget(graded_, scene_.width, scene_.height, false);
  glBindFramebuffer(GL_FRAMEBUFFER, graded_.fbo);
  glViewport(0, 0, graded_.width, graded_.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(postProgram_);
  Vec4 grade[gl::kMaxVolumes];
  Vec3 tint[gl::kMaxVolumes], vignette[gl::kMaxVolumes];
  for (int i = 0; i < n; ++i) {
    // One vector carries weight, saturation, contrast and vignette. Weight and vignette are blend
    // amounts, so they are held between 0 and 1.
    grade[i] = {std::clamp(vols[i]->weight, 0.f, 1.f), vols[i]->saturation, vols[i]->contrast,
                std::clamp(vols[i]->vignette, 0.f, 1.f)};
    tint[i] = {vols[i]->tint.r, vols[i]->tint.g, vols[i]->tint.b};
    vignette[i] = {vols[i]->vignetteColor.r, vols[i]->vignetteColor.g, vols[i]->vignetteColor.b};
  }
  // Dividing by OutScale() undoes the scale the cameras' passes wrote their colours with.
  glUniform2f(post_->tone, std::max(RenderSettings::exposure, 0.f) / OutScale(),
              RenderSettings::toneMapping ? 1.f : 0.f);
  glUniform1i(post_->count, n);
  if (n > 0) {
    glUniform4fv(post_->grade, n, &grade[0][0]);
    glUniform3fv(post_->tint, n, &tint[0][0]);
    glUniform3fv(post_->vignette, n, &vignette[0][0]);
  }
  glUniform1i(post_->scene, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_.color);
  glBindVertexArray(postVao_);
  // postVao_ has no attribute enabled, so the three vertices carry no data of their own. A single
  // triangle larger than the frame is enough to cover it.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats.drawCalls;
  glEnable(GL_DEPTH_TEST);
  // graded_ is a member, so the pointer holds across frames and resizes. Until the first frame
  // last_ is null, which Present and ReadPixels check for.
  last_ = &graded_;
}

// Copies the last frame to framebuffer 0, the window's own. The blit stretches when the size given
// differs from the frame's. Showing the result still takes a buffer swap by the caller.
void GlRenderer::Present(int width, int height) {
  if (!last_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, last_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, last_->width, last_->height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Finish() const { glFinish(); }

// Copies the last finished frame into rgba, 4 bytes a pixel and top row first. Returns false
// without touching the arguments when nothing has been rendered yet. Reading into client memory
// waits for the drawing to end, so no Finish is needed before it.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!last_) return false;
  width = last_->width;
  height = last_->height;
  rgba.resize(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, last_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom-up; images are top-down. Rows swap in place: no second copy of the frame.
  const size_t row = static_cast<size_t>(width) * 4;
  // Half the height is enough, as each swap settles two rows. With 5 rows, 0 swaps with 4 and 1
  // with 3, and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* top = rgba.data() + static_cast<size_t>(y) * row;
    std::swap_ranges(top, top + row, rgba.data() + static_cast<size_t>(height - 1 - y) * row);
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine

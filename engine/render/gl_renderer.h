#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GlUiPass;
struct RenderStats;
class Camera;
class Material;
class Mesh;
class MeshRenderer;
namespace gl {
struct Uniforms;
}

// The OpenGL ES 3 back end. Needs a current context for its whole life.
class GlRenderer {
 public:
  static std::unique_ptr<GlRenderer> Create(std::string& error);
  ~GlRenderer();

  // Draws every enabled camera into the frame buffer of `width` x `height` pixels.
  void Render(int width, int height, RenderStats& stats);
  // Copies the last frame to the default framebuffer of the given size.
  void Present(int width, int height);
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  // Before the cameras of the next frame after the first, one small draw in each state the frames
  // draw in, wiped before they draw. A software renderer builds a program's code for each state at
  // its first draw: 0.1-0.6 s, which a window would otherwise wait in the middle of play (the first
  // shadows, the first smoke).
  void WarmUpNextFrame() { warmUp_ = true; }
  void Finish() const;
  // Nothing shows an offscreen frame, so nothing waits for a software rasterizer: it keeps all it
  // has not drawn yet binned in memory, frames of it. On: the shadow pass is drawn before the view
  // is sent, and the view in runs of a few thousand triangles (the caller waits at the frame's end).
  void SetWaitForRaster(bool on) { waitForRaster_ = on; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    int indexCount = 0;
    int64_t lastUsed = 0;
  };
  struct Target {
    unsigned fbo = 0, color = 0, depth = 0;  // textures, or renderbuffers when `buffers`
    int width = 0, height = 0, samples = 0;
    bool hdr = false, buffers = false;
  };
  // What one camera sees, for the steps that draw it.
  struct View {
    Mat4 viewProj;
    Vec3 position;
    const Camera* camera;
  };
  struct DrawItem {
    const MeshRenderer* r;
    const Mesh* mesh;
    const Material* material;
    const Mat4* model;
    float dist;  // from the camera, for back-to-front blending
  };

  GlRenderer() = default;
  bool Init(std::string& error);
  // Texture attachments that later passes sample; `withDepth` adds a depth texture.
  void EnsureTarget(Target& t, int w, int h, bool withDepth, bool hdr = false);
  // Renderbuffers with `samples` per pixel (0: one) that the cameras draw into.
  void EnsureDrawTarget(Target& t, int w, int h, int samples, bool hdr);
  // The sun's depth over the area the camera looks at; false when there is nothing to shade.
  bool DrawShadows(const View& view, RenderStats& stats);
  int ShadowMapSize() const;  // for the current frame's size
  bool EnsureShadowMap(int size);  // false when its frame buffer is incomplete
  void WarmUp();
  void BindDynamicDraw(bool softDepth);
  // Copies the drawn depth into scene_'s depth texture, for soft particles.
  void ResolveDepth();
  void FreeTarget(Target& t);
  GpuMesh& Upload(const Mesh& m);
  // Every enabled camera, by depth, into scene_.
  void DrawCameras(int width, int height, RenderStats& stats);
  void DrawCamera(const Camera& cam, bool clearColor, RenderStats& stats);
  void SetLighting(const View& view);  // the lit program's per-camera uniforms
  void CollectMeshes(const View& view, RenderStats& stats);  // culled and sorted into opaque_ and blended_
  // Each run of equal mesh and material is one instanced draw.
  void DrawItems(const std::vector<DrawItem>& items, bool outlinePass, RenderStats& stats);
  void DrawOutlines(RenderStats& stats);
  void DrawDynamic(const Mat4& viewProj, const Vec3& camPos, RenderStats& stats, const Camera& cam);
  // Grades scene_ into graded_ when a volume is active.
  void PostProcess(RenderStats& stats);
  unsigned Texture(const std::string& file);
  void Evict();
  void BindInstances(size_t offset);  // instance attributes of the bound VAO, from `offset`
  // After each draw: with SetWaitForRaster, waits once enough triangles are binned.
  void Sent(int64_t triangles);

  unsigned litProgram_ = 0, unlitProgram_ = 0, postProgram_ = 0, shadowProgram_ = 0;
  std::unique_ptr<gl::Uniforms> lit_, unlit_, post_, shadow_;
  unsigned dynVao_ = 0, dynVbo_ = 0, postVao_ = 0;
  // Cameras draw into draw_ (multisampled when asked), which resolves into scene_; post
  // processing reads scene_ and writes graded_.
  Target draw_, scene_, graded_;
  unsigned shadowFbo_ = 0, shadowMap_ = 0;
  int shadowSize_ = 0;
  Mat4 shadowMatrix_{1};
  bool hasShadows_ = false;  // this camera's shadow map is drawn
  // The scene's light is stored divided by kLightRange in 10-bit channels: light up to 4 survives
  // until the tone curve (which takes 4 to 0.97), with the steps of 8 bits below 1, in half the
  // memory of half floats. Targets of 8 bits hold light to 1 only.
  static constexpr float kLightRange = 4;
  bool hdr_ = true;
  float OutScale() const { return draw_.hdr ? 1 / kLightRange : 1; }
  int maxSamples_ = 0;
  std::vector<DrawItem> casters_;
  // The finished frame: what Present blits and ReadPixels reads. Passes added after
  // post-processing draw into it.
  const Target* last_ = nullptr;
  std::vector<DrawItem> opaque_, blended_, outlined_;
  std::unordered_map<uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::string, unsigned> textures_;
  unsigned whiteTexture_ = 0;
  int64_t frame_ = 0;
  struct DynVertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
  };
  std::vector<DynVertex> dyn_;
  struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float emission[3];
  };
  std::vector<Instance> instances_;
  unsigned instanceVbo_ = 0;
  std::unique_ptr<GlUiPass> ui_;  // the interface over the finished frame
  bool warmUp_ = false;
  bool waitForRaster_ = false;
  int64_t sentTriangles_ = 0;  // since the last wait
  std::unique_ptr<Mesh> warmMesh_;
};

}  // namespace engine

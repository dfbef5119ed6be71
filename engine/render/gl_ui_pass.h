#pragma once
// The interface pass: draws UiDrawLists over a finished frame with one program, one streamed
// vertex and index buffer and one texture per atlas page. A draw call per command; the texture
// is rebound only when the page changes. Needs a current context for its whole life.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/ui_overlay.h"

namespace engine {

class GlUiPass {
 public:
  static std::unique_ptr<GlUiPass> Create(std::string& error);
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  struct Stats {
    int drawCalls = 0, textureBinds = 0, pageUploads = 0;
  };
  // Draws every registered overlay's list into framebuffer `fbo` of width x height pixels.
  Stats DrawOverlays(unsigned fbo, int width, int height);
  // Draws one list (the overlays call this; so do tests and benchmarks).
  Stats Draw(const ui::UiDrawList& list, ui::UiAtlas& atlas, unsigned fbo, int width, int height);
  // Texels of a page's texture so far (zero before its first draw).
  glm::ivec2 TextureSize(const ui::UiAtlas& atlas, int page) const;

 private:
  GlUiPass() = default;
  struct PageTexture {
    unsigned texture = 0;
    uint64_t version = 0;
    glm::ivec2 size{0};
  };
  void BindPage(ui::UiAtlas& atlas, int index, Stats& stats);

  unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  int screenLoc_ = -1, texLoc_ = -1, uvScaleLoc_ = -1;
  size_t vboBytes_ = 0, iboBytes_ = 0;
  // Per atlas (UiAtlas::Id), per page.
  std::unordered_map<uint64_t, std::vector<PageTexture>> textures_;
};

}  // namespace engine

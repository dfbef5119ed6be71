/*
 * Draws lists of textured, coloured triangles in screen pixels over a framebuffer, blending them
 * as premultiplied colour. Create builds the program, vertex layout and buffers; DrawOverlays then
 * collects the overlay lists and passes each to Draw. Draw streams a list's vertices and indices,
 * then walks its commands in order, switching page and scissor only where they change. BindPage
 * keeps GL textures in step with the atlas pages by comparing versions, sending just the changed
 * rows when it can. The textures are kept between frames, keyed by atlas id.
 */
#include "engine/render/gl_ui_pass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>

#include "engine/render/gl_shaders.h"

namespace engine {

namespace {

// Pixel y grows downwards and clip y upwards, hence the flip: at height 600, y 150 lands at 0.5.
// As the colours are premultiplied, fading a vertex means scaling its red, green and blue along
// with its alpha.
const gl::ShaderSource kUiShader = {
    R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform vec2 uUvScale;
out vec2 vUv;
out vec4 vColor;
void main() {
  // Screen pixels, origin top-left, to clip space.
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
  vUv = aUv * uUvScale;
  vColor = aColor;
})",
    R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  // Both premultiplied.
  fragColor = texture(uTex, vUv) * vColor;
})"};

// Growing by at least half keeps slowly rising sizes from reallocating each frame: 1000 bytes with
// 1100 needed gives 1500, while 4000 needed gives 4000.
size_t Grow(size_t have, size_t need) { return std::max(need, have + have / 2); }

// A page's texture holds its used top rows only, in steps of 64 as they grow: a software
// renderer keeps every texel of a texture in memory, and a screen fills a fraction of a page.
int TextureRows(const ui::AtlasPage& page) {
  constexpr int kStep = 64;
  // Rounds up to a whole step: 65 used rows give 128, and an empty page still gets 64. The page's
  // own height is the limit, so a page 100 high with 70 rows used gets 100.
  return std::min(page.size.y, std::max(kStep, (page.rows + kStep - 1) / kStep * kStep));
}

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::Create(std::string& error) {
  std::unique_ptr<GlUiPass> p(new GlUiPass());
  p->program_ = gl::LinkProgram(kUiShader, error);
  // Returning early is fine with half the members unset: the destructor runs on zero names, which
  // GL ignores.
  if (!p->program_) return nullptr;
  p->screenLoc_ = glGetUniformLocation(p->program_, "uScreen");
  p->texLoc_ = glGetUniformLocation(p->program_, "uTex");
  p->uvScaleLoc_ = glGetUniformLocation(p->program_, "uUvScale");
  glGenVertexArrays(1, &p->vao_);
  glGenBuffers(1, &p->vbo_);
  glGenBuffers(1, &p->ibo_);
  glBindVertexArray(p->vao_);
  // glVertexAttribPointer records the array buffer bound at that moment, so this has to come
  // before the attribute calls. The index buffer binding is stored in the VAO itself.
  glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->ibo_);
  using V = ui::UiVertex;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
  glBindVertexArray(0);
  // GL holds an error until it is read, so one pending from before Create would be reported here
  // too.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up the interface pass";
    return nullptr;
  }
  return p;
}

GlUiPass::~GlUiPass() {
  for (auto& [atlas, pages] : textures_)
    for (PageTexture& t : pages) glDeleteTextures(1, &t.texture);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

// Works on the current program and texture unit, so Draw sets both first. An index out of range
// falls back to page 0, which needs at least one page to exist. The v scale is set on each bind
// because it differs per page: for a page 1024 high with a texture of 128 rows it is 8, so v
// 0.0625, row 64, becomes 0.5.
void GlUiPass::BindPage(ui::UiAtlas& atlas, int index, Stats& stats) {
  std::vector<ui::AtlasPage>& pages = atlas.MutablePages();
  if (index < 0 || static_cast<size_t>(index) >= pages.size()) index = 0;
  std::vector<PageTexture>& textures = textures_[atlas.Id()];
  if (textures.size() < pages.size()) textures.resize(pages.size());
  ui::AtlasPage& page = pages[static_cast<size_t>(index)];
  PageTexture& t = textures[static_cast<size_t>(index)];
  glBindTexture(GL_TEXTURE_2D, t.texture);  // 0 until first made
  if (!t.texture || t.version != page.version) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int rows = TextureRows(page);
    // New storage is made only for a first upload, a changed width or more rows than the texture
    // has; it never shrinks. This path sends all the rows, as new storage keeps nothing of the old
    // texels.
    if (!t.texture || t.size.x != page.size.x || t.size.y < rows) {
      if (!t.texture) glGenTextures(1, &t.texture);
      glBindTexture(GL_TEXTURE_2D, t.texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.size.x, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.pixels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      t.size = {page.size.x, rows};
    } else {
      // Only the rows that changed since the last upload (all of them when none are marked).
      int y0 = page.dirtyMin, y1 = page.dirtyMax;
      if (y1 <= y0) y0 = 0, y1 = t.size.y;
      y0 = std::clamp(y0, 0, t.size.y);
      // Using y0 as the lower bound keeps the row count from going negative when the marks lie
      // beyond the texture.
      y1 = std::clamp(y1, y0, t.size.y);
      if (y1 > y0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, page.size.x, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        page.pixels.data() + static_cast<size_t>(y0) * page.size.x * 4);
    }
    // Marks are cleared once the texels are sent, so the next range holds later changes only. The
    // stored version lets the next bind of an unchanged page skip the upload.
    page.ClearDirty();
    t.version = page.version;
    ++stats.pageUploads;
  }
  // Regions' v runs over the whole page; the texture covers its top t.size.y rows.
  glUniform2f(uvScaleLoc_, 1.f, static_cast<float>(page.size.y) / static_cast<float>(std::max(1, t.size.y)));
}

// The height is that of the allocated rows, which can be less than the page's.
glm::ivec2 GlUiPass::TextureSize(const ui::UiAtlas& atlas, int page) const {
  auto it = textures_.find(atlas.Id());
  if (it == textures_.end() || page < 0 || static_cast<size_t>(page) >= it->second.size()) return {0, 0};
  return it->second[static_cast<size_t>(page)].size;
}

// With no depth test, a later list covers an earlier one, so the order Collect returns is the
// stacking order.
GlUiPass::Stats GlUiPass::DrawOverlays(unsigned fbo, int width, int height) {
  Stats total;
  if (UiOverlays::IsEmpty()) return total;
  for (const UiOverlayFrame& f : UiOverlays::Collect({width, height})) {
    Stats s = Draw(*f.list, *f.atlas, fbo, width, height);
    total.drawCalls += s.drawCalls;
    total.textureBinds += s.textureBinds;
    total.pageUploads += s.pageUploads;
  }
  return total;
}

// Leaves blending and the scissor test off and depth writes on, but depth testing and culling stay
// disabled and the framebuffer and program stay bound. Whatever draws next must set those itself.
GlUiPass::Stats GlUiPass::Draw(const ui::UiDrawList& list, ui::UiAtlas& atlas, unsigned fbo, int width, int height) {
  Stats stats;
  // Checked before the first GL call, so a skipped draw changes no state. It also guarantees
  // BindPage a page and the shader a screen size it can divide by.
  if (list.Commands().empty() || atlas.Pages().empty() || width <= 0 || height <= 0) return stats;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Premultiplied colour; the frame's alpha stays opaque.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glUseProgram(program_);
  glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(texLoc_, 0);
  glActiveTexture(GL_TEXTURE0);

  // Stream both buffers; the array buffer binding is not part of the VAO, so bind it again.
  glBindVertexArray(vao_);
  const size_t vBytes = list.Vertices().size() * sizeof(ui::UiVertex);
  const size_t iBytes = list.Indices().size() * sizeof(uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // vboBytes_ tracks the size GL has allocated, so the upload below always fits. Storage is
  // replaced only when too small.
  if (vBytes > vboBytes_) {
    vboBytes_ = Grow(vboBytes_, vBytes);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vBytes), list.Vertices().data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  if (iBytes > iboBytes_) {
    iboBytes_ = Grow(iboBytes_, iBytes);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(iBytes), list.Indices().data());

  int boundPage = -1;
  // Mirrors GL's scissor state, so the test has to be off on entry: a first command without a
  // scissor does not turn it off.
  bool scissorOn = false;
  for (const ui::UiDrawCmd& c : list.Commands()) {
    if (c.indexCount == 0) continue;
    if (c.page != boundPage) {
      BindPage(atlas, c.page, stats);
      boundPage = c.page;
      ++stats.textureBinds;
    }
    if (c.scissor.IsNone()) {
      if (scissorOn) glDisable(GL_SCISSOR_TEST);
      scissorOn = false;
    } else {
      // The lower edge is measured from the bottom: at height 600, a box at y 20 and 100 high
      // starts at 480. Negative sizes are raised to 0, as GL rejects them.
      if (!scissorOn) glEnable(GL_SCISSOR_TEST);
      scissorOn = true;
      // GL counts rows from the bottom.
      glScissor(c.scissor.x, height - (c.scissor.y + c.scissor.h), std::max(0, c.scissor.w), std::max(0, c.scissor.h));
    }
    // The last argument is a byte offset into the bound index buffer: firstIndex 6 gives 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
    ++stats.drawCalls;
  }
  if (scissorOn) glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  return stats;
}

}  // namespace engine

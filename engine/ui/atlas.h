#pragma once
// The interface's texture atlas: glyphs and sprites share its pages, so a whole screen draws
// from one texture (a texture switch costs far more than a draw call on software GL).
// Pixels are premultiplied RGBA8; glyphs are stored white with their coverage as alpha.
// Regions are never freed; a full page opens the next one.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::ui {

struct AtlasRegion {
  int page = 0;
  glm::vec2 uvMin{0.f}, uvMax{0.f};
  glm::ivec2 size{0};  // pixels
};

struct AtlasPage {
  glm::ivec2 size{0};
  std::vector<uint8_t> pixels;  // size.x * size.y * 4, row 0 at the top
  // Bumped on every change; the renderer re-uploads a page whose version it has not seen.
  uint64_t version = 0;
  // Rows [dirtyMin, dirtyMax) changed since ClearDirty(): a partial upload is enough.
  int dirtyMin = 0, dirtyMax = 0;
  void ClearDirty() { dirtyMin = dirtyMax = 0; }
};

class UiAtlas {
 public:
  static constexpr int kPageSize = 2048;
  // A one-pixel gap around every region keeps linear filtering from bleeding neighbours.
  static constexpr int kPadding = 1;

  explicit UiAtlas(int pageSize = kPageSize);

  // The atlas glyphs and sprites of the running program share.
  static UiAtlas& Shared();

  // A small opaque-white region on page 0 for solid fills; its uv rectangle lies inside the
  // white block, so filtering never reaches the padding.
  AtlasRegion White() const { return white_; }
  // Copies w x h premultiplied RGBA pixels (rows top to bottom) into a page. A region larger
  // than a page, or empty, returns a zero-size region on page 0 (draws as nothing visible).
  AtlasRegion Add(int w, int h, const uint8_t* rgbaPremultiplied);
  const std::vector<AtlasPage>& Pages() const { return pages_; }
  std::vector<AtlasPage>& MutablePages() { return pages_; }
  // Unique per atlas made in this process (an address can be reused by a later atlas).
  uint64_t Id() const { return id_; }

 private:
  struct Shelf {
    int y, height, x;
  };
  struct PageState {
    std::vector<Shelf> shelves;
    int nextY = 0;
  };
  bool Place(PageState& s, int w, int h, glm::ivec2& at) const;
  void NewPage();

  uint64_t id_;
  int pageSize_;
  std::vector<AtlasPage> pages_;
  std::vector<PageState> states_;
  AtlasRegion white_;
};

}  // namespace engine::ui

#pragma once
// The interface's texture atlas: glyphs and sprites share its pages, so a whole screen draws
// from one texture (a texture switch costs far more than a draw call on software GL).
// Pixels are premultiplied RGBA8; glyphs are stored white with their coverage as alpha.
// Regions are never freed; a full page opens the next one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::ui {

struct AtlasRegion {
  int page = 0;
  glm::vec2 uvMin{0.f}, uvMax{0.f};
  glm::ivec2 size{0};  // pixels
};

// Zeroed bytes from calloc: the rows no region has reached yet stay untouched pages that take
// no memory (a headless run draws nothing, and a screen fills a page's top rows only).
class PagePixels {
 public:
  PagePixels() = default;
  explicit PagePixels(size_t bytes);
  uint8_t& operator[](size_t i) { return data_.get()[i]; }
  const uint8_t& operator[](size_t i) const { return data_.get()[i]; }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], Free> data_;
  size_t size_ = 0;
};

struct AtlasPage {
  glm::ivec2 size{0};
  PagePixels pixels;  // size.x * size.y * 4, row 0 at the top
  // Every region lies in rows [0, rows); the rows below are still zero.
  int rows = 0;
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

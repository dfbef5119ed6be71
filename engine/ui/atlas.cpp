/*
 * Packs padded pixel blocks onto square pages and hands back their uv rectangles. Add asks Place
 * for room on the newest page, opens another through NewPage if there is none, then copies the
 * rows in and records them as changed. pages_ and states_ grow together, so one index serves both.
 * The constructor opens the first page because Add expects one.
 */
#include "engine/ui/atlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine::ui {

namespace {
constexpr int kWhiteSize = 4;
uint64_t nextId = 1;
}  // namespace

PagePixels::PagePixels(size_t bytes) : data_(static_cast<uint8_t*>(std::calloc(bytes, 1))), size_(bytes) {
  if (!data_ && bytes) throw std::bad_alloc();
}

void PagePixels::Free::operator()(uint8_t* p) const { std::free(p); }

// The floor of 16 leaves room for the white block, which is 6 x 6 with its padding.
UiAtlas::UiAtlas(int pageSize) : id_(nextId++), pageSize_(std::max(pageSize, 16)) {
  NewPage();
  std::vector<uint8_t> white(kWhiteSize * kWhiteSize * 4, 255);
  white_ = Add(kWhiteSize, kWhiteSize, white.data());
  // Sample the centre only: the block's edges meet the padding under linear filtering.
  glm::vec2 c = (white_.uvMin + white_.uvMax) * 0.5f;
  // On a 2048 page the block covers texels 1 to 5; c is at 3 and half is 1, which leaves 2 to 4.
  glm::vec2 half = (white_.uvMax - white_.uvMin) * 0.25f;
  white_.uvMin = c - half;
  white_.uvMax = c + half;
}

UiAtlas& UiAtlas::Shared() {
  static UiAtlas atlas;
  return atlas;
}

void UiAtlas::NewPage() {
  AtlasPage p;
  p.size = {pageSize_, pageSize_};
  p.pixels = PagePixels(static_cast<size_t>(pageSize_) * pageSize_ * 4);
  p.version = 1;
  p.dirtyMin = 0;
  p.dirtyMax = pageSize_;
  pages_.push_back(std::move(p));
  states_.emplace_back();
}

bool UiAtlas::Place(PageState& s, int w, int h, glm::ivec2& at) const {
  // Shelf packing: the lowest shelf tall enough (and not much taller) with room left.
  Shelf* best = nullptr;
  // For h = 30 a shelf of 30 to 42 rows qualifies.
  for (Shelf& sh : s.shelves)
    if (sh.height >= h && sh.height <= h + h / 3 + 2 && sh.x + w <= pageSize_ && (!best || sh.height < best->height))
      best = &sh;
  if (!best) {
    if (s.nextY + h > pageSize_ || w > pageSize_) return false;
    s.shelves.push_back({s.nextY, h, 0});
    s.nextY += h;
    best = &s.shelves.back();
  }
  at = {best->x, best->y};
  best->x += w;
  return true;
}

AtlasRegion UiAtlas::Add(int w, int h, const uint8_t* rgba) {
  AtlasRegion r;
  if (w <= 0 || h <= 0 || !rgba) return r;
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > pageSize_ || ph > pageSize_) return r;
  glm::ivec2 at;
  size_t page = pages_.size() - 1;
  // Only the newest page is tried. The second Place finds room because its page is empty and the
  // size was checked above.
  if (!Place(states_[page], pw, ph, at)) {
    NewPage();
    page = pages_.size() - 1;
    Place(states_[page], pw, ph, at);
  }
  AtlasPage& p = pages_[page];
  p.rows = std::max(p.rows, at.y + ph);
  const int x0 = at.x + kPadding, y0 = at.y + kPadding;
  for (int row = 0; row < h; ++row)
    std::memcpy(&p.pixels[(static_cast<size_t>(y0 + row) * pageSize_ + x0) * 4],
                rgba + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
  ++p.version;
  // An empty span is replaced, not merged: its dirtyMin of 0 would pull in the rows above.
  if (p.dirtyMax <= p.dirtyMin) {
    p.dirtyMin = y0;
    p.dirtyMax = y0 + h;
  } else {
    p.dirtyMin = std::min(p.dirtyMin, y0);
    p.dirtyMax = std::max(p.dirtyMax, y0 + h);
  }
  const float inv = 1.f / static_cast<float>(pageSize_);
  r.page = static_cast<int>(page);
  r.uvMin = glm::vec2(x0, y0) * inv;
  r.uvMax = glm::vec2(x0 + w, y0 + h) * inv;
  r.size = {w, h};
  return r;
}

}  // namespace engine::ui

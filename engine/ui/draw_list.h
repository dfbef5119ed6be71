#pragma once
// One frame of interface geometry, handed from the widgets to the renderer's interface pass.
// Positions are screen pixels, origin top-left, y down. Colours are premultiplied RGBA8
// (r in the low byte). A new command starts only when the atlas page or the scissor changes,
// so a whole screen is a handful of draws.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::ui {

struct UiVertex {
  glm::vec2 pos;
  glm::vec2 uv;
  uint32_t color;
};

// A clip rectangle in screen pixels; a negative width means "no clip".
struct UiScissor {
  int x = 0, y = 0, w = -1, h = -1;
  bool IsNone() const { return w < 0; }
  bool operator==(const UiScissor&) const = default;
};

struct UiDrawCmd {
  int page = 0;  // atlas page index
  UiScissor scissor;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class UiDrawList {
 public:
  void Clear() {
    vertices_.clear();
    indices_.clear();
    cmds_.clear();
    scissors_.clear();
  }

  void PushScissor(UiScissor s) { scissors_.push_back(s); }
  void PopScissor() {
    if (!scissors_.empty()) scissors_.pop_back();
  }
  UiScissor CurrentScissor() const { return scissors_.empty() ? UiScissor{} : scissors_.back(); }

  // Corners in order top-left, top-right, bottom-right, bottom-left.
  void AddQuad(int page, const glm::vec2 (&pos)[4], const glm::vec2 (&uv)[4], uint32_t color) {
    UiScissor s = CurrentScissor();
    if (cmds_.empty() || cmds_.back().page != page || !(cmds_.back().scissor == s))
      cmds_.push_back({page, s, static_cast<uint32_t>(indices_.size()), 0});
    auto base = static_cast<uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({pos[i], uv[i], color});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
    cmds_.back().indexCount += 6;
  }

  // Axis-aligned rectangle with a uv rectangle.
  void AddRect(int page, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, uint32_t color) {
    const glm::vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    const glm::vec2 t[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    AddQuad(page, p, t, color);
  }

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<UiDrawCmd>& Commands() const { return cmds_; }

 private:
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiDrawCmd> cmds_;
  std::vector<UiScissor> scissors_;
};

}  // namespace engine::ui

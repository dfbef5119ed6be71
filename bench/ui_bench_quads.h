// The bare reference both interface benchmarks measure against: finished quads copied into a
// draw list, with no layout, widgets or text.
#pragma once
#include <vector>

#include "engine/ui/draw_list.h"

namespace bench {

inline void CopyQuads(const std::vector<engine::ui::UiVertex>& verts, engine::ui::UiDrawList& list) {
  list.Clear();
  for (size_t i = 0; i + 3 < verts.size(); i += 4) {
    const glm::vec2 p[4] = {verts[i].pos, verts[i + 1].pos, verts[i + 2].pos, verts[i + 3].pos};
    const glm::vec2 t[4] = {verts[i].uv, verts[i + 1].uv, verts[i + 2].uv, verts[i + 3].uv};
    list.AddQuad(0, p, t, verts[i].color);
  }
}

}  // namespace bench

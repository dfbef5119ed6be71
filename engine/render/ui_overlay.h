#pragma once
// How the renderer reaches the interface: sources registered here are asked, once per drawn
// frame and after post-processing, for the geometry to draw over it (window and screenshots
// alike, never tinted by the colour grade). The renderer depends only on the draw list and
// atlas page data, never on widgets. The null renderer (headless) never asks.
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/atlas.h"
#include "engine/ui/draw_list.h"

namespace engine {

struct UiOverlayFrame {
  const ui::UiDrawList* list = nullptr;  // null: nothing this frame
  // The atlas whose pages the list's commands index. The renderer uploads a page whose version
  // it has not seen (only its dirty rows when it can) and then clears the page's dirty rows.
  ui::UiAtlas* atlas = nullptr;
};

// Called with the frame's size in pixels; the list must stay valid until the call returns
// to the renderer's next request.
using UiOverlaySource = std::function<UiOverlayFrame(glm::ivec2 screenPx)>;

class UiOverlays {
 public:
  // Sources draw in ascending `order` (equal orders in the order added), each over the last.
  // Returns an id for Remove.
  static int Add(int order, UiOverlaySource source);
  static void Remove(int id);
  static bool IsEmpty();
  // Every source's frame for a screen, in drawing order.
  static std::vector<UiOverlayFrame> Collect(glm::ivec2 screenPx);
};

}  // namespace engine

#pragma once
// Text in every script: a label's logical-order UTF-8 becomes glyph quads from the shared atlas.
// Each paragraph is split into runs of one bidi level, script and font (the style's family,
// then the fallbacks for characters it lacks), each run shaped with HarfBuzz; lines break
// between clusters (preferably after spaces), and each line is reordered for display.
//
// Units: `style.size` (and `outline`) are pixels at the 1080x1920 reference; `scale` is screen
// pixels per reference pixel, so glyphs are rasterised at size x scale and stay crisp in any
// window. `boxSize` and every position out are screen pixels, relative to the box's top-left.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/atlas.h"

namespace engine::ui {

class FontLibrary;

struct TextStyle {
  std::string family = "Noto Sans";
  bool bold = false;
  float size = 36;
  // Width of an outline around each glyph (reference px); 0 for none.
  float outline = 0;
  bool operator==(const TextStyle&) const = default;
};

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Wrap: lines break at the box width and may run below it. Overflow: only line feeds break.
// Truncate: wrapped, lines below the box are dropped (the first line always stays).
// Shrink: the largest size up to `style.size` whose wrapped text fits the box.
enum class TextOverflow { Wrap, Overflow, Truncate, Shrink };

struct GlyphQuad {
  glm::vec2 min, max;  // whole pixels
  AtlasRegion region;
};

// One shaped glyph, for callers that need more than quads (carets, tests).
struct ShapedGlyph {
  uint32_t glyphId = 0;  // in its font
  uint32_t cluster = 0;  // byte offset in the UTF-8 text of the first character it draws
  int font = 0;  // FontLibrary font index
  int line = 0;
  bool rightToLeft = false;  // from an odd bidi level
  float x = 0;  // pen position, px from the line's left end
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;  // fills, in visual order
  std::vector<GlyphQuad> outline;  // outline glyphs (style.outline > 0): draw before the fills
  std::vector<ShapedGlyph> shaped;  // every glyph (spaces too), visual order within each line
  glm::vec2 size{0};  // extent of the laid-out lines (widest line, lines x line height)
  int lineCount = 0;
  float fontPx = 0;  // the pixel size used (smaller than size x scale under Shrink)
};

// Lays out one label and keeps the result: called again with the same text, style, box,
// alignment, overflow and scale it returns the cached layout without shaping (a string compare).
// Throws FontError when the style's family is not installed.
class TextLayouter {
 public:
  TextLayouter();
  TextLayouter(UiAtlas& atlas, FontLibrary& fonts);

  const TextLayout& Layout(std::string_view utf8LogicalOrder, const TextStyle& style, glm::vec2 boxSize,
                           TextAlign align, TextOverflow overflow, float scale);
  const TextLayout& Last() const { return layout_; }

 private:
  UiAtlas* atlas_;
  FontLibrary* fonts_;
  struct Key {
    std::string text;
    TextStyle style;
    glm::vec2 box{-1.f};
    TextAlign align = TextAlign::UpperLeft;
    TextOverflow overflow = TextOverflow::Wrap;
    float scale = 0;
    bool valid = false;
  } key_;
  TextLayout layout_;
};

}  // namespace engine::ui

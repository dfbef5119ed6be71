#pragma once
// Interface images: our own SVG files under content/sprites/, rasterised by SDL2_image at the
// size the canvas scale needs and packed into the shared atlas beside the glyphs.
//
//   {"type": "Sprite", "name": "Button Red", "file": "kit/button_red.svg", "border": [40, 40, 40, 48]}
//
// `border` is the 9-slice inset (left, top, right, bottom) in reference px; an image drawn
// sliced keeps those margins at their size. SDL2_image draws a subset of SVG: no clip paths,
// masks, filters or <use>, and gradients only in user-space or percentage units.
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/content/asset.h"
#include "engine/content/registry.h"
#include "engine/ui/atlas.h"

namespace engine::ui {

// A sprite's file: read and rasterised once when the asset loads, so a missing or broken
// file is a content error naming the data file and the field, not a blank image later.
struct SvgFile {
  std::string path;  // as written, relative to content/sprites/
  std::vector<unsigned char> svg;  // the file's bytes
  glm::ivec2 size{0};  // intrinsic size, reference px
};

class Sprite : public Asset {
 public:
  SvgFile file;
  glm::vec4 border{0.f};  // left, top, right, bottom, reference px

  // The image rasterised at size x scale (rounded to whole pixels), added to `atlas` on first
  // use at that scale and kept.
  AtlasRegion Region(float scale, UiAtlas& atlas);
  AtlasRegion Region(float scale) { return Region(scale, UiAtlas::Shared()); }
  // Size at the reference resolution.
  glm::vec2 Size() const { return glm::vec2(file.size); }

  // Premultiplied RGBA rows of the image at w x h (empty when SDL2_image fails).
  std::vector<uint8_t> Rasterise(int w, int h) const;
  // Borders must be whole-image insets: none negative, and the opposite ones not overlapping.
  void OnLoaded() override;

 private:
  std::map<std::pair<uint64_t, int>, AtlasRegion> regions_;  // (atlas, scale x 1000)
};

// Registers the Sprite asset type.
void RegisterSprites(Registry& r);

}  // namespace engine::ui

namespace engine::content {
// A sprite's file name, loaded and rasterised once as it is read: a content error when the
// file is missing, unreadable by SDL2_image, or draws nothing.
void ReadSvgFile(ui::SvgFile& out, const Value& v);
template <>
struct Codec<ui::SvgFile, void> {
  static void Read(ui::SvgFile& out, const Value& v) { ReadSvgFile(out, v); }
  static constexpr bool kHasRefs = false;
  static void Remap(ui::SvgFile&, const RefMap&) {}
};
}  // namespace engine::content

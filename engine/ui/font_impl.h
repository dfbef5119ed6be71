#pragma once
// FreeType and HarfBuzz state behind FontLibrary. Only the interface library's own sources
// include this; nothing outside engine/ui sees a FreeType or HarfBuzz type.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ui/atlas.h"

namespace engine::ui {

// One face at one pixel size: its own FT_Face (sizes do not share state) and HarfBuzz font.
struct SizedFace {
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  float ascender = 0, descender = 0, lineHeight = 0;  // px; descender is negative
};

// A font file mapped read-only: only the pages FreeType touches become resident (a fallback
// font is mostly asked for coverage). Every face of the file reads the one mapping.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

struct Font {
  std::string family, file;
  bool bold = false;
  std::unique_ptr<MappedFile> data;  // kept alive for FT_New_Memory_Face
  FT_Face base = nullptr;  // coverage queries
  std::map<int, SizedFace> sizes;
  bool Covers(char32_t cp) const { return FT_Get_Char_Index(base, cp) != 0; }
};

// A rasterised glyph: where its bitmap sits relative to the pen on the baseline.
struct CachedGlyph {
  AtlasRegion region;
  int left = 0, top = 0;  // bitmap offset: x right of the pen, y above the baseline
};

struct FontImpl {
  FT_Library ft = nullptr;
  hb_buffer_t* buffer = nullptr;
  std::vector<std::unique_ptr<Font>> fonts;
  std::map<std::pair<std::string, bool>, int> loaded;
  // FindFile's answers (file, or the error when not installed): a fontconfig match costs ms.
  std::map<std::pair<std::string, bool>, std::pair<std::string, std::string>> found;
  std::map<std::pair<std::string, bool>, std::vector<int>> chains;
  // Per atlas (by UiAtlas::Id), so an atlas never receives another atlas's regions.
  std::unordered_map<uint64_t, std::unordered_map<uint64_t, CachedGlyph>> glyphs;
  bool fcReady = false;

  SizedFace& Sized(int font, int px);
  // Rasterises on first use into `atlas`; outlinePx > 0 gives the stroked outline instead.
  const CachedGlyph& Glyph(UiAtlas& atlas, int font, int px, uint32_t glyphId, int outlinePx);
};

}  // namespace engine::ui

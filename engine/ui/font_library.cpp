/*
 * Turns a family name and weight into a FreeType face, and that face's glyphs into pixels in an
 * atlas. Chain calls Load, Load asks FindFile, and FindFile remembers the answers of Search; the
 * index Load returns is what Sized and Glyph take. Results stay in FontImpl's maps until the
 * library is destroyed, so a repeated request is a lookup. The search and load half reports
 * failure by throwing FontError, while Glyph records a glyph it could not draw as an empty one.
 */
#include "engine/ui/font_library.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <hb-ft.h>

#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/ui/font_impl.h"

namespace engine::ui {

namespace {

// Where the Debian packages that scripts/install-deps installs put our fonts; anything else
// goes through fontconfig.
struct KnownFile {
  const char* family;
  const char* regular;
  const char* bold;
};
constexpr KnownFile kKnown[] = {
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"},
    {"Noto Sans Arabic UI", "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Bold.ttf"},
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

// Ignores case, so "dejavu sans" equals "DejaVu Sans". The casts are needed because tolower is
// undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The family name the file itself declares (empty when FreeType cannot open it).
std::string FaceFamily(FT_Library ft, const std::string& file) {
  FT_Face f = nullptr;
  if (FT_New_Face(ft, file.c_str(), 0, &f) != 0) return {};
  std::string name = f->family_name ? f->family_name : "";
  FT_Done_Face(f);
  return name;
}

}  // namespace

const std::vector<std::string>& FontLibrary::FallbackFamilies() {
  static const std::vector<std::string> f = {"Noto Sans Arabic UI", "DejaVu Sans"};
  return f;
}

// Does not throw: on failure, or for an empty file, data_ stays null and size_ 0, which Load tests
// before it opens a face.
MappedFile::MappedFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<const unsigned char*>(p);
      size_ = static_cast<size_t>(st.st_size);
    }
  }
  close(fd);
}

MappedFile::~MappedFile() {
  if (data_) munmap(const_cast<unsigned char*>(data_), size_);
}

FontLibrary::FontLibrary() : impl_(std::make_unique<FontImpl>()) {
  if (FT_Init_FreeType(&impl_->ft) != 0) impl_->ft = nullptr;
  impl_->buffer = hb_buffer_create();
}

// Faces go before the FreeType library that owns them. The HarfBuzz font holds its own reference
// to the sized face, so both that and ours are dropped. The file mappings must last through this:
// they are released with impl_, after the body has run.
FontLibrary::~FontLibrary() {
  for (auto& f : impl_->fonts) {
    for (auto& [px, s] : f->sizes) {
      hb_font_destroy(s.hb);
      FT_Done_Face(s.face);
    }
    if (f->base) FT_Done_Face(f->base);
  }
  hb_buffer_destroy(impl_->buffer);
  if (impl_->ft) FT_Done_FreeType(impl_->ft);
  if (impl_->fcReady) FcFini();
}

FontLibrary& FontLibrary::Shared() {
  static FontLibrary lib;
  return lib;
}

bool FontLibrary::HasFamily(const std::string& family) {
  try {
    Shared().FindFile(family, false);
    return true;
  } catch (const FontError&) {
    return false;
  }
}

std::string FontLibrary::FindFile(const std::string& family, bool bold) {
  auto key = std::make_pair(family, bold);
  // A failure is remembered as well: a non-empty second string is the error text, thrown again
  // without a new search. A font installed while the program runs is therefore not noticed once
  // its family has been missed.
  if (auto it = impl_->found.find(key); it != impl_->found.end()) {
    if (!it->second.second.empty()) throw FontError(it->second.second);
    return it->second.first;
  }
  try {
    std::string file = Search(family, bold);
    impl_->found[key] = {file, ""};
    return file;
  } catch (const FontError& e) {
    impl_->found[key] = {"", e.what()};
    throw;
  }
}

std::string FontLibrary::Search(const std::string& family, bool bold) {
  if (!impl_->ft) throw FontError("fonts: FreeType did not start");
  for (const KnownFile& k : kKnown) {
    if (!SameName(family, k.family)) continue;
    std::string file = bold ? k.bold : k.regular;
    if (!std::filesystem::exists(file) && bold) file = k.regular;
    if (std::filesystem::exists(file) && SameName(FaceFamily(impl_->ft, file), family)) return file;
  }
  // fontconfig starts on the first family the table above cannot answer.
  if (!impl_->fcReady) impl_->fcReady = FcInit() == FcTrue;
  if (!impl_->fcReady) throw FontError("fonts: family \"" + family + "\" is not installed (fontconfig did not start)");
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  std::string file, offered;
  bool familyMatches = false;
  if (match) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) file = reinterpret_cast<char*>(s);
    // A font may list several family names, such as translated ones, and one match is enough. The
    // strings belong to the pattern, hence the copies before FcPatternDestroy.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i) {
      std::string name = reinterpret_cast<char*>(s);
      if (i == 0) offered = name;
      if (SameName(name, family)) familyMatches = true;
    }
    FcPatternDestroy(match);
  }
  if (!file.empty() && !familyMatches) familyMatches = SameName(FaceFamily(impl_->ft, file), family);
  if (file.empty() || !familyMatches)
    throw FontError("fonts: family \"" + family + "\" is not installed" +
                    (offered.empty() ? std::string() : " (fontconfig offered \"" + offered + "\")"));
  return file;
}

int FontLibrary::Load(const std::string& family, bool bold) {
  auto key = std::make_pair(family, bold);
  if (auto it = impl_->loaded.find(key); it != impl_->loaded.end()) return it->second;
  std::string file = FindFile(family, bold);
  auto font = std::make_unique<Font>();
  font->family = family;
  font->bold = bold;
  font->file = file;
  font->data = std::make_unique<MappedFile>(file);
  // A failure here throws before anything is stored, so the unique_ptr releases the mapping and no
  // index is used up. FreeType reads from the mapping for as long as the face lives, which is why
  // Font owns both.
  if (font->data->size() == 0 ||
      FT_New_Memory_Face(impl_->ft, font->data->data(), static_cast<FT_Long>(font->data->size()), 0, &font->base) != 0)
    throw FontError("fonts: cannot read " + file + " for family \"" + family + "\"");
  int index = static_cast<int>(impl_->fonts.size());
  impl_->fonts.push_back(std::move(font));
  impl_->loaded[key] = index;
  return index;
}

const std::vector<int>& FontLibrary::Chain(const std::string& family, bool bold) {
  auto key = std::make_pair(family, bold);
  if (auto it = impl_->chains.find(key); it != impl_->chains.end()) return it->second;
  // The family asked for must load, so its FontError goes to the caller; a fallback's failure is
  // just logged. "DejaVu Sans" gives its own index, then that of "Noto Sans Arabic UI" if
  // installed.
  std::vector<int> chain{Load(family, bold)};
  for (const std::string& f : FallbackFamilies()) {
    if (SameName(f, family)) continue;
    try {
      int i = Load(f, bold);
      if (std::find(chain.begin(), chain.end(), i) == chain.end()) chain.push_back(i);
    } catch (const FontError& e) {
      log::Warn("{} (a fallback; characters it would cover draw as boxes)", e.what());
    }
  }
  // Storing the chain also limits the warnings to its first build. References into a std::map stay
  // valid as other chains are added.
  return impl_->chains[key] = std::move(chain);
}

const std::string& FontLibrary::Family(int font) const { return impl_->fonts.at(static_cast<size_t>(font))->family; }

SizedFace& FontImpl::Sized(int font, int px) {
  Font& f = *fonts[font];
  auto it = f.sizes.find(px);
  if (it != f.sizes.end()) return it->second;
  SizedFace s;
  FT_New_Memory_Face(ft, f.data->data(), static_cast<FT_Long>(f.data->size()), 0, &s.face);
  FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(px));
  // Made after FT_Set_Pixel_Sizes because HarfBuzz takes its scale from the size set on the face.
  s.hb = hb_ft_font_create_referenced(s.face);
  const FT_Size_Metrics& m = s.face->size->metrics;
  s.ascender = static_cast<float>(m.ascender) / 64.f;
  s.descender = static_cast<float>(m.descender) / 64.f;
  // FreeType metrics are in 1/64 px. With ascender 19, descender -5 and height 22, the line
  // becomes 24, so that neighbouring lines do not overlap.
  s.lineHeight = std::max(static_cast<float>(m.height) / 64.f, s.ascender - s.descender);
  return f.sizes.emplace(px, s).first->second;
}

const CachedGlyph& FontImpl::Glyph(UiAtlas& atlas, int font, int px, uint32_t glyphId, int outlinePx) {
  // The key packs font from bit 48, outline in 8 bits, px in 16 and glyph in 24. Font 1, outline
  // 2, px 36, glyph 5 gives 0x0001020024000005.
  const uint64_t key = (static_cast<uint64_t>(font) << 48) | (static_cast<uint64_t>(outlinePx & 0xff) << 40) |
                       (static_cast<uint64_t>(px & 0xffff) << 24) | (glyphId & 0xffffff);
  auto& cache = glyphs[atlas.Id()];
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  CachedGlyph g;
  FT_Face face = Sized(font, px).face;
  if (FT_Load_Glyph(face, glyphId, FT_LOAD_TARGET_LIGHT) == 0) {
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
      if (outlinePx > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(ft, &stroker) == 0) {
          FT_Stroker_Set(stroker, outlinePx * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
          // Takes the outer border alone, so filling it gives the letter grown by the radius (in
          // 1/64 px, so 2 px is 128), to lie beneath the normal glyph. On success the old glyph is
          // freed and replaced.
          FT_Glyph_StrokeBorder(&glyph, stroker, false, true);
          FT_Stroker_Done(stroker);
        }
      }
      if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true) == 0) {
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& b = bg->bitmap;
        const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
        // A space has no pixels: it keeps an empty region and is cached like that.
        if (w > 0 && h > 0 && b.pixel_mode == FT_PIXEL_MODE_GRAY) {
          std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
          for (int y = 0; y < h; ++y) {
            // A negative pitch means rows are stored bottom up: with h = 3, y = 0 reads stored row
            // 2.
            const unsigned char* row = b.pitch >= 0 ? b.buffer + y * b.pitch : b.buffer + (h - 1 - y) * -b.pitch;
            for (int x = 0; x < w; ++x) {
              uint8_t a = row[x];
              uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
              // Coverage goes into all four channels, which is white premultiplied by coverage, so
              // the quad's packed colour can tint it.
              p[0] = p[1] = p[2] = p[3] = a;
            }
          }
          g.region = atlas.Add(w, h, rgba.data());
          g.left = bg->left;
          g.top = bg->top;
        }
      }
      FT_Done_Glyph(glyph);
    }
  }
  // Stored even when loading failed, so the attempt is not repeated. unordered_map keeps
  // references valid through rehashing.
  return cache.emplace(key, g).first->second;
}

}  // namespace engine::ui

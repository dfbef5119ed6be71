/*
 * Turns SVG files named by content into sprites and draws them at whatever scale is asked for.
 * While an asset is read, ReadSvgFile keeps the file's bytes, settles the intrinsic size and
 * refuses images that draw nothing. OnLoaded checks the border against that size, so it needs the
 * file to be read first. Region later renders from the kept bytes, not from disk, and remembers
 * the atlas entry for each scale.
 */
#include "engine/ui/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/content/content_system.h"
#include "engine/content/value.h"
#include "engine/core/runtime.h"

namespace engine::ui {

// Premultiplied RGBA rows from an SDL surface of any format.
static std::vector<uint8_t> ToPremultiplied(SDL_Surface* s) {
  std::vector<uint8_t> out;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return out;
  out.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are stepped by pitch, which can exceed w * 4 because SDL may pad them; the output is
    // packed with no padding.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
    uint8_t* dst = &out[static_cast<size_t>(y) * rgba->w * 4];
    for (int x = 0; x < rgba->w; ++x) {
      const unsigned a = row[x * 4 + 3];
      // Adding 127 rounds to nearest instead of down: colour 200 at alpha 127 is 25400 / 255 =
      // 99.6 and is stored as 100. Alpha 255 leaves the colour unchanged.
      for (int c = 0; c < 3; ++c) dst[x * 4 + c] = static_cast<uint8_t>((row[x * 4 + c] * a + 127) / 255);
      dst[x * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

// A width of 0 or less loads at the file's own size. The stream reads `svg` in place and is closed
// here; the caller frees the surface, which is null on failure.
static SDL_Surface* LoadSvg(const std::vector<unsigned char>& svg, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) return nullptr;
  SDL_Surface* s = w > 0 ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  return s;
}

// Looks at the alpha bytes alone, the fourth of each pixel. An empty buffer counts as drawing
// nothing.
static bool DrawsSomething(const std::vector<uint8_t>& rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 0) return true;
  return false;
}

// The size the root element states in whole pixels (width="64" height="24", "px" allowed), which
// is the size SDL2_image gives the image; false when it says it another way (units, fractions, a
// viewBox alone), for SDL2_image to work out.
static bool StatedSize(std::string_view text, glm::ivec2& size) {
  const size_t open = text.find("<svg");
  if (open == std::string_view::npos) return false;
  const size_t close = text.find('>', open);
  if (close == std::string_view::npos) return false;
  // The tag ends before its '>', so the width of a child element such as a rect is never taken for
  // the image's.
  const std::string_view tag = text.substr(open, close - open);
  const auto attribute = [&](std::string_view name, int& out) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
      // The tag starts with "<svg", so a match is never at 0 and the character before it exists.
      const char before = tag[at - 1];
      if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;  // not stroke-width
      size_t i = at + name.size();
      if (tag.substr(i, 2) != "=\"") return false;
      i += 2;
      // Stopping once v reaches 100000 keeps a long digit string from overflowing; 99999 is the
      // largest size accepted. "40.6" reads 40, then finds '.' where the quote should be and
      // returns false.
      long long v = 0;
      const size_t digits = i;
      while (i < tag.size() && tag[i] >= '0' && tag[i] <= '9' && v < 100000) v = v * 10 + (tag[i++] - '0');
      if (i == digits || v <= 0 || v >= 100000) return false;
      if (tag.substr(i, 2) == "px") i += 2;
      if (i >= tag.size() || tag[i] != '"') return false;
      out = static_cast<int>(v);
      return true;
    }
    return false;
  };
  // The width may already be written when the height fails, so on false the caller must set both.
  return attribute("width", size.x) && attribute("height", size.y);
}

// Whether the image has any coverage. A small picture answers for nearly every sprite at a
// quarter of the cost of a full-size one (start-up reads every sprite); only when it shows
// nothing does the full size decide, so a detail too fine for the small one still counts.
enum class Coverage { kSome, kNone, kUnreadable };
static Coverage CoverageOf(const std::vector<unsigned char>& svg, glm::ivec2 size) {
  constexpr int kSmall = 16;
  // Side 0 makes LoadSvg use the file's own size. A 400x400 image is tried at 16 first, a 12x10
  // one only at its own size.
  for (const int side : {kSmall, 0}) {
    if (side && size.x <= side && size.y <= side) continue;  // no smaller than itself
    SDL_Surface* s = LoadSvg(svg, side, side);
    if (!s) return Coverage::kUnreadable;
    const bool drawn = DrawsSomething(ToPremultiplied(s));
    SDL_FreeSurface(s);
    if (drawn) return Coverage::kSome;
  }
  return Coverage::kNone;
}

std::vector<uint8_t> Sprite::Rasterise(int w, int h) const {
  std::vector<uint8_t> out;
  if (file.svg.empty() || w <= 0 || h <= 0) return out;
  SDL_Surface* s = LoadSvg(file.svg, w, h);
  if (!s) return out;
  // A surface of any other size is dropped, so a non-empty result holds exactly w * h * 4 bytes,
  // as Region tells the atlas.
  if (s->w == w && s->h == h) out = ToPremultiplied(s);
  SDL_FreeSurface(s);
  return out;
}

AtlasRegion Sprite::Region(float scale, UiAtlas& atlas) {
  // Written as a negation so that NaN is caught as well as zero and negative scales.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // Scales are told apart to a thousandth: 1.75 gives 1750, while 1 and 1.0001 share 1000 and so
  // one region.
  const auto key = std::make_pair(atlas.Id(), static_cast<int>(std::lround(scale * 1000)));
  if (auto it = regions_.find(key); it != regions_.end()) return it->second;
  const int w = std::max(1, static_cast<int>(std::lround(file.size.x * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(file.size.y * scale)));
  std::vector<uint8_t> px = Rasterise(w, h);
  // A failed rasterisation is remembered as an empty region, so it is not tried again at this
  // scale.
  AtlasRegion r = px.empty() ? AtlasRegion{} : atlas.Add(w, h, px.data());
  regions_[key] = r;
  return r;
}

void Sprite::OnLoaded() {
  const glm::vec4& b = border;
  // Opposite insets may meet but not cross: on a 32x32 image 16 and 16 pass, 20 and 20 make 40 and
  // are refused.
  const bool ok = std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z) && std::isfinite(b.w) && b.x >= 0 &&
                  b.y >= 0 && b.z >= 0 && b.w >= 0 && b.x + b.z <= static_cast<float>(file.size.x) &&
                  b.y + b.w <= static_cast<float>(file.size.y);
  if (!ok)
    throw content::ContentError("the Sprite " + name, "$.border",
                                "left, top, right, bottom insets of at least 0 that fit the " +
                                    std::to_string(file.size.x) + "x" + std::to_string(file.size.y) + " image");
}

void RegisterSprites(Registry& r) {
  r.Asset<Sprite>("Sprite").Field("file", &Sprite::file).Field("border", &Sprite::border);
}

}  // namespace engine::ui

namespace engine::content {

void ReadSvgFile(ui::SvgFile& out, const Value& v) {
  namespace fs = std::filesystem;
  if (!v.IsString()) v.Fail("an SVG file name under content/sprites/");
  const std::string name = v.AsString();
  const fs::path rel(name);
  bool inside = !name.empty() && rel.is_relative();
  // Any ".." part refuses the name, even one like "a/../b.svg" that would end up back inside.
  for (const auto& part : rel) inside = inside && part != "..";
  if (!inside) v.Fail("an SVG file name relative to content/sprites/ (got \"" + name + "\")");
  // Without a running content system the default content root is used.
  Runtime* rt = Runtime::Current();
  ContentSystem* cs = rt ? rt->GetSystem<ContentSystem>() : nullptr;
  const fs::path full = fs::path(cs ? cs->root() : DefaultContentRoot()) / "sprites" / rel;
  std::ifstream in(full, std::ios::binary);
  if (!in) v.Fail("an SVG file under content/sprites/ (" + full.string() + " does not exist)");
  out.path = name;
  out.svg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // SDL2_image's loader leaks a little on text that is no SVG at all: check for the element first.
  const std::string_view text(reinterpret_cast<const char*>(out.svg.data()), out.svg.size());
  if (text.find("<svg") == std::string_view::npos)
    v.Fail("an SVG that SDL2_image can read (" + full.string() + " has no <svg> element)");
  if (!ui::StatedSize(text, out.size)) {
    SDL_Surface* s = ui::LoadSvg(out.svg, 0, 0);
    if (!s) v.Fail("an SVG that SDL2_image can read (" + full.string() + ": " + SDL_GetError() + ")");
    out.size = {s->w, s->h};
    SDL_FreeSurface(s);
  }
  switch (ui::CoverageOf(out.svg, out.size)) {
    case ui::Coverage::kSome: break;
    // There is no break after this: the switch relies on Fail not returning.
    case ui::Coverage::kNone: v.Fail("an SVG that draws something (" + full.string() + " rasterises to nothing)");
    case ui::Coverage::kUnreadable:
      v.Fail("an SVG that SDL2_image can read (" + full.string() + ": " + SDL_GetError() + ")");
  }
}

}  // namespace engine::content

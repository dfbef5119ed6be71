/*
 * Lays out UTF-8 text in a box as glyph quads from the atlas. Engine takes decoded text, one pixel
 * size and one width, finds direction, script and font for each character, shapes the runs with
 * HarfBuzz and breaks them into lines. Layout may run it several times to find a size that fits,
 * then aligns the lines and places the glyphs. Clusters are indices into the whole decoded text
 * throughout, which is how a glyph finds its byte offset at the end. The last layout is kept and
 * returned by reference, so a call with other arguments overwrites it.
 */
#include "engine/ui/text_layout.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/ui/font_impl.h"
#include "engine/ui/font_library.h"

namespace engine::ui {

namespace {

// Bad input does not fail: a byte that starts no valid sequence becomes U+FFFD and decoding goes
// on at the next byte. `bytes` holds the offset of each code point and then the length of the
// text, so it has one entry more than `cps`: a two-byte letter and an "a" give 0, 2, 3.
void DecodeUtf8(std::string_view s, std::vector<char32_t>& cps, std::vector<uint32_t>& bytes) {
  cps.clear();
  bytes.clear();
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. 0 stands for a
    // byte that cannot start a sequence.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = 0xFFFD;
    bool ok = len > 0 && i + len <= s.size();
    if (ok) {
      // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
      // 0x07 for four.
      cp = len == 1 ? c : c & (0x7F >> len);
      for (int k = 1; k < len && ok; ++k) {
        const auto n = static_cast<unsigned char>(s[i + k]);
        ok = (n & 0xC0) == 0x80;
        cp = (cp << 6) | (n & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are not text.
      const char32_t minFor[] = {0, 0, 0x80, 0x800, 0x10000};
      // The bytes C0 80 decode to 0, below the 0x80 that two bytes must reach, so they end up as
      // two U+FFFD.
      ok = ok && cp >= minFor[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      cp = 0xFFFD;
      len = 1;
    }
    cps.push_back(cp);
    bytes.push_back(static_cast<uint32_t>(i));
    i += static_cast<size_t>(len);
  }
  bytes.push_back(static_cast<uint32_t>(s.size()));
}

// No-break spaces count too: they are trimmed at a line's end like the others, though breakBefore
// allows no break after 0xA0 or 0x202F.
bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
// The first range takes in kana as well as Han characters; breakBefore allows a line break on
// either side of them.
bool IsIdeograph(char32_t c) { return (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

struct ShapedRun {
  int start = 0, end = 0;  // code point indices, absolute
  int level = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  int font = 0;
  struct G {
    uint32_t gid;
    int cluster;  // absolute code point index
    float adv, dx, dy;
  };
  std::vector<G> glyphs;  // visual order (HarfBuzz gives right-to-left runs already reversed)
};

struct Line {
  std::vector<ShapedRun> runs;  // visual order
  float width = 0;
};

// Once set, forcedBreak holds for the whole text, and Shrink then treats the size as too large.
struct Result {
  std::vector<Line> lines;
  bool forcedBreak = false;  // a word had to be split between clusters
};

// Keeps references to the fonts and the chain, so both must outlive it, and the chain must not be
// empty because its first font is the last resort. Paragraph sets text_, ps_ and len_, and Shape
// reads them, so shaping works only for the paragraph at hand.
class Engine {
 public:
  Engine(FontImpl& impl, const std::vector<int>& chain) : impl_(impl), chain_(chain) {}

  Result Run(const std::vector<char32_t>& cps, int px, float maxWidth) {
    px_ = px;
    Result r;
    int ps = 0;
    const int n = static_cast<int>(cps.size());
    // With <= the text after the last separator counts even when empty: "" gives one line and
    // "a\n" gives two.
    while (ps <= n) {
      int pe = ps;
      while (pe < n && cps[pe] != '\n' && cps[pe] != 0x2029) ++pe;
      // Drops the '\r' of a Windows line ending so that it is not shaped.
      int contentEnd = pe > ps && cps[pe - 1] == '\r' ? pe - 1 : pe;
      Paragraph(cps, ps, contentEnd, maxWidth, r);
      ps = pe + 1;
    }
    return r;
  }

 private:
  void Paragraph(const std::vector<char32_t>& cps, int ps, int pe, float maxWidth, Result& r) {
    const int n = pe - ps;
    if (n == 0) {
      r.lines.emplace_back();
      return;
    }
    text_ = cps.data() + ps;
    ps_ = ps;
    len_ = n;
    // Bidi levels.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n, 0);
    const auto* fc = reinterpret_cast<const FriBidiChar*>(text_);
    fribidi_get_bidi_types(fc, n, types.data());
    fribidi_get_bracket_types(fc, n, types.data(), brackets.data());
    // A neutral base lets the first strong character decide the paragraph's direction, left to
    // right if there is none.
    FriBidiParType base = FRIBIDI_PAR_ON;
    // 0 means FriBidi failed; the paragraph is then treated as left to right throughout.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
      std::fill(levels.begin(), levels.end(), 0);
    // Scripts: common and inherited characters take their neighbour's.
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> raw(n), script(n);
    // HB_SCRIPT_INVALID marks characters with no script before them. The backward pass gives them
    // the one that follows, so the "1. " before a Cyrillic word becomes Cyrillic; a paragraph with
    // no script at all becomes HB_SCRIPT_COMMON.
    hb_script_t last = HB_SCRIPT_INVALID;
    for (int i = 0; i < n; ++i) {
      raw[i] = hb_unicode_script(uf, text_[i]);
      bool weak = raw[i] == HB_SCRIPT_COMMON || raw[i] == HB_SCRIPT_INHERITED || raw[i] == HB_SCRIPT_UNKNOWN;
      if (!weak) last = raw[i];
      script[i] = weak ? last : raw[i];
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (int i = n - 1; i >= 0; --i) {
      if (script[i] == HB_SCRIPT_INVALID) script[i] = next;
      next = script[i];
    }
    // Fonts: the first in the chain that has the character; weak characters stay with the
    // font before them when it has them too, so a space does not split a run.
    std::vector<int> font(n);
    int prev = -1;
    for (int i = 0; i < n; ++i) {
      const char32_t c = text_[i];
      const bool weak = raw[i] == HB_SCRIPT_COMMON || raw[i] == HB_SCRIPT_INHERITED || raw[i] == HB_SCRIPT_UNKNOWN;
      int f = -1;
      // Inherited characters, such as combining marks, stay with the previous font even if it
      // lacks them, since a run holds one font and a mark must be shaped with its base.
      if (prev >= 0 && (raw[i] == HB_SCRIPT_INHERITED || (weak && impl_.fonts[prev]->Covers(c)))) f = prev;
      for (size_t k = 0; f < 0 && k < chain_.size(); ++k)
        if (impl_.fonts[chain_[k]]->Covers(c)) f = chain_[k];
      // No font in the chain has the character; it still needs one to be shaped with.
      if (f < 0) f = prev >= 0 ? prev : chain_[0];
      font[i] = prev = f;
    }
    // Runs of one level, script and font, shaped.
    std::vector<ShapedRun> runs;
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (j < n && levels[j] == levels[i] && script[j] == script[i] && font[j] == font[i]) ++j;
      ShapedRun run;
      run.start = ps + i;
      run.end = ps + j;
      run.level = levels[i];
      run.script = script[i];
      run.font = font[i];
      Shape(run);
      runs.push_back(std::move(run));
      i = j;
    }
    // Cluster advances in logical order, for breaking.
    std::vector<float> adv(n, 0.f);
    std::vector<char> clusterStart(n, 0);
    for (const ShapedRun& run : runs)
      for (const auto& g : run.glyphs) {
        adv[g.cluster - ps] += g.adv;
        clusterStart[g.cluster - ps] = 1;
      }
    // Reads the character before i, which the caller's i > ls guarantees. Breaks are allowed after
    // a run of spaces, after a hyphen and beside an ideograph, so "well-known" may break before
    // the k.
    auto breakBefore = [&](int i) {
      const char32_t a = text_[i - 1], b = text_[i];
      if (IsSpace(a) && !IsSpace(b)) return a != 0xA0 && a != 0x202F;
      if ((a == '-' || a == 0x2010) && !IsSpace(b)) return true;
      return IsIdeograph(a) || IsIdeograph(b);
    };
    for (int ls = 0; ls < n;) {
      int le = n, lastBreak = -1;
      float x = 0;
      for (int i = ls; i < n; ++i) {
        if (!clusterStart[i]) continue;
        if (i > ls && breakBefore(i)) lastBreak = i;
        // Spaces never overflow and may hang past the edge. Requiring i > ls puts at least one
        // cluster on each line, so the loop advances even when a glyph is wider than the box. With
        // 10 px characters and a width of 50, "aaa bbb" overflows at the second b (60) and goes
        // back to the break before the first.
        if (!IsSpace(text_[i]) && x + adv[i] > maxWidth && i > ls) {
          if (lastBreak > ls) {
            le = lastBreak;
          } else {
            le = i;
            r.forcedBreak = true;
          }
          break;
        }
        x += adv[i];
      }
      int visibleEnd = le;
      while (visibleEnd > ls && IsSpace(text_[visibleEnd - 1])) --visibleEnd;
      r.lines.push_back(MakeLine(runs, ps + ls, ps + visibleEnd));
      // Goes on from le, not visibleEnd, so the trimmed spaces belong to neither line.
      ls = le;
    }
  }

  // s and e are absolute indices; when they are equal, as for a line of spaces only, the line has
  // no runs and no width.
  Line MakeLine(const std::vector<ShapedRun>& runs, int s, int e) {
    Line line;
    for (const ShapedRun& run : runs) {
      const int a = std::max(run.start, s), b = std::min(run.end, e);
      if (a >= b) continue;
      // A run that lies wholly on the line keeps its glyphs. A cut one is shaped again, because
      // its glyphs cannot simply be divided where a ligature or joined letters meet the cut.
      if (a == run.start && b == run.end) {
        line.runs.push_back(run);
      } else {
        ShapedRun piece = run;
        piece.start = a;
        piece.end = b;
        Shape(piece);
        line.runs.push_back(std::move(piece));
      }
    }
    // Reverse every stretch at or above each level, from the highest to the lowest odd one.
    int maxLevel = 0, minLevel = std::numeric_limits<int>::max();
    for (const ShapedRun& run : line.runs) {
      maxLevel = std::max(maxLevel, run.level);
      minLevel = std::min(minLevel, run.level);
    }
    // minLevel | 1 is the lowest odd level: 0 gives 1, 2 gives 3. Runs A B C D at levels 0 1 2 1
    // first reverse C alone, then B C D, and end up as A D C B.
    for (int lvl = maxLevel; lvl >= (minLevel | 1) && maxLevel > 0; --lvl)
      for (size_t i = 0; i < line.runs.size();) {
        if (line.runs[i].level < lvl) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < line.runs.size() && line.runs[j].level >= lvl) ++j;
        std::reverse(line.runs.begin() + static_cast<long>(i), line.runs.begin() + static_cast<long>(j));
        i = j;
      }
    for (const ShapedRun& run : line.runs)
      for (const auto& g : run.glyphs) line.width += g.adv;
    return line;
  }

  void Shape(ShapedRun& run) {
    hb_buffer_t* buf = impl_.buffer;
    hb_buffer_clear_contents(buf);
    // The whole paragraph goes in as context, so letters join across run edges.
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text_), len_, static_cast<unsigned>(run.start - ps_),
                        run.end - run.start);
    hb_buffer_set_direction(buf, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, run.script);
    // Fills in only what is still unset, here the language, so direction and script must be set
    // before it.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(impl_.Sized(run.font, px_).hb, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    run.glyphs.clear();
    run.glyphs.reserve(count);
    // HarfBuzz counts clusters from the start of the paragraph it was given, so ps_ makes them
    // absolute. Positions come in 64ths of a pixel: 640 is 10.
    for (unsigned k = 0; k < count; ++k)
      run.glyphs.push_back({info[k].codepoint, static_cast<int>(info[k].cluster) + ps_, pos[k].x_advance / 64.f,
                            pos[k].x_offset / 64.f, pos[k].y_offset / 64.f});
  }

  FontImpl& impl_;
  const std::vector<int>& chain_;
  int px_ = 0;
  const char32_t* text_ = nullptr;
  int ps_ = 0, len_ = 0;
};

}  // namespace

TextLayouter::TextLayouter() : TextLayouter(UiAtlas::Shared(), FontLibrary::Shared()) {}
// Only the addresses are kept, so the atlas and the fonts must outlive the layouter.
TextLayouter::TextLayouter(UiAtlas& atlas, FontLibrary& fonts) : atlas_(&atlas), fonts_(&fonts) {}

const TextLayout& TextLayouter::Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box, TextAlign align,
                                       TextOverflow overflow, float scale) {
  if (key_.valid && key_.text == utf8 && key_.style == style && key_.box == box && key_.align == align &&
      key_.overflow == overflow && key_.scale == scale)
    return layout_;
  const std::vector<int>& chain = fonts_->Chain(style.family, style.bold);  // throws for a missing family
  // The key must hold the scale as the caller gave it: a call with 0 is laid out at 1, and storing
  // 1 would make the same call miss every time.
  const float scaleAsked = scale;
  // Stays invalid until the layout is complete, so if something below throws, the next call starts
  // over. The font chain is looked up before this, so a missing family leaves the old layout in
  // place.
  key_.valid = false;
  layout_ = TextLayout{};
  FontImpl& impl = fonts_->Impl();

  std::vector<char32_t> cps;
  std::vector<uint32_t> bytes;
  DecodeUtf8(utf8, cps, bytes);
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  const float sizePx = std::isfinite(style.size) ? style.size * scale : 0.f;
  // Fonts are sized in whole pixels from 1 to 1024: size 13.4 at scale 1.5 is 20.1 and gives 20.
  const int fullPx = std::clamp(static_cast<int>(std::lround(sizePx)), 1, 1024);
  const bool boxWidthSet = box.x > 0 && std::isfinite(box.x);
  // No line is wider than infinity, so only paragraph separators start a new one.
  const float wrapWidth =
      overflow == TextOverflow::Overflow || !boxWidthSet ? std::numeric_limits<float>::infinity() : box.x;

  Engine engine(impl, chain);
  int px = fullPx;
  Result result = engine.Run(cps, px, wrapWidth);
  if (overflow == TextOverflow::Shrink) {
    // A size fits when no word had to be split and the lines are no higher than the box.
    auto fits = [&](const Result& r, int p) {
      const float h = impl.Sized(chain[0], p).lineHeight * static_cast<float>(r.lines.size());
      return !r.forcedBreak && !(h > box.y);
    };
    if (!fits(result, px)) {
      // The largest size that fits, by bisection; the smallest tried is kept when none fits.
      int lo = std::max(1, fullPx / 8), hi = fullPx - 1;
      Result best = engine.Run(cps, lo, wrapWidth);
      int bestPx = lo;
      while (lo < hi) {
        // Rounding up keeps the search moving: for 10 and 11 it tries 11, where rounding down
        // would try 10 again without end.
        const int mid = (lo + hi + 1) / 2;
        Result r = engine.Run(cps, mid, wrapWidth);
        if (fits(r, mid)) {
          lo = mid;
          best = std::move(r);
          bestPx = mid;
        } else {
          hi = mid - 1;
        }
      }
      if (bestPx != lo) best = engine.Run(cps, lo, wrapWidth);
      result = std::move(best);
      px = lo;
    }
  }
  // The first font in the chain sets the height and baseline of each line, even where another font
  // supplies the glyphs.
  const SizedFace& primary = impl.Sized(chain[0], px);
  const float lineH = std::round(primary.lineHeight);
  if (overflow == TextOverflow::Truncate && box.y > 0) {
    // At least one line stays however low the box is; a height of 50 with 20 px lines keeps 2.
    const size_t keep = std::max<size_t>(1, static_cast<size_t>(std::floor(box.y / lineH)));
    if (result.lines.size() > keep) result.lines.resize(keep);
  }

  const int lines = static_cast<int>(result.lines.size());
  float widest = 0;
  for (const Line& l : result.lines) widest = std::max(widest, l.width);
  const float total = lineH * static_cast<float>(lines);
  // Relies on TextAlign's values running row by row in threes: 5 is row 1, column 2, so middle
  // right.
  const int a = static_cast<int>(align);
  const int col = a % 3, row = a / 3;
  // Without a box width, lines align against the widest one; without a height, the block starts at
  // 0.
  const float boxW = boxWidthSet ? box.x : widest;
  const float boxH = box.y > 0 && std::isfinite(box.y) ? box.y : total;
  const float top = std::round(row == 0 ? 0.f : row == 1 ? (boxH - total) * 0.5f : boxH - total);
  // Centres the font's extent in the line: ascender 15, descender -5 and line height 24 leave 4
  // spare, so the baseline sits at 15 + 2 = 17.
  const float baselineInLine = std::round(primary.ascender + (lineH - (primary.ascender - primary.descender)) * 0.5f);
  // An outline that is asked for never rounds away: it is at least one pixel at any scale.
  const int outlinePx = style.outline > 0 ? std::max(1, static_cast<int>(std::lround(style.outline * scale))) : 0;

  for (int li = 0; li < lines; ++li) {
    const Line& line = result.lines[li];
    // A line wider than the box gets a negative offset when centred or right-aligned: 140 in 100,
    // centred, starts at -20.
    const float left = std::round(col == 0 ? 0.f : col == 1 ? (boxW - line.width) * 0.5f : boxW - line.width);
    const float baseline = top + lineH * static_cast<float>(li) + baselineInLine;
    float pen = 0;
    for (const ShapedRun& run : line.runs)
      for (const auto& g : run.glyphs) {
        // Only the drawn position is rounded; the pen keeps its fractions, so errors do not add up
        // along the line. HarfBuzz offsets point up while y grows downwards here, hence the minus.
        const float gx = std::round(left + pen + g.dx), gy = baseline - std::round(g.dy);
        const CachedGlyph& cg = impl.Glyph(*atlas_, run.font, px, g.gid, 0);
        // A glyph without pixels, such as a space, gets no quad but is still listed in `shaped`
        // and moves the pen.
        if (cg.region.size.x > 0) {
          glm::vec2 mn(gx + cg.left, gy - cg.top);
          layout_.glyphs.push_back({mn, mn + glm::vec2(cg.region.size), cg.region});
        }
        if (outlinePx > 0) {
          const CachedGlyph& og = impl.Glyph(*atlas_, run.font, px, g.gid, outlinePx);
          if (og.region.size.x > 0) {
            glm::vec2 mn(gx + og.left, gy - og.top);
            layout_.outline.push_back({mn, mn + glm::vec2(og.region.size), og.region});
          }
        }
        // Entries follow the visual order, so byte offsets can run backwards within right-to-left
        // text.
        layout_.shaped.push_back({g.gid, bytes[g.cluster], run.font, li, (run.level & 1) != 0, pen});
        pen += g.adv;
      }
  }
  layout_.size = {widest, total};
  layout_.lineCount = lines;
  layout_.fontPx = static_cast<float>(px);

  key_.text.assign(utf8);
  key_.style = style;
  key_.box = box;
  key_.align = align;
  key_.overflow = overflow;
  key_.scale = scaleAsked;
  key_.valid = true;
  return layout_;
}

}  // namespace engine::ui

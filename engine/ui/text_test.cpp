#include <gtest/gtest.h>

#include <glm/common.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/atlas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {
namespace {

// "سلام" (peace): lam and alef make one ligature; "سمكة" (fish): four letters, four joined
// forms; "كلمة" and "أخرى" for wrapping.
const std::string kSalam = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";
const std::string kSamaka = "\xd8\xb3\xd9\x85\xd9\x83\xd8\xa9";
const std::string kWord1 = "\xd9\x83\xd9\x84\xd9\x85\xd8\xa9";
const std::string kWord2 = "\xd8\xa3\xd8\xae\xd8\xb1\xd9\x89";

struct Text : ::testing::Test {
  UiAtlas atlas{1024};
  FontLibrary& fonts = FontLibrary::Shared();
  TextLayouter layouter{atlas, fonts};
  TextStyle style;

  const TextLayout& Lay(const std::string& s, glm::vec2 box = {2000, 200}, TextOverflow o = TextOverflow::Wrap,
                        TextAlign a = TextAlign::UpperLeft, float scale = 1) {
    return layouter.Layout(s, style, box, a, o, scale);
  }
  // Byte offsets of the glyphs of one line, left to right.
  static std::vector<uint32_t> Clusters(const TextLayout& l, int line = 0) {
    std::vector<uint32_t> c;
    for (const ShapedGlyph& g : l.shaped)
      if (g.line == line) c.push_back(g.cluster);
    return c;
  }
  static size_t IndexOf(const std::vector<uint32_t>& v, uint32_t x) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), x) - v.begin());
  }
};

TEST_F(Text, ArabicJoinsAndRunsRightToLeft) {
  const TextLayout word = Lay(kSamaka);
  ASSERT_EQ(word.shaped.size(), 4u);
  // Right to left: the first letter in reading order is drawn rightmost.
  EXPECT_EQ(Clusters(word), (std::vector<uint32_t>{6, 4, 2, 0}));
  for (const ShapedGlyph& g : word.shaped) {
    EXPECT_TRUE(g.rightToLeft);
    EXPECT_EQ(fonts.Family(g.font), "Noto Sans Arabic UI");
  }
  // Joined forms differ from the letters shaped alone: seen, lam and alef all join here.
  std::vector<uint32_t> joined;
  for (const ShapedGlyph& g : word.shaped) joined.push_back(g.glyphId);
  std::reverse(joined.begin(), joined.end());  // reading order
  int differing = 0;
  for (size_t i = 0; i < 4; ++i) {
    TextLayouter alone(atlas, fonts);
    const TextLayout& l =
        alone.Layout(kSamaka.substr(i * 2, 2), style, {2000, 200}, TextAlign::UpperLeft, TextOverflow::Wrap, 1);
    ASSERT_EQ(l.shaped.size(), 1u);
    if (l.shaped[0].glyphId != joined[i]) ++differing;
  }
  EXPECT_EQ(differing, 4) << "every letter of the word takes its initial, medial or final form";

  // Lam and alef become one glyph standing for both letters.
  const std::vector<uint32_t> salam = Clusters(Lay(kSalam));
  EXPECT_EQ(salam, (std::vector<uint32_t>{6, 2, 0}));
}

TEST_F(Text, MixedDirectionsReorderEachRunAndKeepLatinAndNumbersInReadingOrder) {
  // A left-to-right line with an Arabic word and a number after it.
  const std::string ltr = "Hi " + kSalam + " 42 ok";
  const std::vector<uint32_t> c = Clusters(Lay(ltr));
  const uint32_t arabicFirst = 3, arabicLast = 9, four = 12, two = 13, o = 15;
  EXPECT_LT(IndexOf(c, 0), IndexOf(c, 1));  // "Hi" left to right
  EXPECT_LT(IndexOf(c, arabicLast), IndexOf(c, arabicFirst));
  EXPECT_LT(IndexOf(c, four), IndexOf(c, two)) << "digits keep their order";
  // The number that follows Arabic belongs to the right-to-left stretch, so it is drawn left of it.
  EXPECT_LT(IndexOf(c, two), IndexOf(c, arabicLast));
  EXPECT_GT(IndexOf(c, o), IndexOf(c, arabicFirst));

  // A right-to-left paragraph (it starts with Arabic): the Latin word sits to the left, unreversed.
  const std::string rtl = kSalam + " Hello";
  const std::vector<uint32_t> r = Clusters(Lay(rtl));
  const uint32_t h = 9, e = 10;
  EXPECT_LT(IndexOf(r, h), IndexOf(r, e));
  EXPECT_LT(IndexOf(r, e), IndexOf(r, 0));
  EXPECT_EQ(r.back(), 0u) << "the first Arabic letter ends the line on the right";
}

TEST_F(Text, LineBreaking) {
  const float wide = Lay("one two").size.x;
  {
    const TextLayout& l = Lay("one two three", {wide + 1, 500});
    ASSERT_EQ(l.lineCount, 2);
    EXPECT_EQ(Clusters(l, 1).front(), 8u) << "the second line starts with \"three\"";
    EXPECT_LE(l.size.x, wide + 1);
  }
  {
    // A word wider than the box is split between clusters, never lost.
    const TextLayout& l = Lay("abcdefghijklmnopqrstuvwxyz", {wide / 3, 500});
    EXPECT_GT(l.lineCount, 2);
    EXPECT_EQ(l.shaped.size(), 26u);
    EXPECT_LE(l.size.x, wide / 3);
  }
  {
    const TextLayout& l = Lay("a\n\nb", {2000, 500}, TextOverflow::Overflow);
    EXPECT_EQ(l.lineCount, 3);
    EXPECT_EQ(Clusters(l, 2), std::vector<uint32_t>{3});
  }
  {
    // Wrapped right-to-left text: the first word in reading order is on the first line.
    const std::string two = kWord1 + " " + kWord2;
    const float w1 = Lay(kWord1).size.x, w2 = Lay(kWord2).size.x;
    const float one = std::max(w1, w2);
    const TextLayout& l = Lay(two, {one + 4, 500});
    ASSERT_EQ(l.lineCount, 2);
    for (uint32_t c : Clusters(l, 0)) EXPECT_LT(c, kWord1.size());
    for (uint32_t c : Clusters(l, 1)) EXPECT_GT(c, kWord1.size());
  }
  {
    // Overflow never wraps, whatever the box.
    EXPECT_EQ(Lay("one two three", {wide / 2, 500}, TextOverflow::Overflow).lineCount, 1);
  }
}

TEST_F(Text, FallbackFontsCoverWhatTheFamilyLacks) {
  // Latin and Cyrillic from Noto Sans, Arabic from its Arabic face, a snowman from DejaVu Sans.
  const TextLayout& l = Lay("A\xd0\x96" + kSamaka + "\xe2\x98\x83");
  ASSERT_EQ(l.shaped.size(), 7u);
  auto familyOf = [&](uint32_t byte) {
    for (const ShapedGlyph& g : l.shaped)
      if (g.cluster == byte) return fonts.Family(g.font);
    return std::string("(none)");
  };
  EXPECT_EQ(familyOf(0), "Noto Sans");
  EXPECT_EQ(familyOf(1), "Noto Sans");
  EXPECT_EQ(familyOf(3), "Noto Sans Arabic UI");
  EXPECT_EQ(familyOf(11), "DejaVu Sans");
  for (const ShapedGlyph& g : l.shaped) EXPECT_NE(g.glyphId, 0u) << "no missing-glyph box at byte " << g.cluster;
}

TEST_F(Text, AMissingFamilyIsAnErrorNamingIt) {
  EXPECT_TRUE(FontLibrary::HasFamily("Noto Sans"));
  EXPECT_TRUE(FontLibrary::HasFamily("Noto Sans Arabic UI"));
  EXPECT_FALSE(FontLibrary::HasFamily("Comic Patrol Sans"));
  style.family = "Comic Patrol Sans";
  try {
    Lay("hello");
    ADD_FAILURE() << "no error for a missing family";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Comic Patrol Sans\""), std::string::npos) << e.what();
  }
}

TEST_F(Text, AlignmentPlacesTheInkInTheBox) {
  const glm::vec2 box(600, 300);
  struct Case {
    TextAlign align;
    int col, row;  // 0 start, 1 centre, 2 end
  };
  for (const Case& c :
       {Case{TextAlign::UpperLeft, 0, 0}, Case{TextAlign::MiddleCenter, 1, 1}, Case{TextAlign::LowerRight, 2, 2},
        Case{TextAlign::UpperRight, 2, 0}, Case{TextAlign::LowerLeft, 0, 2}}) {
    const TextLayout& l = Lay("Mm", box, TextOverflow::Wrap, c.align);
    glm::vec2 mn(1e9f), mx(-1e9f);
    for (const GlyphQuad& q : l.glyphs) {
      mn = glm::min(mn, q.min);
      mx = glm::max(mx, q.max);
    }
    const glm::vec2 centre = (mn + mx) * 0.5f;
    const float expectX[] = {l.size.x / 2, box.x / 2, box.x - l.size.x / 2};
    const float expectY[] = {l.size.y / 2, box.y / 2, box.y - l.size.y / 2};
    EXPECT_NEAR(centre.x, expectX[c.col], 6) << static_cast<int>(c.align);
    EXPECT_NEAR(centre.y, expectY[c.row], l.size.y * 0.3f) << static_cast<int>(c.align);
    EXPECT_GE(mn.x, -2);
    EXPECT_LE(mx.x, box.x + 2);
  }
}

TEST_F(Text, OverflowModesAndScale) {
  const std::string longText = "The quick brown fox jumps over the lazy dog again and again";
  const glm::vec2 small(300, 100);
  const TextLayout& shrunk = Lay(longText, small, TextOverflow::Shrink);
  EXPECT_LT(shrunk.fontPx, 36);
  EXPECT_LE(shrunk.size.x, small.x);
  EXPECT_LE(shrunk.size.y, small.y);
  for (size_t i = 0; i < longText.size(); ++i) {
    if (longText[i] == ' ') continue;
    EXPECT_TRUE(
        std::any_of(shrunk.shaped.begin(), shrunk.shaped.end(), [&](const ShapedGlyph& g) { return g.cluster == i; }))
        << "shrinking keeps every letter; lost byte " << i;
  }
  EXPECT_EQ(Lay("Hi", small, TextOverflow::Shrink).fontPx, 36) << "text that fits keeps its size";

  const TextLayout& cut = Lay(longText, small, TextOverflow::Truncate);
  EXPECT_GE(cut.lineCount, 1);
  EXPECT_LE(cut.size.y, small.y);
  EXPECT_LT(cut.shaped.size(), longText.size());

  // Twice the canvas scale rasterises at twice the size, not a stretched bitmap.
  const int h1 = Lay("H").glyphs.at(0).region.size.y;
  const TextLayout& big = Lay("H", {2000, 200}, TextOverflow::Wrap, TextAlign::UpperLeft, 2);
  EXPECT_EQ(big.fontPx, 72);
  EXPECT_NEAR(big.glyphs.at(0).region.size.y, 2 * h1, 2);
  EXPECT_NEAR(big.glyphs.at(0).max.y - big.glyphs.at(0).min.y, big.glyphs.at(0).region.size.y, 0.01);
}

TEST_F(Text, OutlineGlyphsSurroundTheFills) {
  style.outline = 4;
  const TextLayout& l = Lay("O");
  ASSERT_EQ(l.glyphs.size(), 1u);
  ASSERT_EQ(l.outline.size(), 1u);
  EXPECT_NEAR(l.outline[0].min.x, l.glyphs[0].min.x - 4, 1);
  EXPECT_NEAR(l.outline[0].max.y, l.glyphs[0].max.y + 4, 1);
}

TEST_F(Text, BrokenUtf8AndEmptyTextLayOutWithoutCrashing) {
  for (const std::string& s : {std::string(), std::string("\xff\xfe"), std::string("ab\xe2\x82"),
                               std::string("\xc0\xaf"), std::string("\xed\xa0\x80z")}) {
    TextLayouter own(atlas, fonts);
    const TextLayout& l = own.Layout(s, style, {1000, 100}, TextAlign::UpperLeft, TextOverflow::Wrap, 1);
    EXPECT_EQ(l.lineCount, 1);
    for (const ShapedGlyph& g : l.shaped) EXPECT_LT(g.cluster, std::max<size_t>(s.size(), 1));
  }
}

TEST_F(Text, GlyphsAreRasterisedOnceIntoTheAtlas) {
  const TextLayout& a = Lay("AAAA");
  ASSERT_EQ(a.glyphs.size(), 4u);
  for (const GlyphQuad& q : a.glyphs) EXPECT_EQ(q.region.uvMin, a.glyphs[0].region.uvMin);
  // Coverage lands in the page as white with alpha (premultiplied).
  const AtlasRegion r = a.glyphs[0].region;
  const AtlasPage& page = atlas.Pages()[static_cast<size_t>(r.page)];
  int opaque = 0;
  const glm::ivec2 at(r.uvMin * glm::vec2(page.size) + 0.5f);
  for (int y = 0; y < r.size.y; ++y)
    for (int x = 0; x < r.size.x; ++x) {
      const uint8_t* p = &page.pixels[(static_cast<size_t>(at.y + y) * page.size.x + at.x + x) * 4];
      EXPECT_EQ(p[0], p[3]);
      if (p[3] == 255) ++opaque;
    }
  EXPECT_GT(opaque, 20);
}

TEST(Atlas, PacksWithoutOverlapAndOpensPagesWhenFull) {
  UiAtlas atlas(64);
  EXPECT_EQ(atlas.Pages().size(), 1u);
  const AtlasRegion w = atlas.White();
  const AtlasPage& p0 = atlas.Pages()[0];
  const glm::ivec2 wc((w.uvMin + w.uvMax) * 0.5f * 64.f);
  EXPECT_EQ(p0.pixels[(static_cast<size_t>(wc.y) * 64 + wc.x) * 4 + 3], 255);

  std::vector<AtlasRegion> regions;
  std::vector<uint8_t> px(20 * 20 * 4);
  for (int i = 0; i < 12; ++i) {
    std::fill(px.begin(), px.end(), static_cast<uint8_t>(10 + i));
    regions.push_back(atlas.Add(20, 20, px.data()));
  }
  EXPECT_GT(atlas.Pages().size(), 1u);
  for (size_t i = 0; i < regions.size(); ++i) {
    const AtlasRegion& r = regions[i];
    ASSERT_EQ(r.size, glm::ivec2(20, 20));
    const AtlasPage& page = atlas.Pages()[static_cast<size_t>(r.page)];
    const glm::ivec2 at(r.uvMin * 64.f + 0.5f);
    // Each region still holds its own pixels: no later region overwrote it.
    for (int y = 0; y < 20; y += 19)
      for (int x = 0; x < 20; x += 19)
        EXPECT_EQ(page.pixels[(static_cast<size_t>(at.y + y) * 64 + at.x + x) * 4], 10 + i) << i;
  }
  EXPECT_EQ(atlas.Add(70, 4, px.data()).size, glm::ivec2(0)) << "larger than a page";
  EXPECT_EQ(atlas.Add(0, 4, px.data()).size, glm::ivec2(0));
}

}  // namespace
}  // namespace engine::ui

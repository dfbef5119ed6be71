/*
 * Tests sprites from data file to pixels. Each case fills a temporary content folder, either with
 * the shipped sprites or with small SVGs of its own, then calls Install and asks the content
 * system for the assets. Results are held against what SDL2_image makes of the same files, or read
 * back from the atlas pages. The cases cover rendering at several scales, intrinsic sizes, icons
 * that can be told apart, and the errors bad data must give.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/content_system.h"
#include "engine/content/value.h"
#include "engine/testing/world.h"
#include "engine/ui/sprite.h"

namespace engine::ui {
namespace {

namespace fs = std::filesystem;

// A content folder of its own: the shipped sprites, or files a case writes.
struct SpriteContent : ::testing::Test {
  engine::testing::World world;
  Registry registry;
  // The process id keeps test processes that run side by side out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("sprite-test-" + std::to_string(::getpid()));
  fs::path shipped = fs::path(PATROLLER_SOURCE_DIR) / "content";
  SpriteContent() {
    // A run that ended early may have left files under the same process id, so the folder is
    // emptied first.
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "sprites");
    RegisterSprites(registry);
  }
  ~SpriteContent() override {
    // remove_all deletes a symlink itself without following it, so the shipped sprites linked in
    // by some cases stay.
    fs::remove_all(root);
    // SDL keeps a failed load's error text per thread until SDL_Quit, which a content check
    // without a display never calls.
    SDL_TLSCleanup();
  }
  void Install() { content::InstallContent(world.runtime(), root.string(), registry); }
  content::ContentSystem& Content() { return content::ContentSystem::Get(); }
};

// Alpha coverage of a region, read from its atlas page.
std::vector<uint8_t> Alpha(const UiAtlas& atlas, const AtlasRegion& r) {
  const AtlasPage& page = atlas.Pages()[static_cast<size_t>(r.page)];
  // uvMin is a fraction of the page, so the page size turns it back into pixels. The 0.5 rounds to
  // nearest before the conversion truncates: 6.9999 becomes 7.4999 and then 7.
  const glm::ivec2 at(r.uvMin * glm::vec2(page.size) + 0.5f);
  std::vector<uint8_t> a;
  for (int y = 0; y < r.size.y; ++y)
    for (int x = 0; x < r.size.x; ++x)
      a.push_back(page.pixels[(static_cast<size_t>(at.y + y) * page.size.x + at.x + x) * 4 + 3]);
  return a;
}

TEST_F(SpriteContent, EveryShippedSpriteRasterisesAtAnyScale) {
  fs::create_directories(root / "data/ui");
  fs::copy_file(shipped / "data/ui/sprites.json", root / "data/ui/sprites.json");
  // The fixture made an empty folder of this name, which must go before the symlink can take its
  // place.
  fs::remove(root / "sprites");
  fs::create_directory_symlink(shipped / "sprites", root / "sprites");
  Install();
  UiAtlas atlas;
  std::vector<Asset*> all = Content().AssetsOfType(std::type_index(typeid(Sprite)));
  // With no sprites the loop below would pass without checking anything.
  ASSERT_FALSE(all.empty());
  for (Asset* a : all) {
    auto* s = static_cast<Sprite*>(a);
    for (float scale : {1.f, 0.5f, 1.75f}) {
      const AtlasRegion r = s->Region(scale, atlas);
      // Repeats Region's rule of whole pixels and at least 1: a side of 33 at 1.75 is 57.75 and
      // must come out as 58.
      const glm::ivec2 want = glm::max(glm::ivec2(1), glm::ivec2(glm::round(s->Size() * scale)));
      ASSERT_EQ(r.size, want) << s->name << " at " << scale;
      const std::vector<uint8_t> alpha = Alpha(atlas, r);
      // More than a twentieth of the pixels must be over half opaque: at 40x20 that is at least 41
      // of 800.
      EXPECT_GT(std::count_if(alpha.begin(), alpha.end(), [](uint8_t v) { return v > 128; }),
                static_cast<long>(alpha.size() / 20))
          << s->name << " at " << scale << " draws almost nothing";
    }
    // The same scale twice is the same region: rasterised once.
    EXPECT_EQ(s->Region(1.f, atlas).uvMin, s->Region(1.f, atlas).uvMin);
  }
}

// The size SDL2_image gives the file at its own scale.
glm::ivec2 NativeSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  SDL_Surface* s = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  // No surface has a negative size, so (-1, -1) marks a file that could not be read.
  if (!s) return glm::ivec2(-1);
  const glm::ivec2 size(s->w, s->h);
  SDL_FreeSurface(s);
  return size;
}

TEST_F(SpriteContent, ASpriteHasTheSizeSdlImageGivesItHoweverTheFileStatesIt) {
  // The heads below open the svg element and this closes it; "speck" brings its own content and
  // closing tag.
  const std::string body = R"(<rect x="2" y="2" width="20" height="10" fill="#0f0"/></svg>)";
  const std::string ns = R"(xmlns="http://www.w3.org/2000/svg")";
  // The first five state whole pixels, which StatedSize reads itself; "stroke" checks that it
  // passes over the width in stroke-width. It gives up on the next three ("0.5in" stops at 0,
  // which is no size), so their size comes from a surface SDL2_image renders.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"plain", "<svg " + ns + R"( width="40" height="20">)"},
      {"px", "<svg " + ns + R"( width="40px" height="20px" viewBox="0 0 40 20">)"},
      {"scaled", "<svg " + ns + R"( width="80" height="40" viewBox="0 0 40 20">)"},
      {"stroke", "<svg " + ns + R"( stroke-width="3" width="40" height="20">)"},
      {"lines", "<svg " + ns + "\n  width=\"40\"\n  height=\"20\">"},
      {"fraction", "<svg " + ns + R"( width="40.6" height="20.2">)"},
      {"inches", "<svg " + ns + R"( width="0.5in" height="0.25in">)"},
      {"viewbox", "<svg " + ns + R"( viewBox="0 0 48 30">)"},
      // A dot too small to show in a 16-pixel picture still draws at full size.
      {"speck", "<svg " + ns + R"( width="400" height="400"><circle cx="200" cy="200" r="0.6" fill="#fff"/></svg>)"},
  };
  std::string assets = R"({"assets": [)";
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, head] = files[i];
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before Install.
    std::ofstream(root / "sprites" / (name + ".svg")) << head << (name == "speck" ? "" : body);
    assets +=
        std::string(i ? ", " : "") + R"({"type": "Sprite", "name": ")" + name + R"(", "file": ")" + name + R"(.svg"})";
  }
  std::ofstream(root / "data/sizes.json") << assets << "]}";
  Install();
  for (const auto& [name, head] : files) {
    // Asking SDL2_image for the expected size keeps the case independent of how it rounds 40.6 or
    // converts inches.
    const glm::ivec2 want = NativeSize(root / "sprites" / (name + ".svg"));
    ASSERT_GT(want.x, 0) << name;
    Sprite* s = nullptr;
    EXPECT_NO_THROW(s = dynamic_cast<Sprite*>(Content().LoadAsset(name, std::type_index(typeid(Sprite))))) << name;
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(glm::ivec2(s->Size()), want) << name;
  }
  // One size is pinned by hand, since the loop above only shows that two answers agree.
  EXPECT_EQ(NativeSize(root / "sprites/plain.svg"), glm::ivec2(40, 20));
  auto* speck = dynamic_cast<Sprite*>(Content().LoadAsset("speck", std::type_index(typeid(Sprite))));
  ASSERT_NE(speck, nullptr);
  // Shows that the speck really needs the full-size look: its dot is 1.2 pixels wide, and 400 to
  // 16 shrinks it 25 times to about 0.05. That it loaded at all means CoverageOf went on past the
  // small picture.
  const std::vector<uint8_t> small = speck->Rasterise(16, 16);
  ASSERT_EQ(small.size(), 16u * 16u * 4u);
  for (size_t i = 3; i < small.size(); i += 4) ASSERT_EQ(small[i], 0) << "the speck shows in 16 pixels: no case";
}

TEST_F(SpriteContent, EveryShippedSpriteHasTheSizeSdlImageGivesIt) {
  fs::create_directories(root / "data/ui");
  fs::copy_file(shipped / "data/ui/sprites.json", root / "data/ui/sprites.json");
  fs::remove(root / "sprites");
  fs::create_directory_symlink(shipped / "sprites", root / "sprites");
  Install();
  const std::vector<Asset*> all = Content().AssetsOfType(std::type_index(typeid(Sprite)));
  ASSERT_FALSE(all.empty());
  for (Asset* a : all) {
    auto* s = static_cast<Sprite*>(a);
    // file.path is the name as the data writes it, so it resolves under the linked folder just as
    // it did on loading.
    EXPECT_EQ(glm::ivec2(s->Size()), NativeSize(root / "sprites" / s->file.path)) << s->name;
  }
}

TEST_F(SpriteContent, EveryWeaponAndBuffHasItsOwnSilhouette) {
  fs::create_directories(root / "data/ui");
  fs::copy_file(shipped / "data/ui/sprites.json", root / "data/ui/sprites.json");
  fs::remove(root / "sprites");
  fs::create_directory_symlink(shipped / "sprites", root / "sprites");
  Install();
  UiAtlas atlas;
  // These data files are only parsed for names and not installed; each name must have a sprite
  // called "Icon " and the name.
  auto names = [&](const char* file, const char* type) {
    std::vector<std::string> out;
    const nlohmann::json doc = nlohmann::json::parse(std::ifstream(shipped / "data" / file));
    for (const auto& a : doc["assets"])
      if (a["type"] == type) out.push_back(a["name"]);
    return out;
  };
  struct Group {
    std::vector<std::string> names;
  };
  for (const Group& g : {Group{names("weapons.json", "WeaponData")}, Group{names("buffs.json", "BuffData")}}) {
    // Guards against a type name that no longer matches, which would leave no pairs to compare.
    ASSERT_GT(g.names.size(), 2u);
    std::vector<std::vector<uint8_t>> masks;
    for (const std::string& n : g.names) {
      auto* s = dynamic_cast<Sprite*>(Content().LoadAsset("Icon " + n, std::type_index(typeid(Sprite))));
      ASSERT_NE(s, nullptr) << "no icon \"Icon " << n << "\"";
      std::vector<uint8_t> a = Alpha(atlas, s->Region(0.5f, atlas));
      // Reduces alpha to 0 or 1, so that & and | below count pixels.
      for (uint8_t& v : a) v = v > 128;
      masks.push_back(a);
    }
    // Two silhouettes alike in more than 80 % of their union would read as one weapon at 96 px.
    for (size_t i = 0; i < masks.size(); ++i)
      for (size_t j = i + 1; j < masks.size(); ++j) {
        // Masks are compared index by index, so the icons of one group must have the same number
        // of pixels.
        ASSERT_EQ(masks[i].size(), masks[j].size());
        // Two masks of 100 pixels that share 80 have a union of 120, and 0.67 passes; sharing 90
        // gives 90 / 110 = 0.82 and fails.
        size_t both = 0, either = 0;
        for (size_t k = 0; k < masks[i].size(); ++k) {
          both += masks[i][k] & masks[j][k];
          either += masks[i][k] | masks[j][k];
        }
        EXPECT_LT(static_cast<double>(both) / static_cast<double>(either), 0.8) << g.names[i] << " and " << g.names[j];
      }
  }
}

TEST_F(SpriteContent, BadSpritesAreContentErrorsNamingFileAndField) {
  std::ofstream(root / "sprites/garbage.svg") << "this is not an svg \x01\x02";
  std::ofstream(root / "sprites/blank.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"></svg>)";
  std::ofstream(root / "sprites/ok.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><rect width="32" height="32" fill="#f00"/></svg>)";
  // The order matters: the expected paths below name entries by index, so a new entry belongs at
  // the end.
  std::ofstream(root / "data/bad.json") << R"({"assets": [
    {"type": "Sprite", "name": "Missing", "file": "nope.svg"},
    {"type": "Sprite", "name": "Garbage", "file": "garbage.svg"},
    {"type": "Sprite", "name": "Blank", "file": "blank.svg"},
    {"type": "Sprite", "name": "Outside", "file": "../data/bad.json"},
    {"type": "Sprite", "name": "Absolute", "file": "/etc/passwd"},
    {"type": "Sprite", "name": "Number", "file": 7},
    {"type": "Sprite", "name": "Negative", "file": "ok.svg", "border": [-1, 0, 0, 0]},
    {"type": "Sprite", "name": "Crossing", "file": "ok.svg", "border": [20, 0, 20, 0]},
    {"type": "Sprite", "name": "Fine", "file": "ok.svg", "border": [8, 8, 8, 8]}
  ]})";
  // Install is expected to get through in spite of the bad entries; each error should come from
  // LoadAsset.
  Install();
  struct Case {
    const char* name;
    const char* path;  // JSON path the error names
    const char* mentions;
  };
  const std::string data = (root / "data/bad.json").string();
  for (const Case& c :
       {Case{"Missing", "$.assets[0].file", "nope.svg"}, Case{"Garbage", "$.assets[1].file", "garbage.svg"},
        Case{"Blank", "$.assets[2].file", "draws something"}, Case{"Outside", "$.assets[3].file", "relative"},
        Case{"Absolute", "$.assets[4].file", "relative"}, Case{"Number", "$.assets[5].file", "SVG file name"},
        Case{"Negative", "$.border", "Negative"}, Case{"Crossing", "$.border", "32x32"}}) {
    try {
      Content().LoadAsset(c.name, std::type_index(typeid(Sprite)));
      ADD_FAILURE() << c.name << " loaded";
    } catch (const content::ContentError& e) {
      EXPECT_EQ(e.path, c.path) << c.name;
      // Border errors are thrown by OnLoaded, which names the sprite in place of the data file and
      // gives a path without an asset index.
      if (std::string(c.path) != "$.border") {
        EXPECT_EQ(e.file, data) << c.name;
      }
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // A good entry must still load beside eight bad ones in the same file.
  auto* fine = dynamic_cast<Sprite*>(Content().LoadAsset("Fine", std::type_index(typeid(Sprite))));
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->Size(), glm::vec2(32, 32));
  EXPECT_EQ(fine->border, glm::vec4(8));
  // Red, premultiplied, fully opaque.
  const std::vector<uint8_t> px = fine->Rasterise(4, 4);
  // 4 x 4 pixels of 4 bytes; indices 0, 1 and 3 are red, green and alpha of the first pixel.
  ASSERT_EQ(px.size(), 64u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[3], 255);
}

}  // namespace
}  // namespace engine::ui

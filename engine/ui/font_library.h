#pragma once
// Fonts by family name, from the system's font packages: looked up in the Debian font folders
// first, then through fontconfig. fontconfig answers every query with some font, so the face
// found is checked to be the family asked for; a missing family is an error, never a
// silent substitute.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::ui {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FontImpl;  // FreeType and HarfBuzz state, private to the interface library

class FontLibrary {
 public:
  // Tried in this order after a style's own family, for characters it does not cover.
  static const std::vector<std::string>& FallbackFamilies();

  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  static FontLibrary& Shared();
  // True when the family is installed (in the shared library). Content checks a Text's
  // family with this, so a missing one is a content error at load, not a blank label.
  static bool HasFamily(const std::string& family);

  // The font file of a family and weight; throws FontError naming the family (and what
  // fontconfig offered instead) when it is not installed. A family without a bold face
  // answers bold with its regular one.
  std::string FindFile(const std::string& family, bool bold);

  // Index of the loaded font (FindFile, then loaded once); throws FontError.
  int Load(const std::string& family, bool bold);
  // The style's family, then the fallbacks that are installed, as font indices.
  const std::vector<int>& Chain(const std::string& family, bool bold);
  // The family a loaded font index belongs to.
  const std::string& Family(int font) const;
  FontImpl& Impl() { return *impl_; }

 private:
  std::string Search(const std::string& family, bool bold);
  std::unique_ptr<FontImpl> impl_;
};

}  // namespace engine::ui

#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/content/asset.h"

namespace patroller {

// Terms and their translations for one language: the data asset "Localization <code>".
class LocalizationTable : public engine::Asset {
 public:
  std::map<std::string, std::string> terms;
};

// Localized text and compact numbers.
class TextUtils {
 public:
  // The term in engine::Application::language, else in English, else the term itself.
  // Always in logical (reading) order, right-to-left languages too: the text layer reorders
  // for display, and a reversed string would reverse the Latin words and numbers inside it.
  static std::string Loc(const std::string& s);
  static std::string LocUpper(const std::string& s);
  // 999 → "999", 1500 → "1.5K", 999999 → "1000.0K", 2500000000 → "2.5B".
  static std::string Parse(int64_t num);

  static bool IsRightToLeft(const std::string& language);
  // Code points reversed, numbers kept whole: display order for a renderer without bidi.
  // The interface's text layer does not want it.
  static std::string FixRightToLeft(const std::string& text);
  // Drops the cached tables (after content is reloaded; tests).
  static void ClearCache();
};

}  // namespace patroller

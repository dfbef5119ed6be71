/*
 * Finds localized text and shortens numbers for display. A term is looked up in the current
 * language's table, then in the English one, and comes back unchanged when neither has it. Both
 * tables sit in one process-wide cache, refilled after a language change, after ClearCache, or
 * while neither table has been found. The right-to-left helpers and Parse work on their arguments
 * alone and do not touch that cache.
 */
#include "tween/text_utils.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/content/content_system.h"
#include "engine/core/application.h"
#include "engine/core/runtime.h"

namespace patroller {

namespace {
struct Cache {
  std::string language;
  engine::Ref<LocalizationTable> table, english;
  bool looked = false;
};
Cache& C() {
  static Cache c;
  return c;
}

// Without a current runtime or a content system this returns null, and Loc falls through to the
// term itself.
LocalizationTable* FindTable(const std::string& language) {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  if (!content) return nullptr;
  return dynamic_cast<LocalizationTable*>(
      content->LoadAsset("Localization " + language, std::type_index(typeid(LocalizationTable))));
}

// The pointer aims into the map and lasts only as long as that entry; Loc copies the string at
// once.
const std::string* Lookup(LocalizationTable* t, const std::string& term) {
  if (!t) return nullptr;
  auto it = t->terms.find(term);
  return it == t->terms.end() ? nullptr : &it->second;
}

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

void TextUtils::ClearCache() { C() = Cache{}; }

bool TextUtils::IsRightToLeft(const std::string& language) {
  // find_first_of gives npos when there is no region part, and substr then keeps the whole code:
  // ar-EG and ar both give ar. The match is case-sensitive.
  std::string base = language.substr(0, language.find_first_of("-_"));
  return base == "ar" || base == "he" || base == "fa" || base == "ur";
}

std::string TextUtils::FixRightToLeft(const std::string& text) {
  // Units in reading order: a UTF-8 code point, or a whole number with its separators.
  std::vector<std::string> units;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 1;
    if (IsDigitByte(c)) {
      while (i + len < text.size()) {
        unsigned char n = static_cast<unsigned char>(text[i + len]);
        // A separator joins the number only when a digit follows it: 1,250 stays one unit, while
        // the full stop that ends "12." becomes its own.
        bool sep = (n == '.' || n == ',') && i + len + 1 < text.size() &&
                   IsDigitByte(static_cast<unsigned char>(text[i + len + 1]));
        if (!IsDigitByte(n) && !sep) break;
        len += sep ? 2 : 1;
      }
    } else if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    // A sequence cut off at the end of the text claims more bytes than remain.
    len = std::min(len, text.size() - i);
    units.push_back(text.substr(i, len));
    i += len;
  }
  std::string out;
  out.reserve(text.size());
  for (auto it = units.rbegin(); it != units.rend(); ++it) out += *it;
  return out;
}

std::string TextUtils::Loc(const std::string& s) {
  Cache& c = C();
  const std::string& lang = engine::Application::language;
  // With one table found, the missing one is not looked for again until the language changes or
  // the cache is cleared.
  if (!c.looked || c.language != lang || (c.table == nullptr && c.english == nullptr)) {
    c.language = lang;
    c.table = FindTable(lang);
    c.english = lang == "en" ? c.table : engine::Ref<LocalizationTable>(FindTable("en"));
    c.looked = true;
  }
  if (const std::string* t = Lookup(c.table.Get(), s)) return *t;
  if (const std::string* t = Lookup(c.english.Get(), s)) return *t;
  return s;
}

std::string TextUtils::LocUpper(const std::string& s) {
  std::string out = Loc(s);
  // Only ASCII bytes change; the bytes of multi-byte UTF-8 characters are left alone, so é stays
  // é.
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x80) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::string TextUtils::Parse(int64_t num) {
  auto compact = [](int64_t n, float divisor, const char* unit) {
    // The single-precision quotient is read as its seven significant digits and rounded in
    // decimal, halves away from zero: 1050 / 1000 is 1.0499999523 as a float, "1.050000" in
    // its digits, so 1.1K.
    const float q = static_cast<float>(n) / divisor;  // >= 1 here
    const std::string sci = fmt::format("{:.6e}", q);  // d.dddddde+XX
    const size_t e = sci.find('e');
    int64_t mantissa = 0;
    for (size_t i = 0; i < e; ++i)
      if (std::isdigit(static_cast<unsigned char>(sci[i]))) mantissa = mantissa * 10 + (sci[i] - '0');
    int shift = std::stoi(sci.substr(e + 1)) - 5;  // tenths = mantissa * 10^shift
    int64_t tenths = mantissa;
    for (; shift > 0; --shift) tenths *= 10;
    // 999999 in K: q prints as 9.999990e+02, so mantissa is 9999990 and shift is -3; tenths is
    // (9999990 + 500) / 1000 = 10000, printed as 1000.0K.
    if (shift < 0) {
      int64_t p = 1;
      for (; shift < 0; ++shift) p *= 10;
      tenths = (mantissa + p / 2) / p;
    }
    return fmt::format("{}.{}{}", tenths / 10, tenths % 10, unit);
  };
  // Negative numbers of any size also end here and are printed in full.
  if (num <= 999) return std::to_string(num);
  if (num <= 999'999) return compact(num, 1000.f, "K");
  if (num <= 999'999'999) return compact(num, 1'000'000.f, "M");
  if (num <= 999'999'999'999) return compact(num, 1'000'000'000.f, "B");
  if (num == std::numeric_limits<int64_t>::max()) return std::to_string(num);
  return compact(num, 1e12f, "T");
}

}  // namespace patroller

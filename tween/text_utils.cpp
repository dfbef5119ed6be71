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

LocalizationTable* FindTable(const std::string& language) {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* content = rt ? rt->GetSystem<engine::content::ContentSystem>() : nullptr;
  if (!content) return nullptr;
  return dynamic_cast<LocalizationTable*>(
      content->LoadAsset("Localization " + language, std::type_index(typeid(LocalizationTable))));
}

const std::string* Lookup(LocalizationTable* t, const std::string& term) {
  if (!t) return nullptr;
  auto it = t->terms.find(term);
  return it == t->terms.end() ? nullptr : &it->second;
}

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }
}  // namespace

void TextUtils::ClearCache() { C() = Cache{}; }

bool TextUtils::IsRightToLeft(const std::string& language) {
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
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x80) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::string TextUtils::Parse(int64_t num) {
  auto compact = [](int64_t n, float divisor, const char* unit) {
    // Single-precision quotient, one decimal, halves rounded away from zero.
    double q = static_cast<double>(static_cast<float>(n) / divisor);
    return fmt::format("{:.1f}{}", std::round(q * 10) / 10, unit);
  };
  if (num <= 999) return std::to_string(num);
  if (num <= 999'999) return compact(num, 1000.f, "K");
  if (num <= 999'999'999) return compact(num, 1'000'000.f, "M");
  if (num <= 999'999'999'999) return compact(num, 1'000'000'000.f, "B");
  if (num == std::numeric_limits<int64_t>::max()) return std::to_string(num);
  return compact(num, 1e12f, "T");
}

}  // namespace patroller

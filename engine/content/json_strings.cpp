#include "engine/content/json_strings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace engine::content {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

class Scanner {
 public:
  Scanner(std::string_view text, int maxDepth, std::vector<std::string>& out)
      : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth), out_(out) {}

  bool Run() {
    bool wantValue = true;  // else a comma, a closing bracket or the end
    while (true) {
      SkipSpace();
      if (wantValue) {
        if (p_ == end_) return false;
        const char c = *p_;
        if (c == '{' || c == '[') {
          ++p_;
          open_.push_back(c);
          if (c == '{') objects_.push_back(members_.size());
          SkipSpace();
          if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
            ++p_;
            Close();
            wantValue = false;
          } else if (c == '{' && !Key()) {
            return false;
          }
          continue;
        }
        if (!Scalar()) return false;
        wantValue = false;
        continue;
      }
      if (open_.empty()) return p_ == end_;  // nothing may follow the document
      if (p_ == end_) return false;
      const char c = *p_++;
      if (c == ',') {
        if (open_.back() == '{' && !Key()) return false;
        wantValue = true;
      } else if ((c == ']' && open_.back() == '[') || (c == '}' && open_.back() == '{')) {
        Close();
      } else {
        return false;
      }
    }
  }

 private:
  // The full parser keeps an object's members ordered by key, the last of equal keys winning:
  // its strings are put in that order as the object closes.
  void Close() {
    const char c = open_.back();
    open_.pop_back();
    if (c != '{') return;
    const size_t first = objects_.back();
    objects_.pop_back();
    const size_t n = members_.size() - first;
    if (n > 1) {
      std::vector<size_t> order(n);
      for (size_t i = 0; i < n; ++i) order[i] = first + i;
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return members_[a].key < members_[b].key; });
      const size_t from = members_[first].start;
      std::vector<std::string> sorted;
      sorted.reserve(out_.size() - from);
      for (size_t i = 0; i < n; ++i) {
        const size_t m = order[i];
        if (i + 1 < n && members_[order[i + 1]].key == members_[m].key) continue;  // a later one wins
        const size_t end = m + 1 < members_.size() ? members_[m + 1].start : out_.size();
        for (size_t k = members_[m].start; k < end; ++k) sorted.push_back(std::move(out_[k]));
      }
      out_.resize(from);
      for (std::string& str : sorted) out_.push_back(std::move(str));
    }
    members_.resize(first);
  }

  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }

  // At an opening quote: the text up to the closing one. Escapes are left to the full parser.
  bool String(std::string_view& s) {
    const char* start = ++p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        s = std::string_view(start, static_cast<size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c < 0x20 || c == '\\') return false;
      if (c < 0x80) {
        ++p_;
      } else if (!Utf8()) {
        return false;
      }
    }
    return false;
  }

  // One well-formed UTF-8 sequence (no overlong forms, surrogates or code points past U+10FFFF),
  // as the full parser demands.
  bool Utf8() {
    const auto at = [&](ptrdiff_t i) { return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u; };
    const unsigned c = at(0);
    int n = 0;
    unsigned lo = 0x80, hi = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
      n = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      n = 2;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      n = 3;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return false;
    }
    if (at(1) < lo || at(1) > hi) return false;
    for (int i = 2; i <= n; ++i)
      if (at(i) < 0x80 || at(i) > 0xbf) return false;
    p_ += n + 1;
    return true;
  }

  bool Key() {
    SkipSpace();
    std::string_view s;
    if (p_ == end_ || *p_ != '"' || !String(s)) return false;
    members_.push_back({s, out_.size()});
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // JSON's number grammar; a number a double cannot hold (1e400) is an error to the full parser too.
  bool Number() {
    const char* start = p_;
    bool plain = true;
    if (*p_ == '-') ++p_;
    if (!IsDigit(p_, end_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (IsDigit(p_, end_)) ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
      plain = false;
      ++p_;
      if (!IsDigit(p_, end_)) return false;
      while (IsDigit(p_, end_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      plain = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!IsDigit(p_, end_)) return false;
      while (IsDigit(p_, end_)) ++p_;
    }
    if (plain && p_ - start <= 18) return true;  // an integer that fits 64 bits
    const std::string token(start, p_);
    return std::isfinite(std::strtod(token.c_str(), nullptr));
  }

  // A string, number or literal at p_.
  bool Scalar() {
    switch (*p_) {
      case '"': {
        std::string_view s;
        if (!String(s)) return false;
        if (open_.size() <= static_cast<size_t>(maxDepth_)) out_.emplace_back(s);
        return true;
      }
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }

  const char* p_;
  const char* end_;
  const int maxDepth_;
  std::vector<std::string>& out_;
  std::vector<char> open_;  // the arrays and objects around the place read, without recursion
  struct Member {
    std::string_view key;
    size_t start;  // its first string in out_
  };
  std::vector<Member> members_;  // of the open objects, outermost first
  std::vector<size_t> objects_;  // each open object's first member
};

}  // namespace

bool PlainStringValues(std::string_view text, int maxDepth, std::vector<std::string>& out) {
  const size_t had = out.size();
  if (Scanner(text, maxDepth, out).Run()) return true;
  out.resize(had);
  return false;
}

}  // namespace engine::content

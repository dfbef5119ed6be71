/*
 * Reads JSON content through small views, each holding a pointer to a JSON node, its path and the
 * load context. Looking up a member or element does not fail: a missing one gives a null view with
 * its path extended, and the error comes when an As method finds the wrong kind and throws a
 * ContentError through Fail. The views do not own their node, so the parsed document must outlive
 * them.
 */
#include "engine/content/value.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/content/content_system.h"

namespace engine::content {

using json = nlohmann::json;

std::string RangeText(double lo, double hi) {
  auto num = [](double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return std::string(buf);
  };
  return "a number from " + num(lo) + " to " + num(hi);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; an escape byte, 0x1b,
    // becomes the four characters \x1b.
    if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Keys and names in the path and the expectation come from the file itself: a line
// printed to a terminal must not carry its escape sequences.
ContentError::ContentError(std::string f, std::string p, std::string e)
    : std::runtime_error(Printable(f) + ": " + Printable(p) + ": expected " + Printable(e)),
      file(std::move(f)),
      path(std::move(p)),
      expected(std::move(e)) {}

static const json& J(const void* p) { return *static_cast<const json*>(p); }
static const json& Null() {
  static const json n;
  return n;
}

bool Value::IsNull() const { return !json_ || J(json_).is_null(); }
bool Value::IsBool() const { return json_ && J(json_).is_boolean(); }
bool Value::IsNumber() const { return json_ && J(json_).is_number(); }
bool Value::IsString() const { return json_ && J(json_).is_string(); }
bool Value::IsArray() const { return json_ && J(json_).is_array(); }
bool Value::IsObject() const { return json_ && J(json_).is_object(); }

bool Value::AsBool() const {
  if (IsBool()) return J(json_).get<bool>();
  if (IsNumber()) return J(json_).get<double>() > 0;  // stored booleans: 1 and 0
  Fail("true or false");
}
double Value::AsNumber() const {
  if (!IsNumber()) Fail("a number");
  return J(json_).get<double>();
}
float Value::AsFloat() const {
  double d = AsNumber();
  constexpr double kMax = std::numeric_limits<float>::max();
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. 1e39
  // stops here because casting it to float would be undefined.
  if (!(d >= -kMax && d <= kMax)) Fail(RangeText(-kMax, kMax));
  return static_cast<float>(d);
}
namespace {
// Whole numbers within [lo, hi], whichever way the JSON holds them.
template <class I>
I WholeNumber(const Value& v, const json& j) {
  constexpr I lo = std::numeric_limits<I>::min(), hi = std::numeric_limits<I>::max();
  // Unsigned goes first because is_number_integer is true for it as well, and reading a value
  // above 2^63 - 1 as int64_t would turn it negative. For int, 3000000000 is above 2147483647 and
  // fails here.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi))
      v.Fail("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<I>(u);
  }
  if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    if (i < static_cast<int64_t>(lo) || i > static_cast<int64_t>(hi))
      v.Fail("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<I>(i);
  }
  double d = j.get<double>();
  // 3.0 passes and 3.5 fails. NaN differs from its own floor and stops here; infinity equals its
  // floor and is left to the range test.
  if (d != std::floor(d)) v.Fail("a whole number");
  // 2^63 is exact as a double and one past the int64 range: compare below it.
  if (!(d >= static_cast<double>(lo) && d < -static_cast<double>(lo) && d <= static_cast<double>(hi)))
    v.Fail("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<I>(d);
}
}  // namespace
int Value::AsInt() const {
  if (!IsNumber()) Fail("a whole number");
  return WholeNumber<int>(*this, J(json_));
}
int64_t Value::AsInt64() const {
  if (!IsNumber()) Fail("a whole number");
  return WholeNumber<int64_t>(*this, J(json_));
}
std::string Value::AsString() const {
  if (!IsString()) Fail("a string");
  return J(json_).get<std::string>();
}

// A scalar counts as 0 here; the library's own size() would say 1.
size_t Value::Size() const { return (IsArray() || IsObject()) ? J(json_).size() : 0; }
Value Value::operator[](size_t i) const {
  // Index 5 of a three-element array at path "a" gives a null view with path "a[5]", so a later
  // AsInt names the exact place.
  if (!IsArray() || i >= J(json_).size()) return Value(&Null(), path_ + "[" + std::to_string(i) + "]", ctx_);
  return Value(&J(json_)[i], path_ + "[" + std::to_string(i) + "]", ctx_);
}
Value Value::Get(std::string_view key) const {
  std::string k(key);
  std::string p = path_ + "." + k;
  if (!IsObject()) return Value(&Null(), p, ctx_);
  // Uses find because operator[] on a const json object has undefined behaviour for an absent key.
  auto it = J(json_).find(k);
  if (it == J(json_).end()) return Value(&Null(), p, ctx_);
  return Value(&*it, p, ctx_);
}
// A member stored as null counts as present here, though Get returns a null view for it.
bool Value::Has(std::string_view key) const { return IsObject() && J(json_).contains(std::string(key)); }
std::vector<std::string> Value::Keys() const {
  std::vector<std::string> out;
  if (IsObject())
    for (auto it = J(json_).begin(); it != J(json_).end(); ++it) out.push_back(it.key());
  return out;
}

void Value::Fail(const std::string& expected) const {
  throw ContentError(ctx_ ? ctx_->file : std::string("<content>"), path_, expected);
}
}  // namespace engine::content

#include "engine/content/value.h"

#include <nlohmann/json.hpp>

#include "engine/content/content_system.h"

namespace engine::content {

using json = nlohmann::json;

ContentError::ContentError(std::string f, std::string p, std::string e)
    : std::runtime_error(f + ": " + p + ": expected " + e), file(std::move(f)), path(std::move(p)), expected(std::move(e)) {}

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
int Value::AsInt() const {
  if (!IsNumber()) Fail("a whole number");
  const json& j = J(json_);
  if (j.is_number_float()) {
    double d = j.get<double>();
    if (d != static_cast<double>(static_cast<long long>(d))) Fail("a whole number");
    return static_cast<int>(d);
  }
  return j.get<int>();
}
std::string Value::AsString() const {
  if (!IsString()) Fail("a string");
  return J(json_).get<std::string>();
}

size_t Value::Size() const { return (IsArray() || IsObject()) ? J(json_).size() : 0; }
Value Value::operator[](size_t i) const {
  if (!IsArray() || i >= J(json_).size()) return Value(&Null(), path_ + "[" + std::to_string(i) + "]", ctx_);
  return Value(&J(json_)[i], path_ + "[" + std::to_string(i) + "]", ctx_);
}
Value Value::Get(std::string_view key) const {
  std::string k(key);
  std::string p = path_ + "." + k;
  if (!IsObject()) return Value(&Null(), p, ctx_);
  auto it = J(json_).find(k);
  if (it == J(json_).end()) return Value(&Null(), p, ctx_);
  return Value(&*it, p, ctx_);
}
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

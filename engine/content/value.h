#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::content {

class LoadContext;

// "a number from lo to hi", for range errors.
std::string RangeText(double lo, double hi);
// Text from content made safe for one terminal line: control characters become \xNN.
std::string Printable(std::string_view text);

// A content error names the file, the JSON path and what was expected. The program
// reports it in one line and exits with status 2.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string path, std::string expected);
  std::string file, path, expected;
};

// A read-only view of one JSON value inside a content file, with its path for errors.
// Game code sees only this; the JSON library stays inside engine/content.
class Value {
 public:
  Value(const void* json, std::string path, LoadContext* ctx) : json_(json), path_(std::move(path)), ctx_(ctx) {}

  bool IsNull() const;
  bool IsBool() const;
  bool IsNumber() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;

  bool AsBool() const;
  double AsNumber() const;
  float AsFloat() const;  // within the float range
  int AsInt() const;  // a whole number within the int range
  int64_t AsInt64() const;  // a whole number within the 64-bit range
  std::string AsString() const;

  size_t Size() const;  // elements of an array or members of an object
  Value operator[](size_t i) const;
  Value Get(std::string_view key) const;  // a null value when absent
  bool Has(std::string_view key) const;
  std::vector<std::string> Keys() const;  // in file order

  const std::string& Path() const { return path_; }
  LoadContext& Context() const { return *ctx_; }
  const void* Raw() const { return json_; }
  [[noreturn]] void Fail(const std::string& expected) const;

 private:
  const void* json_;
  std::string path_;
  LoadContext* ctx_;
};

}  // namespace engine::content

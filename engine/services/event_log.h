#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

namespace engine::services {

// One value of a report: null, a flag, a number or a text. (A plain record rather than a
// variant: GCC 12 reports variants of strings as maybe-uninitialized at -O2.)
struct Scalar {
  enum class Kind : uint8_t { Null, Bool, Int, Uint, Float, Text };
  Kind kind = Kind::Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string text;
  Scalar() = default;
  Scalar(std::nullptr_t) {}
  Scalar(bool v) : kind(Kind::Bool), b(v) {}
  Scalar(int v) : kind(Kind::Int), i(v) {}
  Scalar(int64_t v) : kind(Kind::Int), i(v) {}
  Scalar(uint64_t v) : kind(Kind::Uint), u(v) {}
  Scalar(double v) : kind(Kind::Float), d(v) {}
  Scalar(const char* v) : kind(Kind::Text), text(v ? v : "") {}
  Scalar(std::string v) : kind(Kind::Text), text(std::move(v)) {}
  bool operator==(const Scalar&) const = default;
};
using Params = std::map<std::string, Scalar>;

// A field of a report line: a scalar or one level of named values (event parameters).
struct Field {
  Scalar scalar;
  Params object;
  bool isObject = false;
  Field() = default;
  template <class T, class = std::enable_if_t<std::is_constructible_v<Scalar, T>>>
  Field(T v) : scalar(std::move(v)) {}
  Field(Params p) : object(std::move(p)), isObject(true) {}
};

// What the outside services receive, one JSON line each in <data dir>/events.jsonl:
//   {"t": <real seconds since start>, "service": "...", "event": "...", ...fields}
// Each line goes out in one write() on a descriptor opened for appending, so a crash leaves
// whole lines only. An older file is kept; if it ends inside a line, ours start on a new one.
class EventLog {
 public:
  using Fields = std::vector<std::pair<std::string, Field>>;
  static void Record(const std::string& service, const std::string& event, const Fields& fields = {});
  // Also keep the lines in memory (tests); off by default.
  static void KeepInMemory(bool on);
  static const std::vector<std::string>& Lines();
  // The kept lines of one service (and event, when given).
  static std::vector<std::string> LinesOf(const std::string& service, const std::string& event = {});
  static void Clear();
  // Writes to this file instead of the data folder's (empty: the default).
  static void SetPath(const std::string& path);
  // The line a record makes, without writing it.
  static std::string Format(const std::string& service, const std::string& event, const Fields& fields);
};

}  // namespace engine::services

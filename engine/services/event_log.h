#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::services {

// One value of a report: null, a flag, a number or a text.
using Scalar = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;
using Params = std::map<std::string, Scalar>;

// A field of a report line: a scalar or one level of named values (event parameters).
struct Field {
  std::variant<Scalar, Params> value;
  Field() = default;
  Field(const char* s) : value(Scalar(std::string(s ? s : ""))) {}
  Field(std::string s) : value(Scalar(std::move(s))) {}
  Field(bool b) : value(Scalar(b)) {}
  Field(int i) : value(Scalar(static_cast<int64_t>(i))) {}
  Field(int64_t i) : value(Scalar(i)) {}
  Field(double d) : value(Scalar(d)) {}
  Field(Scalar s) : value(std::move(s)) {}
  Field(Params p) : value(std::move(p)) {}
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

#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine::services {

// What the outside-service stand-ins receive, one JSON line each in
// <data dir>/events.jsonl, so a person or a test can see every report.
//   {"t": <game seconds>, "service": "...", "event": "...", "fields": {...}}
class EventLog {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;
  static void Record(const std::string& service, const std::string& event, const Fields& fields = {});
  // Also keep the lines in memory (tests); off by default.
  static void KeepInMemory(bool on);
  static const std::vector<std::string>& Lines();
  static void Clear();
  // Writes to this file instead of the data folder's (empty: the default).
  static void SetPath(const std::string& path);
};

}  // namespace engine::services

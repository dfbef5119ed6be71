#include "engine/services/event_log.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/time.h"

namespace engine::services {
namespace {
struct State {
  bool memory = false;
  std::vector<std::string> lines;
  std::string path;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void EventLog::Record(const std::string& service, const std::string& event, const Fields& fields) {
  nlohmann::json j;
  j["t"] = Time::time;
  j["service"] = service;
  j["event"] = event;
  nlohmann::json f = nlohmann::json::object();
  for (auto& [k, v] : fields) f[k] = v;
  j["fields"] = f;
  std::string line = j.dump();
  State& s = S();
  if (s.memory) s.lines.push_back(line);
  std::string path = s.path.empty() ? Application::DataPath() + "/events.jsonl" : s.path;
  std::ofstream out(path, std::ios::app);
  if (out) out << line << '\n';
}

void EventLog::KeepInMemory(bool on) { S().memory = on; }
const std::vector<std::string>& EventLog::Lines() { return S().lines; }
void EventLog::Clear() { S().lines.clear(); }
void EventLog::SetPath(const std::string& path) { S().path = path; }
}  // namespace engine::services

/*
 * Turns reports into JSON lines and appends them to a file, with an optional copy in memory that
 * LinesOf can search. Record drives the path: Format builds the line, the target is the override
 * from SetPath or else the data folder's file, OpenFor supplies a descriptor, and a loop writes
 * the bytes. The descriptor, cached paths and kept lines share one process-wide State. A failed
 * open or write is logged as a warning and not reported to the caller.
 */
#include "engine/services/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine::services {
namespace {
struct State {
  bool memory = false;
  std::vector<std::string> lines;
  std::string path;  // override
  std::string openPath;  // what fd is open on
  std::string dataSetting, dataFile;
  int fd = -1;
  // Set by the first failed open or write so that later ones stay quiet; SetPath clears it.
  bool warned = false;
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}

nlohmann::json ToJson(const Scalar& s) {
  switch (s.kind) {
    case Scalar::Kind::Null: return nullptr;
    case Scalar::Kind::Bool: return s.b;
    case Scalar::Kind::Int: return s.i;
    // Kept apart from Int so that values above the int64_t maximum do not come out negative.
    case Scalar::Kind::Uint: return s.u;
    case Scalar::Kind::Float: return s.d;
    case Scalar::Kind::Text: return s.text;
  }
  return nullptr;
}

// Opens the file for appending; true when the next line must first end a torn one.
bool OpenFor(State& s, const std::string& path, bool& needsNewline) {
  needsNewline = false;
  if (s.fd >= 0 && s.openPath == path) return true;
  if (s.fd >= 0) ::close(s.fd);
  s.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // Remembered even when the open failed; fd is then negative, so the next record tries again.
  s.openPath = path;
  if (s.fd < 0) return false;
  struct stat st {};
  if (::fstat(s.fd, &st) == 0 && st.st_size > 0) {
    int rfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Stays a newline if the byte cannot be read, so no extra one is added. A file ending in }
    // gives needsNewline true, one ending in a newline gives false.
    char last = '\n';
    if (rfd >= 0) {
      if (::pread(rfd, &last, 1, st.st_size - 1) != 1) last = '\n';
      ::close(rfd);
    }
    needsNewline = last != '\n';
  }
  return true;
}
}  // namespace

std::string EventLog::Format(const std::string& service, const std::string& event, const Fields& fields) {
  // The ordered type keeps t, service and event in front and the fields in the order given; a
  // repeated key keeps its place and takes the later value.
  nlohmann::ordered_json j;
  j["t"] = Time::unscaledTime;
  j["service"] = service;
  j["event"] = event;
  for (auto& [k, f] : fields) {
    if (k == "t" || k == "service" || k == "event") continue;  // the frame's own keys win
    if (f.isObject) {
      // Made an object explicitly: a default value is null, so empty parameters would print null
      // instead of {}.
      nlohmann::ordered_json o = nlohmann::ordered_json::object();
      for (auto& [pk, pv] : f.object) o[pk] = ToJson(pv);
      j[k] = o;
    } else {
      j[k] = ToJson(f.scalar);
    }
  }
  // Texts from outside (names, parameters) may hold any bytes: never fail a report on them.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void EventLog::Record(const std::string& service, const std::string& event, const Fields& fields) {
  std::string line = Format(service, event, fields);
  State& s = S();
  // Kept before the file is touched, so memory has the line even if the open or write fails.
  if (s.memory) s.lines.push_back(line);
  // The data folder is only looked up (and created) when its setting changes.
  if (s.path.empty() && (s.fd < 0 || Application::DataPathSetting() != s.dataSetting)) {
    // A negative fd also leads here, which covers the first record, the first after SetPath and a
    // retry after a failed open.
    s.dataSetting = Application::DataPathSetting();
    s.dataFile = Application::DataPath() + "/events.jsonl";
  }
  const std::string& path = s.path.empty() ? s.dataFile : s.path;
  bool needsNewline = false;
  if (!OpenFor(s, path, needsNewline)) {
    if (!s.warned) log::Warn("EventLog: cannot append to {} ({})", path, std::strerror(errno));
    s.warned = true;
    return;
  }
  std::string out = (needsNewline ? "\n" : "") + line + "\n";
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {  // a short write only happens on a full disk or a signal
    ssize_t n = ::write(s.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!s.warned) log::Warn("EventLog: write to {} failed ({})", path, std::strerror(errno));
      s.warned = true;
      return;
    }
    // After a partial write the rest follows: with 100 bytes and n of 60, p moves on by 60 and 40
    // are left.
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void EventLog::KeepInMemory(bool on) { S().memory = on; }
// Refers to the live list, which Record can grow and Clear empties; copy it to keep a snapshot.
const std::vector<std::string>& EventLog::Lines() { return S().lines; }
std::vector<std::string> EventLog::LinesOf(const std::string& service, const std::string& event) {
  std::vector<std::string> out;
  for (const std::string& l : S().lines) {
    // Exceptions are turned off here, so a line that does not parse comes back discarded and is
    // skipped.
    auto j = nlohmann::json::parse(l, nullptr, false);
    if (j.is_discarded() || j.value("service", "") != service) continue;
    if (!event.empty() && j.value("event", "") != event) continue;
    out.push_back(l);
  }
  return out;
}
void EventLog::Clear() { S().lines.clear(); }
void EventLog::SetPath(const std::string& path) {
  State& s = S();
  s.path = path;
  // Closing now makes the next Record open the new target, or look the data folder up again if the
  // path is empty.
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.openPath.clear();
  s.warned = false;
}
}  // namespace engine::services

/*
 * Sends each line to the live captures first and then, if its level reaches the threshold, to the
 * console and an optional file. One state object, built on first use, is shared by all of it: the
 * setters change it, Write reads it, and captures add and remove their own address there.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace engine::log {
namespace {
struct State {
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  Level level = Level::Info;
  std::vector<Capture*> captures;
};
State& S() {
  static State s = [] {
    State st;
    st.console = spdlog::stderr_color_mt("patroller");
    st.console->set_pattern("%H:%M:%S.%e %^%l%$ %v");
    st.console->set_level(spdlog::level::debug);
    return st;
  }();
  return s;
}
spdlog::level::level_enum ToSpd(Level l) {
  switch (l) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}
}  // namespace

void Write(Level level, std::string_view line) {
  State& s = S();
  // Captures come before the level check, so they collect a Debug line even while the threshold is
  // Info.
  for (Capture* c : s.captures) c->Add(std::string(line));
  if (level < s.level) return;
  // The line goes in as an argument, not as the format, so braces in it print unchanged.
  if (s.consoleOn) s.console->log(ToSpd(level), "{}", line);
  if (s.file) s.file->log(ToSpd(level), "{}", line);
}

void SetLevel(Level level) { S().level = level; }
void SetConsole(bool on) { S().consoleOn = on; }

void SetFile(const std::string& path) {
  State& s = S();
  if (s.file) {
    s.file->flush();
    // spdlog registers loggers by name and throws on a duplicate, so the old one must go before
    // the name is used again.
    spdlog::drop("patroller-file");
    s.file.reset();
  }
  if (!path.empty()) {
    s.file = spdlog::basic_logger_mt("patroller-file", path, true);
    s.file->set_pattern("%H:%M:%S.%e %l %v");
    s.file->flush_on(spdlog::level::info);
  }
}

Capture::Capture() { S().captures.push_back(this); }
Capture::~Capture() {
  auto& v = S().captures;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
bool Capture::Contains(std::string_view text) const { return Count(text) > 0; }
size_t Capture::Count(std::string_view text) const {
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                           [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}
}  // namespace engine::log

#pragma once
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Plain text log lines through spdlog. Callers add their own module prefix where they have one.
namespace log {
enum class Level { Debug, Info, Warn, Error };
void Write(Level level, std::string_view line);
void SetLevel(Level level);
// Silences the console (tests, headless summaries on stdout).
void SetConsole(bool on);
// Also write every line to this file (empty: none).
void SetFile(const std::string& path);

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warn(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Warn, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  Write(Level::Error, fmt::format(f, std::forward<A>(a)...));
}

// Collects every line written while it lives (nested captures each see all lines).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  size_t Count(std::string_view text) const;
  void Clear() { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }

 private:
  std::vector<std::string> lines_;
};
}  // namespace log
}  // namespace engine

#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace patroller::QuillStudios {

// Stamps the installation time and reports day-3 and day-7 retention. Both times are
// stored as ISO 8601 UTC text ("2026-12-23T16:30:00Z"), which reads back the same in
// every language.
class Retention {
 public:
  using TimePoint = std::chrono::sys_seconds;
  static constexpr const char* kInstallKey = "install_time";
  static constexpr const char* kLastLoginKey = "last_login_time";
  static constexpr const char* kDay3Token = "b8nrtj";
  static constexpr const char* kDay7Token = "zy2wep";

  static Retention& Instance();
  static void TryLogRetention();
  // Stamped now when none (or an unreadable one) is stored.
  TimePoint GetInstallTime();
  TimePoint GetLastLoginTime();

  std::string last_login_time, install_time;

  static std::string Format(TimePoint t);
  static std::optional<TimePoint> Parse(const std::string& text);
  // The UTC clock; tests set another.
  static inline std::function<TimePoint()> utcNow;
  static TimePoint Now();
  static void Reset();  // forget the instance (a new process)

 private:
  Retention();
};

}  // namespace patroller::QuillStudios

/*
 * Keeps the install time and the last login time, and sends an attribution token when a check
 * falls on a new UTC date three or seven whole days after installation. A single instance, made on
 * demand, caches both texts from the store, and later stamps go to cache and store alike.
 * TryLogRetention drives it: it reads both times, compares them with the clock and finally moves
 * the last login forward.
 */
#include "ads/kit/retention.h"

#include <cstdio>
#include <memory>

#include "ads/kit/analytics.h"
#include "engine/core/log.h"
#include "engine/store/store.h"

namespace patroller::QuillStudios {
namespace {
std::unique_ptr<Retention>& Slot() {
  static std::unique_ptr<Retention> r;
  return r;
}
// Without a store the text is empty, which Parse rejects, so the getters then stamp the current
// time.
std::string Read(const char* key) {
  engine::Store* s = engine::Store::Current();
  return s ? s->GetString(key) : std::string();
}
void Write(const char* key, const std::string& v) {
  if (engine::Store* s = engine::Store::Current()) s->SetString(key, v);
}
}  // namespace

// The store is read only here, so it has to be current before the first Instance call; later
// changes to these keys are not seen until Reset.
Retention::Retention() : last_login_time(Read(kLastLoginKey)), install_time(Read(kInstallKey)) {}

Retention& Retention::Instance() {
  if (!Slot()) Slot().reset(new Retention());
  return *Slot();
}
void Retention::Reset() { Slot().reset(); }

Retention::TimePoint Retention::Now() {
  if (utcNow) return utcNow();
  // Cut to whole seconds because Format writes no fraction; a time thus survives Format and Parse
  // unchanged.
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::string Retention::Format(TimePoint t) {
  // Rounding down, not toward zero, keeps the time of day non-negative for dates before 1970 as
  // well.
  auto day = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

std::optional<Retention::TimePoint> Retention::Parse(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail = 0;
  int n = 0;
  // Seven conversions are the six numbers and the tail; %n is not counted. Comparing n with the
  // length rejects trailing text: "2026-12-23T16:30:00Zx" stops at 20 of 21 characters.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &tail, &n) != 7 ||
      tail != 'Z' || static_cast<size_t>(n) != text.size())
    return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                  std::chrono::day(static_cast<unsigned>(d))};
  // ok() refuses dates such as 30 February. Second 60 is accepted for leap seconds and rolls over
  // in the sum below: 23:59:60 becomes 00:00:00 of the next day.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s);
}

Retention::TimePoint Retention::GetInstallTime() {
  if (auto t = Parse(install_time)) return *t;
  // Empty text just means nothing was stored yet, so only damaged text is worth a warning. The new
  // stamp restarts the day count.
  if (!install_time.empty()) engine::log::Warn("Quill Kit: unreadable install time \"{}\", stamped anew", install_time);
  TimePoint now = Now();
  install_time = Format(now);
  Write(kInstallKey, install_time);
  return now;
}

Retention::TimePoint Retention::GetLastLoginTime() {
  if (auto t = Parse(last_login_time)) return *t;
  TimePoint now = Now();
  last_login_time = Format(now);
  Write(kLastLoginKey, last_login_time);
  return now;
}

void Retention::TryLogRetention() {
  Retention& r = Instance();
  TimePoint now = Now();
  TimePoint last = r.GetLastLoginTime();
  TimePoint install = r.GetInstallTime();
  // Counts full 24-hour spans, not dates: installed on the 10th at 16:30, the 13th at 16:00 gives
  // 2 and at 17:00 gives 3.
  auto days = std::chrono::floor<std::chrono::days>(now - install).count();
  if (now < last || now < install) {
    engine::log::Warn("Quill Kit: Retention check failed. User went back in time.");
    // Leaves the stored login as it is, so a clock set back does not lower it.
    return;
  }
  // Compares UTC dates, so 23:59 followed by 00:01 is a new day, while further checks on the same
  // date send nothing.
  bool newDay = std::chrono::floor<std::chrono::days>(now) > std::chrono::floor<std::chrono::days>(last);
  if (days == 3 && newDay) Analytics::LogEventUA(kDay3Token);
  if (days == 7 && newDay) Analytics::LogEventUA(kDay7Token);
  r.last_login_time = Format(now);
  Write(kLastLoginKey, r.last_login_time);
}

}  // namespace patroller::QuillStudios

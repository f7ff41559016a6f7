/*
 * Supplies the date and time and measures elapsed time. The calendar comes from the host in local
 * time, or from a fixed start that runs on from construction; elapsed time comes from the steady
 * clock, counted from origin_, so a change of the host's date does not disturb it. MakeSystemClock
 * chooses between the two by CLIENTDB_CLOCK and refuses a malformed setting instead of falling
 * back to the host's time.
 */
#include "platform/host_clock.h"

#include <ctime>
#include <thread>

namespace clientdb {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads count digits at text[pos]; nullopt when any is not a digit.
std::optional<int> Digits(std::string_view text, size_t pos, size_t count) {
  // The caller makes sure that pos + count lies within text; ParseClockSetting does so by fixing
  // the length first.
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// struct tm counts years from 1900 and months from 0: tm_year 126 with tm_mon 11 is December 2026.
DateTime FromTm(const struct tm& parts) {
  return DateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace

SystemClock::SystemClock() : origin_(std::chrono::steady_clock::now()) {}

SystemClock::SystemClock(const DateTime& start)
    : start_(start), origin_(std::chrono::steady_clock::now()) {}

DateTime SystemClock::Now() const {
  struct tm parts {};
  if (!start_) {
    time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    localtime_r(&now, &parts);
    return FromTm(parts);
  }
  // The fixed start runs on as a plain calendar (no time zone or daylight
  // saving), so the calendar arithmetic of UTC does the carrying.
  parts.tm_year = start_->year - 1900;
  parts.tm_mon = start_->month - 1;
  parts.tm_mday = start_->day;
  parts.tm_hour = start_->hour;
  parts.tm_min = start_->minute;
  parts.tm_sec = start_->second;
  // Only whole seconds are added: a start at 23:59:00 with 61,500 ms elapsed gives 00:00:01 on the
  // next day.
  time_t seconds = timegm(&parts) + static_cast<time_t>(MonotonicMs() / 1000);
  struct tm result {};
  gmtime_r(&seconds, &result);
  return FromTm(result);
}

int64_t SystemClock::MonotonicMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               origin_)
      .count();
}

int64_t SystemClock::CoarseMonotonicMs() const {
  // CLOCK_MONOTONIC_COARSE counts from the same start as steady_clock
  // (CLOCK_MONOTONIC) without reading the time stamp counter.
  timespec now{};
  // The coarse time advances in timer ticks and can lag behind MonotonicMs, so the two should not
  // be mixed to measure short intervals. If it cannot be read, the exact clock serves with the
  // same origin.
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return MonotonicMs();
  const auto since = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  return std::chrono::duration_cast<std::chrono::milliseconds>(since -
                                                               origin_.time_since_epoch())
      .count();
}

void SystemClock::SleepMs(int ms) {
  // Zero or a negative time returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::optional<DateTime> ParseClockSetting(std::string_view text) {
  // The length is tested first, because the indexes after it and the digit reads rely on all 16
  // characters being there.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':') {
    return std::nullopt;
  }
  auto year = Digits(text, 0, 4);
  auto month = Digits(text, 5, 2);
  auto day = Digits(text, 8, 2);
  auto hour = Digits(text, 11, 2);
  auto minute = Digits(text, 14, 2);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  // The month is tested before the day because DaysInMonth indexes by it. "2023-02-29 09:00" is
  // refused and "2024-02-29 09:00" accepted. Hour and minute need no lower bound, since digits
  // alone cannot give a negative number.
  if (*year < 1980 || *year > 2099 || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  return DateTime{*year, *month, *day, *hour, *minute, 0};
}

std::unique_ptr<SystemClock> MakeSystemClock(const Environment& environment, std::string& error) {
  error.clear();
  std::optional<std::string> setting = environment("CLIENTDB_CLOCK");
  // An Environment reports an empty variable as unset, so an empty CLIENTDB_CLOCK also selects the
  // host's time.
  if (!setting) return std::make_unique<SystemClock>();
  std::optional<DateTime> start = ParseClockSetting(*setting);
  if (!start) {
    error = "CLIENTDB_CLOCK must be a date and time \"YYYY-MM-DD HH:MM\" from 1980 to 2099";
    return nullptr;
  }
  return std::make_unique<SystemClock>(*start);
}

}  // namespace clientdb

// The host's clock: the local date and time, a monotonic millisecond count and
// real sleeps. For demonstrations and end-to-end tests the date and time can
// start at a fixed value ($CLIENTDB_CLOCK = "YYYY-MM-DD HH:MM") and run on
// from there with real time.
#ifndef CLIENTDB_PLATFORM_HOST_CLOCK_H_
#define CLIENTDB_PLATFORM_HOST_CLOCK_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/environment.h"

namespace clientdb {

class SystemClock : public Clock {
 public:
  // The host's local time.
  SystemClock();
  // Starts at start (seconds included) and advances with real time.
  explicit SystemClock(const DateTime& start);

  DateTime Now() const override;
  int64_t MonotonicMs() const override;
  int64_t CoarseMonotonicMs() const override;
  void SleepMs(int ms) override;

 private:
  std::optional<DateTime> start_;
  std::chrono::steady_clock::time_point origin_;
};

// "YYYY-MM-DD HH:MM" exactly: four-digit year 1980-2099, a real calendar day,
// hour 0-23, minute 0-59. Anything else is nullopt.
std::optional<DateTime> ParseClockSetting(std::string_view text);

// The clock of the program: a fixed start when CLIENTDB_CLOCK is set, else the
// host's local time. A malformed CLIENTDB_CLOCK gives nullptr and a one-line
// error for the caller to report.
std::unique_ptr<SystemClock> MakeSystemClock(const Environment& environment, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_HOST_CLOCK_H_

/*
 * Checks the clock that a program run uses, from the text of its setting to the passing of time.
 * ParseClockSetting accepts one exact form, MakeSystemClock uses it for CLIENTDB_CLOCK or falls
 * back to real time, and a clock with a fixed start keeps running from there.
 */
#include "platform/host_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace clientdb {
namespace {

TEST(SystemClockTest, ClockSettingIsParsedStrictly) {
  // Fields need their full width and a real calendar date. The years 1979 and 2100 are refused
  // although their dates exist.
  const struct {
    const char* text;
    std::optional<DateTime> value;
  } cases[] = {
      {"2026-12-22 09:00", DateTime{2026, 12, 22, 9, 0, 0}},
      {"1980-01-01 00:00", DateTime{1980, 1, 1, 0, 0, 0}},
      {"2024-02-29 23:59", DateTime{2024, 2, 29, 23, 59, 0}},
      {"2026-02-29 10:00", std::nullopt},  // not a leap year
      {"2100-01-01 10:00", std::nullopt},
      {"1979-12-31 10:00", std::nullopt},
      {"2026-13-01 10:00", std::nullopt},
      {"2026-04-31 10:00", std::nullopt},
      {"2026-12-22 24:00", std::nullopt},
      {"2026-12-22 09:60", std::nullopt},
      {"2026-12-22 9:00", std::nullopt},
      {"2026-12-22T09:00", std::nullopt},
      {"2026-12-22 09:00:00", std::nullopt},
      {" 2026-12-22 09:00", std::nullopt},
      {"2026-1a-22 09:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseClockSetting(c.text), c.value) << c.text;
}

TEST(SystemClockTest, EnvironmentChoosesTheStart) {
  std::string error;
  auto fixed = MakeSystemClock(TableEnvironment({{"CLIENTDB_CLOCK", "2026-12-22 09:00"}}), error);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(error, "");
  DateTime now = fixed->Now();
  // The clock is already running, so the seconds are left out of the comparison.
  EXPECT_EQ((DateTime{now.year, now.month, now.day, now.hour, now.minute, 0}),
            (DateTime{2026, 12, 22, 9, 0, 0}));

  EXPECT_EQ(MakeSystemClock(TableEnvironment({{"CLIENTDB_CLOCK", "tomorrow"}}), error), nullptr);
  EXPECT_NE(error.find("CLIENTDB_CLOCK"), std::string::npos);

  auto real = MakeSystemClock(TableEnvironment({}), error);
  ASSERT_NE(real, nullptr);
  EXPECT_GE(real->Now().year, 2024);
}

TEST(SystemClockTest, FixedStartRunsOnAcrossTheYear) {
  SystemClock clock(DateTime{2026, 12, 31, 23, 59, 59});
  int64_t before = clock.MonotonicMs();
  // One second is left in the year, and 1100 ms carries the clock past it into 2027.
  clock.SleepMs(1100);
  EXPECT_GE(clock.MonotonicMs() - before, 1100);
  DateTime now = clock.Now();
  EXPECT_EQ((DateTime{now.year, now.month, now.day, now.hour, now.minute, 0}),
            (DateTime{2027, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace clientdb

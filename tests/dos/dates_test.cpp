/*
 * Checks the date helpers that turn two-digit years into full ones, validate dates and write them
 * out. The current year is always an argument, so the results do not depend on the day of the run.
 * FullYear and BirthYear place the same two digits in different hundred-year windows.
 */
#include "dos/dates.h"

#include <gtest/gtest.h>

namespace clientdb {
namespace {

TEST(DatesTest, FullYearWindowAroundTheCurrentYear) {
  struct Case {
    int yy;
    int current;
    int full;
  };
  // The window runs from 89 years back to 10 years ahead. In 2026 that is 1937 to 2036, so 36
  // gives 2036 and 37 gives 1937. For 137 only the last two digits count.
  const Case cases[] = {
      {37, 2026, 1937}, {36, 2026, 2036}, {26, 2026, 2026}, {0, 2026, 2000},   {99, 2026, 1999},
      {87, 2026, 1987}, {50, 2026, 1950}, {10, 1987, 1910}, {97, 1987, 1997},  {98, 1987, 1898},
      {0, 1999, 2000},  {9, 1999, 2009},  {10, 1999, 1910}, {137, 2026, 1937},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullYear(c.yy, c.current), c.full) << c.yy << " in " << c.current;
  }
}

TEST(DatesTest, WindowYearOrdersTheWindow) {
  // The position counts from the start of the window: 1937 is 0, 1999 is 62, 2036 is 99.
  EXPECT_EQ(WindowYear(37, 2026), 0);
  EXPECT_EQ(WindowYear(99, 2026), 62);
  EXPECT_EQ(WindowYear(0, 2026), 63);
  EXPECT_EQ(WindowYear(36, 2026), 99);
  // Every two-digit year keeps the order of its full year.
  for (int a = 0; a < 100; ++a) {
    for (int b = 0; b < 100; ++b) {
      EXPECT_EQ(WindowYear(a, 2026) < WindowYear(b, 2026), FullYear(a, 2026) < FullYear(b, 2026));
    }
  }
}

TEST(DatesTest, BirthYearIsNeverInTheFuture) {
  struct Case {
    int yy;
    int current;
    int birth;
  };
  // This window ends with the current year, so in 2026 the value 27 means 1927, where FullYear
  // would give 2027.
  const Case cases[] = {
      {26, 2026, 2026}, {27, 2026, 1927}, {0, 2026, 2000},  {50, 2026, 1950}, {99, 2026, 1999},
      {50, 1987, 1950}, {88, 1987, 1888}, {87, 1987, 1987}, {30, 2026, 1930},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BirthYear(c.yy, c.current), c.birth) << c.yy << " in " << c.current;
  }
}

TEST(DatesTest, ValidDates) {
  struct Case {
    int month;
    int day;
    int year;
    bool valid;
  };
  // Years may have two or four digits. 88 and 0 accept February 29, and so does 1900, as the
  // fourth-year rule is applied without the century exception.
  const Case cases[] = {
      {1, 1, 1987, true},    {12, 31, 1987, true}, {0, 1, 1987, false}, {13, 1, 1987, false},
      {1, 0, 1987, false},   {1, 32, 1987, false}, {4, 30, 1987, true}, {4, 31, 1987, false},
      {2, 28, 1987, true},   {2, 29, 1987, false}, {2, 29, 1988, true}, {2, 29, 2000, true},
      {2, 30, 1988, false},  {2, 29, 88, true},    {2, 29, 0, true},    {2, 29, 1900, true},
      {11, 31, 2026, false}, {6, 15, 87, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDate(c.month, c.day, c.year), c.valid)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(DatesTest, MonthNamesAndTodayText) {
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(12), "December");
  // Months outside 1 to 12 give an empty name.
  EXPECT_EQ(MonthName(0), "");
  EXPECT_EQ(MonthName(13), "");
  EXPECT_EQ(TodayText(6, 5, 1987), "June 5, 1987");
  EXPECT_EQ(TodayText(12, 31, 2026), "December 31, 2026");
}

}  // namespace
}  // namespace clientdb

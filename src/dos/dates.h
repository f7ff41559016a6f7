// Dates of two-digit years, the century window, and date texts.
//
// Stored dates keep two-digit years. A two-digit year means the year ending
// in those digits within a 100-year window around the current year:
//   FullYear:  current year - 89 .. current year + 10 (in 2026: 1937..2036),
//              for long dates, weekdays, "today" texts and stamp comparisons;
//   BirthYear: the latest year not after the current year, for ages.
#ifndef CLIENTDB_DOS_DATES_H_
#define CLIENTDB_DOS_DATES_H_

#include <array>
#include <string>
#include <string_view>

namespace clientdb {

inline constexpr int kFullYearPast = 89;    // window start before the current year
inline constexpr int kFullYearFuture = 10;  // window end after the current year

// yy is taken modulo 100; current_year has four digits.
int FullYear(int yy, int current_year);
int BirthYear(int yy, int current_year);
// Position 0..99 of yy in the FullYear window, so that two-digit keys across
// the turn of the century sort and compare in time order.
int WindowYear(int yy, int current_year);

// Month 1-12 and day 1 to the month's length; 29 February only in a year
// divisible by 4 (the two-digit year gives the same answer).
bool IsValidDate(int month, int day, int year);
// Days of the month (February 29) for month 1-12; 0 for any other month.
int DaysInMonth(int month);

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// "January" .. "December" for 1-12; empty for any other month.
std::string_view MonthName(int month);

// "June 5, 1987": month name, day, comma and the four-digit year.
std::string TodayText(int month, int day, int year4);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_DATES_H_

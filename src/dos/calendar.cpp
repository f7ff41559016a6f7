/*
 * Checks dates, finds weekdays and converts between dates and day numbers with integer arithmetic
 * alone. The two conversions are inverses and count years from March, which puts the leap day
 * last.
 */
#include "dos/calendar.h"

namespace clientdb {

bool IsCalendarDate(int year, int month, int day) {
  // The month must be checked before it indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int length = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= length;
}

std::optional<int> Weekday(int year, int month, int day) {
  if (!IsCalendarDate(year, month, day)) return std::nullopt;
  // Sakamoto's method: month offsets with March as the year's first month.
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count to the year before: 1 January 2000 gives 1999 + 499 - 19 + 4 + 0 +
  // 1 = 2484, and modulo 7 that is 6, Saturday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// Days-from-civil over 400-year eras that begin on 1 March.
int DayNumber(const CivilDate& date) {
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  // Rounds down for negative years too: -1 belongs to era -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate DateOfDayNumber(int day_number) {
  const int z = day_number + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int day_of_era = z - era * 146097;
  // The corrections take out leap days: day 1460 gives 1459 / 365 = 3, still the fourth year.
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int mp = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = day_of_year - (153 * mp + 2) / 5 + 1;
  date.month = mp < 10 ? mp + 3 : mp - 9;
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

}  // namespace clientdb

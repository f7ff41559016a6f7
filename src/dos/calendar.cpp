/*
 * Answers date questions by integer arithmetic alone; the weekday formula runs on dates that
 * passed the calendar check.
 */
#include "dos/calendar.h"

namespace clientdb {

bool IsCalendarDate(int year, int month, int day) {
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
  // January and February count with the year before. 2024-03-01 gives 2024 + 506 - 20 + 5 + 2 + 1
  // = 2518, modulo 7 = 5, a Friday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

}  // namespace clientdb

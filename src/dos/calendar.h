// Weekdays by calendar arithmetic (the Gregorian calendar).
#ifndef CLIENTDB_DOS_CALENDAR_H_
#define CLIENTDB_DOS_CALENDAR_H_

#include <optional>

namespace clientdb {

// A real day of the Gregorian calendar, years 1 to 9999.
bool IsCalendarDate(int year, int month, int day);
// 0 = Sunday .. 6 = Saturday; nullopt when the date is not a calendar date.
std::optional<int> Weekday(int year, int month, int day);

// A calendar day as year, month (1-12) and day.
struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Days from 1 January 1970 (negative before), for any year of the proleptic
// Gregorian calendar; and the date of such a day number.
int DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(int day_number);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_CALENDAR_H_

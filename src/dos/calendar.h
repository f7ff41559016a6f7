// Weekdays by calendar arithmetic (the Gregorian calendar).
#ifndef CLIENTDB_DOS_CALENDAR_H_
#define CLIENTDB_DOS_CALENDAR_H_

#include <optional>

namespace clientdb {

// A real day of the Gregorian calendar, years 1 to 9999.
bool IsCalendarDate(int year, int month, int day);
// 0 = Sunday .. 6 = Saturday; nullopt when the date is not a calendar date.
std::optional<int> Weekday(int year, int month, int day);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_CALENDAR_H_

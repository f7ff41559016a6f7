/*
 * Places two-digit years in one of two 100-year spans by arithmetic modulo 100, and checks and
 * spells dates with fixed month tables.
 */
#include "dos/dates.h"

namespace clientdb {

namespace {

// n modulo 100 in 0..99, also for negative n.
int Mod100(int n) { return ((n % 100) + 100) % 100; }

constexpr std::array<int, 12> kMonthLengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

// In 2026 the window starts at 1937: 37 gives 0, 5 gives 68 (the year 2005) and 36 gives 99.
int WindowYear(int yy, int current_year) { return Mod100(yy - (current_year - kFullYearPast)); }

int FullYear(int yy, int current_year) {
  return current_year - kFullYearPast + WindowYear(yy, current_year);
}

// In 2026, 30 gives 2026 - 96 = 1930.
int BirthYear(int yy, int current_year) { return current_year - Mod100(current_year - yy); }

int DaysInMonth(int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthLengths[static_cast<size_t>(month - 1)];
}

bool IsValidDate(int month, int day, int year) {
  // An invalid month has length 0, so this test refuses it too.
  if (day < 1 || day > DaysInMonth(month)) return false;
  if (month == 2 && day == 29 && year % 4 != 0) return false;
  return true;
}

std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return kMonthNames[static_cast<size_t>(month - 1)];
}

std::string TodayText(int month, int day, int year4) {
  std::string text(MonthName(month));
  text += ' ';
  text += std::to_string(day);
  text += ", ";
  text += std::to_string(year4);
  return text;
}

}  // namespace clientdb

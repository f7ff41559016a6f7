/*
 * Checks the dates typed for a search, and builds and splits the texts of range conditions.
 * DateFormatText supplies both the pattern the date dialog shows and the length the date check
 * demands, so the two agree.
 */
#include "search/conditions.h"

#include "dos/dates.h"

namespace clientdb {
namespace {

// The number of two digits at offset; -1 when they are not digits.
int TwoDigits(std::string_view text, size_t offset) {
  if (offset + 2 > text.size()) return -1;
  const char a = text[offset];
  const char b = text[offset + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

std::string_view DateFormatText(int format) {
  switch (format) {
    case kDateMmDdYy:
      return "MMDDYY";
    case kDateMmYy:
      return "MMYY";
    case kDateMmDd:
      return "MMDD";
    default:
      return "";
  }
}

bool IsValidConditionDate(std::string_view digits, int format) {
  const std::string_view pattern = DateFormatText(format);
  if (pattern.empty() || digits.size() != pattern.size()) return false;
  // Every pair is checked for digits first, so the later TwoDigits calls cannot return -1.
  for (size_t i = 0; i < digits.size(); i += 2) {
    if (TwoDigits(digits, i) < 0) return false;
  }
  const int month = TwoDigits(digits, 0);
  if (month < 1 || month > 12) return false;
  switch (format) {
    case kDateMmDdYy:
      return IsValidDate(month, TwoDigits(digits, 2), TwoDigits(digits, 4));
    case kDateMmDd: {
      const int day = TwoDigits(digits, 2);
      // This format has no year to test, so 29 February passes.
      return day >= 1 && day <= DaysInMonth(month);
    }
    default:
      return true;
  }
}

std::string RangeText(std::string_view from, std::string_view to) {
  std::string text(from);
  text += '\0';
  text += to;
  return text;
}

void SplitRange(std::string_view text, std::string_view& from, std::string_view& to) {
  // Without a NUL the whole text becomes from, and to is empty; both views point into the caller's
  // text, which must outlive them.
  const size_t nul = text.find('\0');
  from = text.substr(0, nul);
  to = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
}

}  // namespace clientdb

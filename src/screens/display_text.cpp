/*
 * Turns a field's stored text into what the record screens show, choosing the form by the type
 * part of the definition. Numbers go through FormatValue, concealed text becomes blocks, and the
 * two date types share one long-date helper that differs only in how the century is picked. Text
 * that fails a form check comes back unchanged, so the user still sees what is stored.
 */
#include "screens/display_text.h"

#include <string_view>

#include "dos/dates.h"
#include "screens/record_layout.h"

namespace clientdb {

namespace {

constexpr char kBlock = '\xFE';

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Takes digits only: callers test with AllDigits first and pass at most two characters, so n
// cannot overflow.
int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool StartsNumber(const std::string& value) {
  if (value.empty()) return false;
  const char c = value.front();
  return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "March 5, 1950" for "030550"; the value itself when it is no such date.
// A date of birth is never in the future (BirthYear); other dates take the
// century window (FullYear).
std::string LongDate(const std::string& value, int current_year, bool birth) {
  if (value.size() != 6 || !AllDigits(value)) return value;
  const std::string_view text(value);
  const int month = Number(text.substr(0, 2));
  // Only the month is checked here; the day goes into the text as the number it is.
  if (MonthName(month).empty()) return value;
  const int yy = Number(text.substr(4, 2));
  return TodayText(month, Number(text.substr(2, 2)),
                   birth ? BirthYear(yy, current_year) : FullYear(yy, current_year));
}

std::string DateOrAge(const std::string& value, int current_year) {
  // The length alone tells an age from a date, so this test comes before LongDate.
  if ((value.size() == 1 || value.size() == 2) && AllDigits(value)) {
    return "(Age " + std::to_string(Number(value)) + ")";
  }
  return LongDate(value, current_year, true);
}

}  // namespace

std::string DisplayText(const FieldDef& def, const std::string& value, const ScreenTables&,
                        int current_year) {
  switch (def.type()) {
    case kNumeric:
    case kPercent:
      if (!StartsNumber(value)) return value;
      return FormatValue(value, def.decimals, def.type() == kPercent);
    case kConcealed:
      return std::string(value.size(), kBlock);
    case kDateOrAge:
      return DateOrAge(value, current_year);
    case kDate:
      return LongDate(value, current_year, false);
    default:
      return value;
  }
}

}  // namespace clientdb

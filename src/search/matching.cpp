/*
 * Decides whether a client's unpacked field values meet a search. MatchConditions sets one result
 * byte per group by running MatchCondition on each condition whose group has not matched yet, and
 * Qualifies then reads those bytes. MatchCondition sends a key word through the allowed screens,
 * and any other condition to MatchValue, which compares by the field's type. The values must
 * already be in tables.field_values, and the DateWindow supplies the current year and the places
 * of birth dates that decide how two-digit years sort.
 */
#include "search/matching.h"

#include <algorithm>

#include "dos/dates.h"
#include "dos/number_text.h"
#include "dos/text.h"
#include "platform/drives.h"
#include "screens/field_def.h"
#include "screens/one_screen_copy.h"

namespace clientdb {
namespace {

constexpr int kBirthWindowEnd = 99;  // position of the current year in the birth window

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A stored date cut to a condition's format: "MMDDYY", "MMYY" or "MMDD".
std::string CutDate(std::string_view value, bool dashed, int format) {
  // The start is held to the value's length because substr throws beyond it. A value that is too
  // short gives a shorter cut, which DateOrder then turns into -1.
  auto part = [&](size_t at) { return std::string(value.substr(std::min(at, value.size()), 2)); };
  switch (format) {
    case kDateMmDdYy:
      return dashed ? part(0) + part(3) + part(6) : std::string(value);
    case kDateMmYy:
      return dashed ? part(0) + part(6) : part(0) + part(4);
    case kDateMmDd:
      return dashed ? part(0) + part(3) : std::string(value.substr(0, 4));
    default:
      return {};
  }
}

// Needs two digits from at on; DateOrder checks the length and the digits before it calls this.
int Number(std::string_view digits, size_t at) {
  return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

// A cut date as a number that sorts in date order: MMDDYY gives YYMMDD and
// MMYY gives YYMM, the year replaced by its place in its century window;
// MMDD stays. -1 when the text is not a date of the format's length.
int DateOrder(std::string_view date, int format, bool birth_date, int current_year) {
  const std::string_view pattern = DateFormatText(format);
  if (pattern.empty() || date.size() != pattern.size() || !AllDigits(date)) return -1;
  auto year_place = [&](int yy) {
    // The current year gets place 99 and older years count down from it. With current year 2024,
    // yy 24 is 2024 and gives 99, while yy 25 is 1925 and gives 0.
    return birth_date ? kBirthWindowEnd - (current_year - BirthYear(yy, current_year))
                      : WindowYear(yy, current_year);
  };
  switch (format) {
    case kDateMmDdYy:
      return year_place(Number(date, 4)) * 10000 + Number(date, 0) * 100 + Number(date, 2);
    case kDateMmYy:
      return year_place(Number(date, 2)) * 100 + Number(date, 0);
    default:
      return Number(date, 0) * 100 + Number(date, 2);
  }
}

bool MatchDate(const Condition& condition, std::string_view value, bool dashed, bool birth_date,
               int current_year) {
  if (condition.text.empty() || value.empty()) return false;
  // The first byte of the condition text is the format number, not a character of the date; the
  // date, or both ends of a range, starts at the second byte.
  const int format = static_cast<unsigned char>(condition.text[0]);
  const std::string cut = CutDate(value, dashed, format);
  const std::string_view date = std::string_view(condition.text).substr(1);
  if (condition.kind != kConditionRange) return cut == date;
  std::string_view from;
  std::string_view to;
  SplitRange(date, from, to);
  // All three dates go through the same window, so they compare as plain numbers. For a birth date
  // in 2024, the range 120199 to 013100 becomes 741201 to 750131, and 121599 becomes 741215, which
  // lies inside. A -1 for the value or either end makes the match fail, and a range whose start
  // sorts after its end holds nothing.
  const int v = DateOrder(cut, format, birth_date, current_year);
  const int low = DateOrder(from, format, birth_date, current_year);
  const int high = DateOrder(to, format, birth_date, current_year);
  return v >= 0 && low >= 0 && high >= 0 && low <= v && v <= high;
}

bool MatchNumber(const Condition& condition, std::string_view value) {
  if (value.empty()) return false;
  const double v = TextToNumber(value);
  // Both sides pass through TextToNumber, so the numbers are compared and not their spelling.
  if (condition.kind != kConditionRange) return v == TextToNumber(condition.text);
  std::string_view from;
  std::string_view to;
  SplitRange(condition.text, from, to);
  return TextToNumber(from) <= v && v <= TextToNumber(to);
}

bool ContainsKeyWord(const ScreenSet& allowed, const ScreenTables& tables, std::string_view word) {
  const std::string upper = UpperAscii(word);
  for (size_t i = 0; i < allowed.size(); ++i) {
    const int screen = ScreenAt(allowed, i);
    // Screen 0 is skipped, so the File Date is not looked at for a key word. The field count is
    // also held to kMaxFields, which keeps the index inside the tables.
    if (screen < 1 || screen > kMaxScreens) continue;
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      // An empty word is found in the first value looked at, so the word has to be filled in
      // before the search; AskKeyWord sees to that.
      if (UpperAscii(tables.field_values[screen][field]).find(upper) != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool DateWindow::IsBirthDate(int screen, int field) const {
  return std::any_of(birth_dates.begin(), birth_dates.end(),
                     [&](const Place& p) { return p.screen == screen && p.field == field; });
}

DateWindow ShippedDateWindow(int current_year, int policy_first_screen) {
  DateWindow window(current_year);
  window.birth_dates = {{4, 4}, {4, 14}, {5, 12}, {5, 16}, {5, 20}, {5, 24}};
  // Runs after the list for screens 4 and 5 is set, because it looks up the place behind each
  // field of screen 3 in that list and adds the field when the place is a birth date.
  for (int field = 1; field <= kOneScreenFieldCount; ++field) {
    const FieldPlace place = OneScreenPlace(field);
    if (window.IsBirthDate(place.screen, place.field)) window.birth_dates.push_back({3, field});
  }
  if (policy_first_screen > 0) {
    window.birth_dates.push_back({policy_first_screen, 19});
    window.birth_dates.push_back({policy_first_screen, 23});
  }
  return window;
}

int ConditionFieldType(const ScreenTables& tables, int screen, int field) {
  // Screen 0 is answered before the tables are asked for a definition. Callers must rule out
  // negative screens first, as MatchCondition does.
  if (screen == 0) return field == kTimeField ? kTime : kDashedDate;
  if (screen > kMaxScreens || field < 1 || field > kMaxFields) return 0;
  return tables.Def(screen, field).type();
}

bool MatchValue(const Condition& condition, int type, std::string_view value, bool birth_date,
                int current_year) {
  switch (type) {
    case kAlphanumeric:
    case kToggle:
    case kConcealed:
      return UpperAscii(value) == UpperAscii(condition.text);
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      return MatchNumber(condition, value);
    case kDashedDate:
      return MatchDate(condition, value, true, birth_date, current_year);
    case kDate:
      return MatchDate(condition, value, false, birth_date, current_year);
    case kDateOrAge:
      // An age (one or two digits) is no date.
      return value.size() == 6 && MatchDate(condition, value, false, true, current_year);
    // Types without a comparison here, such as kTime, count as matched whatever the value is.
    default:
      return true;
  }
}

bool MatchCondition(const Condition& condition, const ScreenSet& allowed,
                    const ScreenTables& tables, const DateWindow& window) {
  // Comes before the range checks because a key word belongs to no single field, so its screen and
  // field are not used.
  if (condition.is_key_word()) return ContainsKeyWord(allowed, tables, condition.text);
  const int screen = condition.screen;
  const int field = condition.field;
  if (screen < 0 || screen > kMaxScreens || field < 0 || field > kMaxFields) return false;
  const int type = ConditionFieldType(tables, screen, field);
  const bool birth = type == kDateOrAge || window.IsBirthDate(screen, field);
  return MatchValue(condition, type, tables.field_values[screen][field], birth,
                    window.current_year);
}

void MatchConditions(const ScreenSet& allowed, const ScreenTables& tables,
                     const ConditionList& list, const DateWindow& window,
                     std::string& group_results) {
  group_results.assign(static_cast<size_t>(std::max(list.group_count, 0)), '\0');
  for (const Condition& condition : list.conditions) {
    // Groups count from 1. A group of 0 becomes a huge unsigned number and is dropped by the size
    // check below, as is a group above group_count. Once a group has matched, its other conditions
    // are skipped, so conditions within one group act as alternatives.
    const size_t group = static_cast<size_t>(condition.group - 1);
    if (group >= group_results.size() || group_results[group] != 0) continue;
    if (MatchCondition(condition, allowed, tables, window)) group_results[group] = 1;
  }
}

// Each mode other than kQualifyAny is treated as EVERY. With no groups at all, ANY gives false and
// EVERY gives true.
bool Qualifies(std::string_view group_results, int qualify_mode) {
  if (qualify_mode == kQualifyAny) {
    return group_results.find('\x01') != std::string_view::npos;
  }
  return group_results.find('\0') == std::string_view::npos;
}

}  // namespace clientdb

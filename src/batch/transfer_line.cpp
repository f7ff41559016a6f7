/*
 * Turns the field values of a range of screens into one comma-separated line of text and reads
 * such a line back. WriteTransferLine and ParseTransferLine walk screens and fields in the same
 * order and both ask IsBareNumberType whether a value is quoted, so a change to one side has to be
 * matched in the other. On reading, each piece goes through ParseTransferValue, which checks it
 * against the field's definition and brings it into its stored form before it enters the tables.
 */
#include "batch/transfer_line.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "dos/dates.h"
#include "dos/number_text.h"
#include "dos/text.h"
#include "screens/client_record_rules.h"

namespace clientdb {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

int TwoDigitsAt(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Six digits MMDDYY with a month 1-12 and a day up to the month's length
// (February 29 in every year).
bool IsTransferDate(std::string_view mm, std::string_view dd, std::string_view yy) {
  // The sizes are checked first because TwoDigitsAt indexes two characters and takes them to be
  // digits.
  if (mm.size() != 2 || dd.size() != 2 || yy.size() != 2) return false;
  if (!AllDigits(mm) || !AllDigits(dd) || !AllDigits(yy)) return false;
  const int month = TwoDigitsAt(mm, 0);
  const int day = TwoDigitsAt(dd, 0);
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month);
}

bool IsSixDigitDate(std::string_view v) {
  return v.size() == 6 && IsTransferDate(v.substr(0, 2), v.substr(2, 2), v.substr(4, 2));
}

// The number's text cut after `decimals` places.
std::string CutNumber(std::string text, int decimals) {
  // The rest is dropped, not rounded: 12.345 with two decimals gives 12.34, and with none 12.
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  if (decimals <= 0) return text.substr(0, point);
  return text.substr(0, std::min(text.size(), point + 1 + static_cast<size_t>(decimals)));
}

// Up to seven digits are a single exactly: their text without leading zeros
// is the number's text, as NumberText would give it.
constexpr size_t kExactDigits = 7;

bool ParseNumber(const FieldDef& def, std::string_view text, std::string& value) {
  // Blanks anywhere are dropped (a copy only when there are some).
  std::string unblanked;
  std::string_view raw = text;
  if (std::any_of(text.begin(), text.end(), IsBlank)) {
    unblanked.assign(text);
    unblanked.erase(std::remove_if(unblanked.begin(), unblanked.end(), IsBlank), unblanked.end());
    raw = unblanked;
  }
  // A blank number is valid and skips the range check below, even where the minimum is above zero.
  if (raw.empty()) {
    value.clear();
    return true;
  }
  if (raw.size() <= kExactDigits && AllDigits(raw)) {
    // For a text of zeros only, the search finds nothing and the minimum falls back to the last
    // character: "0042" gives "42", "000" gives "0".
    const size_t first = std::min(raw.find_first_not_of('0'), raw.size() - 1);
    value = raw.substr(first);
  } else {
    value = CutNumber(NumberText(TextToNumber(raw)), def.decimals);
  }
  // The range is tested on the value after cutting, with both limits narrowed to float like the
  // value, so that a number equal to a limit compares as equal.
  const float x = static_cast<float>(TextToNumber(value));
  if (x < static_cast<float>(def.minimum) || x > static_cast<float>(def.maximum)) return false;
  if (def.type() == kZeroFilledNumber) {
    const bool negative = !value.empty() && value[0] == '-';
    std::string digits = negative ? value.substr(1) : value;
    // The length counts only the digits before the point, without sign or decimals: with length 3,
    // "-7.5" becomes "-007.5".
    const size_t integer = std::min(digits.find('.'), digits.size());
    if (static_cast<int>(integer) < def.length) {
      digits.insert(0, static_cast<size_t>(def.length) - integer, '0');
    }
    value = (negative ? "-" : "") + digits;
  }
  return true;
}

// The value's text trimmed; out receives what is stored.
bool ParseText(const FieldDef& def, const ToggleListTable& toggle_lists, std::string_view text,
               bool proper_case_text, std::string& out) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  // std::less_equal orders pointers even into unrelated buffers, which the plain operator doesn't
  // guarantee. The copy has its own storage, so the call below recurses only once.
  const std::less_equal<const char*> before;
  if (before(out.data(), text.data()) && before(text.data(), out.data() + out.size())) {
    const std::string copy(text);  // the text lies in out
    return ParseText(def, toggle_lists, copy, proper_case_text, out);
  }
  out.assign(text);
  const std::string_view value = out;
  if (value.empty()) return true;
  switch (def.type()) {
    case kAlphanumeric:
    case kConcealed:
      // Text that is too long is shortened, not refused.
      if (def.length >= 0 && static_cast<int>(out.size()) > def.length) {
        out.resize(static_cast<size_t>(def.length));
      }
      if (proper_case_text) ProperCase(out);
      return true;
    case kToggle:
      // For a toggle, the length field holds the number of its option list. The text is tried as
      // written, then in proper case, whatever proper_case_text says.
      if (IsToggleOption(toggle_lists, def.length, value)) return true;
      ProperCase(out);
      return IsToggleOption(toggle_lists, def.length, out);
    case kDashedDate:
      return value.size() == 8 && value[2] == '-' && value[5] == '-' &&
             IsTransferDate(std::string_view(value).substr(0, 2),
                            std::string_view(value).substr(3, 2),
                            std::string_view(value).substr(6, 2));
    case kTime:
      return value.size() == 5 && value[2] == ':' && AllDigits(value.substr(0, 2)) &&
             AllDigits(value.substr(3, 2)) && TwoDigitsAt(value, 0) < 24 &&
             TwoDigitsAt(value, 3) < 60;
    case kDateOrAge:
      // An age needs exactly two digits: "07" passes, "7" is refused.
      return IsSixDigitDate(value) || (value.size() == 2 && AllDigits(value));
    case kDate:
      return IsSixDigitDate(value);
    default:
      return true;  // file names, short dates: as they are
  }
}

}  // namespace

bool IsBareNumberType(int type) {
  return type == kNumeric || type == kPercent || type == kZeroFilledNumber;
}

std::string WriteTransferLine(std::string_view prefix, int first_screen, int last_screen,
                              const ScreenTables& tables) {
  // No comma is put between the prefix and the first value, so the prefix must bring its own
  // separator. An empty number leaves nothing between its commas.
  std::string line(prefix);
  bool first_value = true;
  for (int screen = std::max(first_screen, 1); screen <= std::min(last_screen, kMaxScreens);
       ++screen) {
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      if (!first_value) line += ',';
      first_value = false;
      const std::string& value = tables.field_values[screen][field];
      if (IsBareNumberType(tables.Def(screen, field).type())) {
        line += value;
      } else {
        line += '"' + value + '"';
      }
    }
  }
  return line;
}

// When this returns false, value may already hold the refused text.
bool ParseTransferValue(const FieldDef& def, const ToggleListTable& toggle_lists,
                        std::string_view text, bool proper_case_text, std::string& value) {
  if (IsBareNumberType(def.type())) return ParseNumber(def, text, value);
  return ParseText(def, toggle_lists, text, proper_case_text, value);
}

// Counts as ParseTransferLine does, with the same limits: if first_screen is 2 and that screen has
// 10 fields, field 3 of screen 3 is value 13.
int TransferValueNumber(int first_screen, int screen, int field, const ScreenTables& tables) {
  int number = 0;
  for (int s = std::max(first_screen, 1); s < screen && s <= kMaxScreens; ++s) {
    number += std::min(tables.screen_table[s].field_count, kMaxFields);
  }
  return number + field;
}

// Values are stored as they are read, so after a false return the fields before the bad one
// already hold the new line's values. bad_value is written only on failure.
bool ParseTransferLine(std::string_view line, int first_screen, int last_screen,
                       ScreenTables& tables, int* bad_value) {
  // The added comma ends the last value like the others, so the search for a number's comma always
  // succeeds. With 12,"Doe" the position after the last value is 9, the size of the extended text,
  // which means nothing is left.
  std::string rest = std::string(line) + ",";
  size_t at = 0;
  int number = 0;
  auto fault = [&number, bad_value] {
    if (bad_value != nullptr) *bad_value = number;
    return false;
  };
  for (int screen = std::max(first_screen, 1); screen <= std::min(last_screen, kMaxScreens);
       ++screen) {
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      ++number;
      if (at >= rest.size()) return fault();  // too few values
      const FieldDef def = tables.Def(screen, field);
      std::string_view text;
      if (IsBareNumberType(def.type())) {
        const size_t comma = rest.find(',', at);
        text = std::string_view(rest).substr(at, comma - at);
        at = comma + 1;
      } else {
        // The explicit length 2 keeps the NUL in the set, so both blanks and NULs are skipped
        // before the opening quote.
        const size_t open = rest.find_first_not_of(std::string_view(" \0", 2), at);
        if (open == std::string::npos || rest[open] != '"') return fault();
        const size_t close = rest.find('"', open + 1);
        if (close == std::string::npos) return fault();
        text = std::string_view(rest).substr(open + 1, close - open - 1);
        // The comma is searched for only after the closing quote, so "Doe, John" stays one value.
        const size_t comma = rest.find(',', close + 1);
        if (comma == std::string::npos) return fault();
        at = comma + 1;
      }
      std::string value;
      if (!ParseTransferValue(def, tables.toggle_lists, text, true, value)) return fault();
      tables.field_values[screen][field] = value;
    }
  }
  // A surplus is reported as the value after the last expected one: 6 where the screens have 5
  // fields.
  ++number;
  if (at < rest.size()) return fault();  // anything left: too many values
  return true;
}

}  // namespace clientdb

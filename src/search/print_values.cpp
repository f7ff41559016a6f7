/*
 * Turns the unpacked fields of a record into the texts to be printed, in place, so their stored
 * short forms are gone afterwards. The client step rewrites screens 4 and 5 and builds screen 0
 * from them; the system step follows and adds its own date there. Within the client step the state
 * names are written out before the mailing address is copied, so the address carries the full
 * name.
 */
#include "search/print_values.h"

#include <algorithm>

#include "dos/dates.h"
#include "screens/field_def.h"
#include "screens/state_table.h"

namespace clientdb {
namespace {

constexpr int kFirst = 4;   // the client's first screen
constexpr int kSecond = 5;  // its second screen

// Keeps the text at two characters: 7 gives "07", 123 gives "99" and a negative number "00".
std::string TwoDigits(int n) {
  n = std::clamp(n, 0, 99);
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// True for an empty text as well; PrintLongDate checks the length first.
bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "a-b-c" of three fields of screen 4 when the first is not empty.
std::string Joined(const ScreenTables& tables, int screen, int a, int b, int c,
                   const std::string& first_gap, const std::string& second_gap) {
  const auto& values = tables.field_values[screen];
  // The first field alone decides. With "123", an empty second field and "6789", the result is
  // "123--6789".
  if (values[a].empty()) return {};
  return values[a] + first_gap + values[b] + second_gap + values[c];
}

// The number's parts are the fields area, area + 1 and area + 2, so 25 reads 25, 26 and 27.
std::string Telephone(const ScreenTables& tables, int screen, int area) {
  const auto& values = tables.field_values[screen];
  if (values[area + 1].empty()) return {};
  std::string text;
  if (!values[area].empty()) text = "(" + values[area] + ") ";
  return text + values[area + 1] + "-" + values[area + 2];
}

// The capitals are made on a copy for the lookup; a text that is no state code stays as typed.
void WriteStateName(std::string& value) {
  if (!IsStateCode(value)) return;
  std::string code = value;
  std::transform(code.begin(), code.end(), code.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  value = std::string(StateName(code));
}

}  // namespace

std::string StampDateText(const Stamp& stamp) {
  return TwoDigits(stamp.month) + "-" + TwoDigits(stamp.day) + "-" + TwoDigits(stamp.year);
}

std::string PrintLongDate(const std::string& value, bool birth_date, int current_year) {
  // Six digits are assured from here on, so std::stoi cannot throw.
  if (value.size() != 6 || !AllDigits(value)) return value;
  const int month = std::stoi(value.substr(0, 2));
  const int day = std::stoi(value.substr(2, 2));
  const int yy = std::stoi(value.substr(4, 2));
  // "130588" has month 13 and comes back unchanged.
  if (month < 1 || month > 12) return value;
  const int year = birth_date ? BirthYear(yy, current_year) : FullYear(yy, current_year);
  return TodayText(month, day, year);
}

void LongDates(ScreenTables& tables, int first_screen, int last_screen, const DateKeyRule& rule) {
  // The limits keep screen 0 out, even when first_screen is 0, and the index within the tables.
  for (int screen = std::max(first_screen, 1); screen <= std::min(last_screen, kMaxScreens);
       ++screen) {
    const int count = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      const int type = tables.Def(screen, field).type();
      std::string& value = tables.field_values[screen][field];
      // A date-or-age holding an age (one or two digits) prints as it is.
      if (value.empty() || (type != kDate && !(type == kDateOrAge && value.size() == 6))) {
        continue;
      }
      value = PrintLongDate(value, rule.birth_dates[screen].test(field), rule.current_year);
    }
  }
}

void DeriveClientPrintValues(ScreenTables& tables, const Stamp& updated, const DateKeyRule& rule) {
  LongDates(tables, kFirst, kSecond, rule);
  auto& zero = tables.field_values[0];
  // Removes the values of the item before, among them a system date in field 5 that this client
  // may not replace.
  for (std::string& value : zero) value.clear();
  zero[1] = StampDateText(updated);
  zero[10] = Joined(tables, kFirst, 6, 7, 8, "-", "-");
  zero[11] = Joined(tables, kFirst, 16, 17, 18, "-", "-");
  zero[12] = Telephone(tables, kFirst, 25);
  zero[13] = Telephone(tables, kSecond, 6);
  zero[14] = Joined(tables, kFirst, 31, 32, 33, ":", " ");
  zero[15] = Joined(tables, kFirst, 37, 38, 39, ":", " ");
  WriteStateName(tables.field_values[kFirst][23]);
  WriteStateName(tables.field_values[kSecond][4]);
  const auto& home = tables.field_values[kFirst];
  const auto& office = tables.field_values[kSecond];
  // Any text other than exactly "Home", an empty one included, selects the office.
  if (home[29] == "Home") {
    zero[20] = home[21];
    zero[21] = home[22];
    zero[22] = home[23];
    zero[23] = home[24];
    zero[24] = zero[12];
  } else {
    zero[20] = office[2];
    zero[21] = office[3];
    zero[22] = office[4];
    zero[23] = office[5];
    zero[24] = zero[13];
  }
}

void DeriveSystemPrintValues(ScreenTables& tables, int first_screen, int last_screen,
                             const Stamp& updated, const DateKeyRule& rule) {
  LongDates(tables, first_screen, last_screen, rule);
  tables.field_values[0][5] = StampDateText(updated);
}

}  // namespace clientdb

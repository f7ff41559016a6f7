/*
 * Turns field values into byte strings whose plain unsigned byte order is the wanted sort order.
 * MakeSortKeys lays out the parts, a SortKeyMaker looks up what each part needs from its field
 * definition, and Make then writes the parts into one record after another. Text fields go
 * straight into the record through PutText, the other types through ToKeyText in a reused buffer.
 * SortKeyText gives the uncut key text of a single field by way of ToKeyText alone, so a change to
 * the text rules has to be made in both ToKeyText and PutText.
 */
#include "printing/sort_keys.h"

#include <algorithm>
#include <utility>

#include "dos/dates.h"
#include "dos/text.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"

namespace clientdb {
namespace {

// Screens of the master layouts (store/client_save.h and screens/ agree).
constexpr int kOneScreen = 3;
constexpr int kFirstClientScreen = 4;
constexpr int kSecondClientScreen = 5;
constexpr int kPolicyInsuredBirth = 19;
constexpr int kPolicyBeneficiaryBirth = 23;

bool IsTwoDigits(const std::string& text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// Needs n from 0 to 99, one character for each digit: 7 gives "07".
std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// With width 8 and 2 decimals, "12.5" has its point at 2 and gets 8 - 3 - 2 = 3 NULs, while "100"
// gets 2. Both points then fall at offset 5, and 12.5 sorts before 100. An empty value stays
// empty.
std::string NumberKey(const std::string& value, int width, int decimals) {
  if (value.empty()) return value;
  int nuls = 0;
  if (decimals > 0) {
    // The added point makes a whole number count as if it ended in one.
    const size_t point = (value + ".").find('.');
    nuls = width - static_cast<int>(point + 1) - decimals;
  } else {
    nuls = width - static_cast<int>(value.size());
  }
  // A value too long for its width gives a negative count, which would turn into a huge size
  // without the max.
  return std::string(static_cast<size_t>(std::max(nuls, 0)), '\0') + value;
}

}  // namespace

// Starts are 1-based and each part begins right behind the one before: widths 30 and 6 give starts
// 1 and 31 and a key_length of 36.
SortKeys MakeSortKeys(const std::vector<std::pair<int, int>>& fields, const ScreenTables& tables) {
  SortKeys keys;
  int start = 1;
  for (const auto& [screen, field] : fields) {
    int input_width = 0;
    int display_width = 0;
    FieldWidths(screen, field, tables, input_width, display_width);
    keys.keys.push_back(SortKey{screen, field, input_width, start});
    start += input_width;
  }
  keys.key_length = start - 1;
  return keys;
}

// The type finds only the DateOrAge fields; the fixed places add dates of birth whatever their
// type. ToKeyText looks at the mark for date types alone.
FieldSet BirthDateFields(const ScreenTables& tables, int policy_first_screen) {
  FieldSet set{};
  for (int screen = 1; screen <= std::min(tables.screen_count, kMaxScreens); ++screen) {
    const int count = std::clamp(tables.screen_table[screen].field_count, 0, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      if (tables.Def(screen, field).type() == kDateOrAge) set[screen].set(field);
    }
  }
  for (int field : {4, 14}) set[kFirstClientScreen].set(field);
  for (int field : {12, 16, 20, 24}) set[kSecondClientScreen].set(field);
  for (int field : {4, 9}) set[kOneScreen].set(field);
  // 0 means no policy system, and the upper bound keeps the index inside the set.
  if (policy_first_screen >= 1 && policy_first_screen <= kMaxScreens) {
    set[policy_first_screen].set(kPolicyInsuredBirth);
    set[policy_first_screen].set(kPolicyBeneficiaryBirth);
  }
  return set;
}

// For a date of birth with current_year 2024 the window is 1925 to 2024, so "25" becomes "00" and
// "24" becomes "99". The stored digits would put 2024 before 1925.
std::string KeyYear(const std::string& yy, bool birth_date, int current_year) {
  if (!IsTwoDigits(yy)) return yy;
  const int year = (yy[0] - '0') * 10 + (yy[1] - '0');
  // The windows: FullYear current - 89 .. current + 10, BirthYear current - 99 .. current.
  const int position = birth_date ? BirthYear(year, current_year) - (current_year - 99)
                                  : WindowYear(year, current_year);
  return TwoDigits(position);
}

namespace {

// The key text of value for part, made in place.
void ToKeyText(std::string& value, const SortKeyMaker::Part& part, int current_year) {
  // Done before the switch, so that the turned name is still trimmed and put in capitals there.
  if (part.turn_name) {
    // "John Smith" -> "Smith, John"; a name without a blank stays.
    TrimBoth(value);
    // In "John Smith" the blank is at 4 and last is 5. After the rotation the separating blank
    // stands at the end, where pop_back drops it, and ", " goes in at 5.
    const size_t blank = value.find_last_of(' ');
    if (blank != std::string::npos) {
      const size_t last = value.size() - blank - 1;
      std::rotate(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(blank + 1),
                  value.end());  // "SmithJohn "
      value.pop_back();
      value.insert(last, ", ");
    }
  }
  switch (part.type) {
    case kAlphanumeric:
    case kToggle:
    case kConcealed:
    case kFileName:
      TrimBoth(value);
      UpperCase(value);
      return;
    case kNumeric:
    case kPercent:
    case kZeroFilledNumber:
      value = NumberKey(value, part.key.width, part.decimals);
      return;
    case kDashedDate:
      // A shorter text has no full year at offset 6 and is left unchanged.
      if (value.size() < 8) return;
      // In 2024 an ordinary date has the window 1935 to 2034, so "12-31-99" becomes "64-12-31".
      value = KeyYear(value.substr(6, 2), part.birth_date, current_year) + "-" +
              value.substr(0, 2) + "-" + value.substr(3, 2);
      return;
    case kDateOrAge:
    case kDate: {
      if (value.size() < 6) return;  // empty, or an age
      // YYMMDD: the year's place in its window, then the month and day.
      const std::string year = KeyYear(value.substr(4, 2), part.birth_date, current_year);
      // The year has to be read before this cut removes it: "123199" shrinks to "1231" and, as an
      // ordinary date in 2024, ends as "641231".
      value.resize(4);
      value.insert(0, year);
      return;
    }
    default:
      return;
  }
}

// Works on its own copy, so the value in the screen tables keeps its text.
std::string KeyText(std::string value, const SortKeyMaker::Part& part, int current_year) {
  ToKeyText(value, part, current_year);
  return value;
}

// Has to hold before the tables or the birth date set are indexed. Index 0 passes, as the set has
// one slot more than the highest number.
bool ValidPlace(int screen, int field) {
  return screen >= 0 && screen <= kMaxScreens && field >= 0 && field <= kMaxFields;
}

SortKeyMaker::Part PartOf(const SortKey& key, const ScreenTables& tables, const DateKeyRule& rule) {
  SortKeyMaker::Part part;
  part.key = key;
  if (!ValidPlace(key.screen, key.field)) return part;
  const FieldDef def = tables.Def(key.screen, key.field);
  part.type = def.type();
  part.decimals = def.decimals;
  part.turn_name = key.field == 1 && (key.screen == kFirstClientScreen || key.screen == kOneScreen);
  part.birth_date = rule.birth_dates[key.screen].test(key.field);
  return part;
}

}  // namespace

// The width only places the decimal point of number types. The result is neither cut nor filled to
// it, and the start of 1 plays no part.
std::string SortKeyText(int screen, int field, const ScreenTables& tables, int width,
                        const DateKeyRule& rule) {
  if (!ValidPlace(screen, field)) return {};
  const SortKeyMaker::Part part = PartOf(SortKey{screen, field, width, 1}, tables, rule);
  return KeyText(tables.field_values[screen][field], part, rule.current_year);
}

// Field definitions are read here and not again, so the tables later given to Make must have the
// same ones. A priority without a width, or with a place out of range, is dropped and its bytes in
// the record stay as the caller set them.
SortKeyMaker::SortKeyMaker(const SortKeys& keys, const ScreenTables& tables,
                           const DateKeyRule& rule)
    : current_year_(rule.current_year) {
  for (const SortKey& key : keys.keys) {
    if (key.width <= 0 || key.start < 1 || !ValidPlace(key.screen, key.field)) continue;
    parts_.push_back(PartOf(key, tables, rule));
  }
}

namespace {

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Puts text into key[0, width) in capitals from *at on; the bytes that do
// not fit are dropped.
void PutCapitals(std::string_view text, char* key, size_t width, size_t& at) {
  // at carries on from call to call, so the pieces of a turned name follow each other and stop
  // together at the width: with width 10, "John Smith" gives "SMITH, JOH".
  for (const char c : text) {
    if (at == width) return;
    key[at++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

}  // namespace

// The key text of a text field written straight into its part of the
// record (what ToKeyText gives, cut to the width): trimmed, in capitals,
// a name turned ("Smith, John"). The rest of the part is NUL bytes.
void SortKeyMaker::PutText(std::string_view value, const Part& part, char* key,
                           size_t width) const {
  std::string_view text = TrimmedView(value);
  size_t at = 0;
  // npos covers both a field that is not turned and a name of one word; each is copied as it
  // stands.
  const size_t blank = part.turn_name ? text.find_last_of(' ') : std::string_view::npos;
  if (blank == std::string_view::npos) {
    PutCapitals(text, key, width, at);
  } else {
    // The part after the last blank, ", ", the part before it: trimmed as
    // a whole, which takes NULs at the start of the one and blanks at the
    // end of the other.
    std::string_view after = text.substr(blank + 1);
    while (!after.empty() && IsBlank(after.front())) after.remove_prefix(1);
    std::string_view before = text.substr(0, blank);
    while (!before.empty() && IsBlank(before.back())) before.remove_suffix(1);
    PutCapitals(after, key, width, at);
    PutCapitals(", ", key, width, at);
    PutCapitals(before, key, width, at);
  }
  // Clears what an earlier, longer value may have left, so a record can be used again.
  std::fill(key + at, key + width, '\0');
}

// Writes only the bytes of the parts, so index bytes behind the key are kept. All calls on one
// maker share text_ and must not overlap.
void SortKeyMaker::Make(const ScreenTables& tables, std::string& record) const {
  std::string& text = text_;
  for (const Part& part : parts_) {
    const std::string& value = tables.field_values[part.key.screen][part.key.field];
    const size_t start = static_cast<size_t>(part.key.start - 1);
    // Has to come before the width is worked out, where record.size() - start would wrap round.
    if (start >= record.size()) continue;
    const size_t width = std::min(static_cast<size_t>(part.key.width), record.size() - start);
    if (part.type == kAlphanumeric || part.type == kToggle || part.type == kConcealed ||
        part.type == kFileName) {
      PutText(value, part, record.data() + start, width);
      continue;
    }
    text.assign(value);
    ToKeyText(text, part, current_year_);
    const size_t length = std::min(text.size(), width);
    std::copy_n(text.begin(), length, record.begin() + static_cast<std::ptrdiff_t>(start));
    // NUL is the lowest byte, so a text sorts before a longer one that begins with it.
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(start + length), width - length, '\0');
  }
}

// Builds a maker for this one record; for a run of records, keep a SortKeyMaker instead.
void MakeSortKey(const SortKeys& keys, const ScreenTables& tables, const DateKeyRule& rule,
                 std::string& record) {
  SortKeyMaker(keys, tables, rule).Make(tables, record);
}

}  // namespace clientdb

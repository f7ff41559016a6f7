// The conditions of one search, as the search type dialog gives them and the
// matching reads them.
//
// A condition names a field (screen, field), the group it belongs to (1 and
// up: every search type the user marked is one group), a kind and a text:
//   kind 0  key word     the word as typed                  screen 0, field 0
//   kind 1  equal        the value (text, toggle, number)
//   kind 1  single date  byte 0 = format (1 MMDDYY, 2 MMYY, 3 MMDD), then the
//                        date digits in that format
//   kind 3  range        from-value, a NUL byte, to-value
//   kind 3  date range   byte 0 = format, from-date, NUL, to-date
// Screen 0 holds the pseudo-fields every client has: field 1 File Date (the
// MASTER entry's update date as MM-DD-YY), field 2 a time.
#ifndef CLIENTDB_SEARCH_CONDITIONS_H_
#define CLIENTDB_SEARCH_CONDITIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline constexpr int kMaxConditions = 64;  // places of one search's condition list

inline constexpr int kConditionKeyWord = 0;
inline constexpr int kConditionEqual = 1;
inline constexpr int kConditionRange = 3;

// Date formats of a date condition (its first byte).
inline constexpr int kDateMmDdYy = 1;
inline constexpr int kDateMmYy = 2;
inline constexpr int kDateMmDd = 3;

// The pseudo-fields of screen 0.
inline constexpr int kKeyWordField = 0;
inline constexpr int kFileDateField = 1;
inline constexpr int kTimeField = 2;

struct Condition {
  int screen = 0;
  int field = 0;
  int group = 1;
  int kind = kConditionEqual;
  std::string text;

  bool is_key_word() const { return screen == 0 && field == kKeyWordField; }
  friend bool operator==(const Condition&, const Condition&) = default;
};

struct ConditionList {
  std::vector<Condition> conditions;  // at most kMaxConditions
  int group_count = 0;

  void Clear() {
    conditions.clear();
    group_count = 0;
  }
};

// Qualify modes.
inline constexpr int kQualifyEvery = 0;
inline constexpr int kQualifyAny = 1;

// "MMDDYY", "MMYY" or "MMDD" for a format; empty for another number.
std::string_view DateFormatText(int format);
// The date check of an entered date in a format: the right number of digits,
// month 1-12, and for MMDDYY and MMDD a day within the month (29 February
// only in a year divisible by 4 with MMDDYY; always with MMDD).
bool IsValidConditionDate(std::string_view digits, int format);
// The texts of a single-value and a range condition.
std::string RangeText(std::string_view from, std::string_view to);
// Splits a range text at its NUL byte.
void SplitRange(std::string_view text, std::string_view& from, std::string_view& to);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_CONDITIONS_H_

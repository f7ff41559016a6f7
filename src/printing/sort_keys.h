// The sort priorities of a print run and the key of one sort record built
// from them.
//
// A key is the concatenation of one part per priority, each part at its
// start position and exactly its width long: the field's key text, cut to
// the width or followed by NUL bytes. Key texts by field type:
//   Alphanumeric, Toggle, Concealed, FileName  blanks and NULs removed at both
//                                              ends, a-z made A-Z
//   Numeric, Percent, ZeroFilledNumber         NUL bytes in front so that the
//                                              decimal points line up
//   DashedDate MM-DD-YY                        YY-MM-DD
//   DateOrAge, Date MMDDYY                     YYMMDD (an age of 1-2 digits
//                                              stays as it is)
//   Time, ShortDateOrAge                       unchanged
// The client's name (screen 4 field 1, or screen 3 field 1 on the one-screen
// layout) is turned round first: "Mary Ann Smith" sorts as "SMITH, MARY ANN".
//
// Years in date keys are not the stored two digits but the year's two-digit
// position in its century window (dos/dates.h): the FullYear window for
// dates, the BirthYear window for dates of birth. So 12-31-99 sorts before
// 01-15-00 with the widths unchanged.
#ifndef CLIENTDB_PRINTING_SORT_KEYS_H_
#define CLIENTDB_PRINTING_SORT_KEYS_H_

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "screens/current_age.h"
#include "screens/screen_tables.h"

namespace clientdb {

inline constexpr int kMaxSortPriorities = 8;

// One priority: the field, its key width and the 1-based start of its part.
struct SortKey {
  int screen = 0;
  int field = 0;
  int width = 0;
  int start = 1;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

// The priorities in order (1 to 8 of them) and the sum of their widths.
struct SortKeys {
  std::vector<SortKey> keys;
  int key_length = 0;

  int count() const { return static_cast<int>(keys.size()); }
  void Clear() {
    keys.clear();
    key_length = 0;
  }
};

// The sort keys of the fields (screen, field) in priority order, with the
// widths of FieldWidths and running start positions.
SortKeys MakeSortKeys(const std::vector<std::pair<int, int>>& fields, const ScreenTables& tables);

// A set of fields of the loaded screens.
using FieldSet = std::array<std::bitset<kMaxFields + 1>, kMaxScreens + 1>;

// The dates of birth among the loaded screens: every DateOrAge field; the
// client's, the spouse's and the other persons' dates of the master screens
// (4.4, 4.14, 5.12, 5.16, 5.20, 5.24; on the one-screen layout 3.4 and 3.9);
// and the insured's and the beneficiary's (fields 19 and 23) of the POLICY
// system loaded from policy_first_screen (0 when it is not loaded).
FieldSet BirthDateFields(const ScreenTables& tables, int policy_first_screen);

// What the key of a date depends on besides its value: the clock's year
// where the run starts (the century windows) and the dates of birth.
// Ages of the master record are those of today (screens/current_age.h): the
// caller passes the clock's day, so no rule falls back to a stale one.
struct DateKeyRule {
  DateKeyRule(int year, FieldSet births, AgeRule age_rule)
      : current_year(year), birth_dates(births), ages(age_rule) {}

  int current_year;
  FieldSet birth_dates;
  AgeRule ages;
};

// The two-digit key year of a stored two-digit year text: its position in
// the FullYear window, or in the BirthYear window for a date of birth. A
// text that is not two digits stays as it is.
std::string KeyYear(const std::string& yy, bool birth_date, int current_year);

// The key text of field (screen, field) for the value in tables.
std::string SortKeyText(int screen, int field, const ScreenTables& tables, int width,
                        const DateKeyRule& rule);

// Writes the key of the values in tables into record (which the caller has
// sized, normally R bytes of NULs): each part at its start, exactly its
// width long; parts past the end of record are cut.
void MakeSortKey(const SortKeys& keys, const ScreenTables& tables, const DateKeyRule& rule,
                 std::string& record);

// MakeSortKey for many records: the field definitions read once.
class SortKeyMaker {
 public:
  SortKeyMaker(const SortKeys& keys, const ScreenTables& tables, const DateKeyRule& rule);
  void Make(const ScreenTables& tables, std::string& record) const;

  struct Part {
    SortKey key;
    int type = 0;
    int decimals = 0;
    bool turn_name = false;
    bool birth_date = false;
  };

 private:
  void PutText(std::string_view value, const Part& part, char* key, size_t width) const;

  std::vector<Part> parts_;
  int current_year_;
  mutable std::string text_;  // room for a key text
};

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_SORT_KEYS_H_

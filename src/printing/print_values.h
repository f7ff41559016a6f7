// The values a print run hands to the merge engine for one item, derived
// from the unpacked records in the screen tables:
//   - every non-empty Date field (MMDDYY) of the record's screens, and every
//     DateOrAge field that holds a date rather than an age, becomes a long
//     date, "010588" -> "January 5, 1988" (the century from the window of
//     dos/dates.h: BirthYear for dates of birth, FullYear otherwise);
//   - screen 0 holds fields that every client has:
//       1   the MASTER entry's update date, MM-DD-YY
//       5   the screen-system entry's update date (with a screen system)
//       10  the client's SSN, 4.6-4.7-4.8       11  the spouse's, 4.16-4.17-4.18
//       12  the home telephone, "(4.25) 4.26-4.27" (no parentheses without an
//           area code; empty without 4.26)
//       13  the office telephone, the same of 5.6, 5.7, 5.8
//       14  the first follow-up's time, "4.31:4.32 4.33"
//       15  the second follow-up's time, "4.37:4.38 4.39"
//       20-24 the mailing address: street, city, state, ZIP and telephone of
//           the home (4.29 is "Home") or else of the office
//   - the home and office states (4.23, 5.4) are written out in full when
//     they hold a state code ("TX" -> "Texas").
#ifndef CLIENTDB_PRINTING_PRINT_VALUES_H_
#define CLIENTDB_PRINTING_PRINT_VALUES_H_

#include <string>
#include <string_view>
#include <vector>

#include "output/merge_fields.h"
#include "printing/sort_keys.h"
#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"

namespace clientdb {

// "MM-DD-YY" of a stamp's date, two digits each.
std::string StampDateText(const Stamp& stamp);

// The long date of an MMDDYY text; a text that is not a date stays.
std::string PrintLongDate(const std::string& value, bool birth_date, int current_year);

// Long dates of the Date (and dated DateOrAge) fields of screens first to last.
void LongDates(ScreenTables& tables, int first_screen, int last_screen, const DateKeyRule& rule);

// The print values of a client whose MASTER record is unpacked into screens
// 4 and 5: long dates, screen 0's fields and the full state names.
void DeriveClientPrintValues(ScreenTables& tables, const Stamp& updated, const DateKeyRule& rule);

// The print values of a screen-system record unpacked into screens first
// to last: long dates and screen 0 field 5.
// The same print values of one item, worked out from its stored records
// only for the fields the merge asks for (a list line names a handful of a
// record's fields): Value(s, f) is what SplitRecord and the Derive functions
// above would have left in field_values[s][f]. Screens outside the record
// ranges read the screen tables as they are.
class StoredPrintValues final : public MergeValues {
 public:
  // master_first..master_last: the MASTER record's screens; system_first 0
  // without a screen system.
  StoredPrintValues(const ScreenTables& tables, const DateKeyRule& rule, int master_first,
                    int master_last, int system_first, int system_last);
  // The item: its records (valid until the next Set) and entry stamps.
  void Set(std::string_view master_record, const Stamp& master_updated,
           std::string_view system_record, const Stamp& system_updated);
  std::string Value(int screen, int field) const override;
  void AppendValue(int screen, int field, std::string& out) const override;

 private:
  struct Place {
    FieldDef def;
    size_t position = 0;
    size_t size = 0;
    bool in_system = false;
    bool known = false;       // a field of the record
    bool long_date = false;   // a Date or DateOrAge field: printed as a long date
    bool birth_date = false;  // a date of birth (its century)
    bool state = false;       // a state code printed as the state's name
    int birth_of_age = -1;    // an age: the place of its date of birth
  };
  const Place* PlaceOf(int screen, int field) const;
  // The stored value of a place as it is, into value (its room reused).
  void Decode(const Place& place, std::string& value) const;
  const std::string& Printed(int screen, int field) const;  // a record field
  const std::string& Printed(size_t index) const;
  const std::string& Ref(int screen, int field) const;
  void Zero(int field, std::string& value) const;
  void Joined(int screen, int a, int b, int c, char first_gap, char second_gap,
              std::string& value) const;
  void Telephone(int screen, int area, std::string& value) const;

  const ScreenTables& tables_;
  DateKeyRule rule_;
  int master_first_, master_last_, system_first_, system_last_;
  std::vector<Place> places_;  // (kMaxFields + 1) per screen
  std::string_view master_;
  std::string_view system_;
  Stamp master_updated_{};
  Stamp system_updated_{};
  mutable std::vector<std::string> cache_;
  mutable std::vector<uint32_t> cached_at_;
  mutable std::vector<std::string> zero_cache_;  // screen 0, by field
  mutable std::vector<uint32_t> zero_cached_at_;
  mutable std::string birth_;  // room for a date of birth behind an age
  uint32_t generation_ = 1;
};

void DeriveSystemPrintValues(ScreenTables& tables, int first_screen, int last_screen,
                             const Stamp& updated, const DateKeyRule& rule);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_PRINT_VALUES_H_

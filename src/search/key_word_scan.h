// The key word of a search looked for straight in stored records and notes
// lines, with the same result as looking for it, in capitals, in every
// unpacked field value: text fields are searched in their stored bytes,
// toggles by the options that hold the word, and numbers, dates and times
// are unpacked only when the word could occur in their text at all.
#ifndef CLIENTDB_SEARCH_KEY_WORD_SCAN_H_
#define CLIENTDB_SEARCH_KEY_WORD_SCAN_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/screen_tables.h"

namespace clientdb {

// A field of a stored record: its definition and where its bytes are.
struct StoredPlace {
  FieldDef def;
  int offset = 0;  // from the start of the record
  int size = 0;
};

// The places of fields 1 to fieldCount of every screen of searched, in a
// record of screens first_screen on.
std::vector<StoredPlace> RecordPlaces(const ScreenTables& tables, int first_screen,
                                      std::string_view searched);
// The place of one field in a record of screens first_screen on; size 0
// when the field has no stored bytes or the place is not valid.
StoredPlace FieldPlaceInRecord(const ScreenTables& tables, int first_screen, int screen, int field);

class KeyWordScan {
 public:
  KeyWordScan(std::string_view word, const ToggleListTable& toggle_lists);

  // The places of a record layout sorted for the scan: the text fields by
  // their offsets, and only those other fields whose text could hold the
  // word at all.
  struct Plan {
    std::vector<StoredPlace> texts;   // by offset
    std::vector<StoredPlace> others;  // toggles, numbers, dates, times that may hold it
    bool any_field = false;
  };
  Plan MakePlan(const std::vector<StoredPlace>& places) const;

  // The word occurs in the value of one of the places of record. The text
  // fields are scanned as one run of bytes; a hit counts when it lies in
  // one field's value (before the field's first NUL byte).
  bool InRecord(std::string_view record, const Plan& plan) const;
  // The word occurs in one of the lines (a final soft break 255 removed).
  bool InLines(const std::vector<std::string_view>& lines) const;
  // The word occurs in text, compared in capitals.
  bool InText(std::string_view text) const;

 private:
  bool InToggle(int list, int ordinal) const;
  bool InOther(std::string_view record, const StoredPlace& place) const;
  // Whether a hit of the word at offset lies in one text field's value.
  bool HitInValue(std::string_view record, const Plan& plan, size_t offset) const;

  std::string word_;  // in capitals
  std::array<unsigned char, 256> fold_{};
  bool may_be_number_ = false;
  bool may_be_date_ = false;
  bool may_be_time_ = false;
  const ToggleListTable& toggle_lists_;
  // Per toggle list, the ordinals whose option holds the word.
  std::array<std::vector<bool>, kMaxToggleLists + 1> toggle_hits_{};
};

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_KEY_WORD_SCAN_H_

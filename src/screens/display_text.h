// The text a field shows for its stored value on the record screens.
#ifndef CLIENTDB_SCREENS_DISPLAY_TEXT_H_
#define CLIENTDB_SCREENS_DISPLAY_TEXT_H_

#include <string>

#include "screens/field_def.h"
#include "screens/screen_tables.h"

namespace clientdb {

// Display text of value (an edit form) in a field of def:
// - Numeric and Percent: a value starting with a digit, "-" or "." gets
//   thousands separators, the field's decimals and, for Percent, "%"; any
//   other value shows as it is;
// - Concealed: one block (byte 254) per character;
// - DateOrAge: one or two digits show as an age, "07" as "(Age 7)"; six
//   digits MMDDYY as a long date, "030550" as "March 5, 1950";
// - Date: six digits as a long date.
// A DateOrAge field holds a date of birth: its long date takes the latest
// year not after current_year (dos/dates.h BirthYear), so 010130 reads as
// 1930 in 2026; a Date takes the century window (FullYear). A
// date or age that is not made of digits, or a month outside 1-12, shows
// as it is; so does every other type.
std::string DisplayText(const FieldDef& def, const std::string& value, const ScreenTables& tables,
                        int current_year);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_DISPLAY_TEXT_H_

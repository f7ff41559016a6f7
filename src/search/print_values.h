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
#ifndef CLIENTDB_SEARCH_PRINT_VALUES_H_
#define CLIENTDB_SEARCH_PRINT_VALUES_H_

#include <string>

#include "screens/screen_tables.h"
#include "search/sort_keys.h"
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
void DeriveSystemPrintValues(ScreenTables& tables, int first_screen, int last_screen,
                             const Stamp& updated, const DateKeyRule& rule);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_PRINT_VALUES_H_

// The lines of the ASCII transfer file ASCII.DB, which other programs read
// and write: one record a line, ended by CR LF.
//
//   PART       CONTENT
//   prefix     master record: nothing; screen-system record: "*" NAME "*"
//   values     every field of every screen of the record, screen by screen,
//              fields 1 to fieldCount, each its edit form in the field values
//   separator  one comma between two values, none after the last
//   quoting    Numeric, Percent and ZeroFilledNumber values bare, every other
//              value in double quotes; nothing inside a value is escaped
//
// Reading checks each value against its field definition (ParseTransferValue).
#ifndef CLIENTDB_BATCH_TRANSFER_LINE_H_
#define CLIENTDB_BATCH_TRANSFER_LINE_H_

#include <string>
#include <string_view>

#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/screen_tables.h"

namespace clientdb {

// True for the types written bare: Numeric, Percent, ZeroFilledNumber.
bool IsBareNumberType(int type);

// The transfer line of screens first to last (without CR LF).
std::string WriteTransferLine(std::string_view prefix, int first_screen, int last_screen,
                              const ScreenTables& tables);

// Checks one value (without its quotes) against a field definition and gives
// the value to store:
// - numbers: blanks removed; empty stays empty; else the number's text, cut
//   (not rounded) after `decimals` places, refused outside minimum..maximum,
//   a ZeroFilledNumber padded with zeros to `length` digits;
// - text and concealed: blanks removed at both ends, cut to `length`, and,
//   when proper_case_text, put through ProperCase;
// - toggles: one option of the list exactly, or after ProperCase;
// - dashed dates MM-DD-YY, times HH:MM (hours below 24, minutes below 60),
//   dates MMDDYY, date-or-age MMDDYY or two digits; a valid date has a month
//   1-12 and a day up to the month's length, February counting 29;
// - file names and short dates taken as they are.
// False for a value that does not pass.
bool ParseTransferValue(const FieldDef& def, const ToggleListTable& toggle_lists,
                        std::string_view text, bool proper_case_text, std::string& value);

// Reads a transfer line without its prefix into the field values of screens
// first to last. False (invalid) for too few or too many values, a text value
// that is not in double quotes, or a value that does not pass its checks; the
// values read before the fault stay in the tables. bad_value, when given,
// receives the number of the value at fault (from 1).
bool ParseTransferLine(std::string_view line, int first_screen, int last_screen,
                       ScreenTables& tables, int* bad_value = nullptr);

// The number (from 1) of the value of field on screen within a transfer
// line of screens first to last.
int TransferValueNumber(int first_screen, int screen, int field, const ScreenTables& tables);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_TRANSFER_LINE_H_

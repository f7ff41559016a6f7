// What a field lets the user type: the edit width of each type and the
// characters it accepts at the cursor.
#ifndef CLIENTDB_SCREENS_FIELD_INPUT_RULES_H_
#define CLIENTDB_SCREENS_FIELD_INPUT_RULES_H_

#include <string>
#include <string_view>

#include "screens/field_def.h"
#include "screens/record_layout.h"

namespace clientdb {

// Characters the field holds while it is edited: `length` for text and file
// names; integer digits + decimal point and places + sign place for numbers
// (no separators, no percent sign); the longest option of a toggle; 8 for
// MM-DD-YY, 5 for HH:MM, 6 for the MMDDYY types. 0 for an unknown type.
int EditWidth(const FieldDef& def, const ToggleListTable& toggle_lists);

// The value after ch is written at cursor p (1-based): appended when p is
// after the last character, else inserted before the character at p (insert)
// or replacing it (overwrite).
std::string WriteAt(std::string_view value, int p, bool insert, char ch);

// True when the field accepts ch at cursor p, width being the edit width:
// the character belongs to the type and the value it makes keeps the type's
// form (sign first, one point, digit counts; at most two "-" in a dashed
// date, one ":" in a time; a DOS name in a file name field of width 12).
// The place itself (end of the area, a full value in insert mode) is the
// caller's check.
bool AcceptsCharacter(const FieldDef& def, int width, std::string_view value, int p, bool insert,
                      char ch);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_FIELD_INPUT_RULES_H_

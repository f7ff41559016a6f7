// The checks a record passes before the record screen stores it, callable
// without the screen: each value as the field editor accepts it (the form of
// its type, the number range, the calendar, a toggle option, no control
// characters in a one-line field) and the leaving checks of each screen of
// the run (required fields, state abbreviations). Imports run them on every
// record they are about to store, so that nothing is stored that the record
// screen would refuse.
#ifndef CLIENTDB_SCREENS_STORED_RECORD_CHECKS_H_
#define CLIENTDB_SCREENS_STORED_RECORD_CHECKS_H_

#include <optional>
#include <string>
#include <string_view>

#include "screens/field_def.h"
#include "screens/record_layout.h"
#include "screens/record_screen_setup.h"
#include "screens/screen_tables.h"
#include "ui/message_file.h"

namespace clientdb {

// Why the record screen would not store value (code page 437, the field's
// edit form) in a field of def; nullopt when it would. Text longer than the
// field is refused ("at most 30 characters"); an empty value passes.
std::optional<std::string> StoredValueFault(const FieldDef& def,
                                            const ToggleListTable& toggle_lists,
                                            std::string_view value);

// The first fault of a record: the field and why.
struct RecordFault {
  int screen = 0;
  int field = 0;
  std::string reason;
};

// Checks the values of screens first to last of tables: every value
// (StoredValueFault), then the leaving checks of each screen in order, whose
// reason is the record screen's own message (from messages when it is open,
// else a plain text). nullopt when the record screen would store it.
// values_checked: every value already passed StoredValueFault; only the
// leaving checks are run.
std::optional<RecordFault> CheckRecordToStore(RecordLayout layout, int first_screen,
                                              int last_screen, const ScreenTables& tables,
                                              const MessageFile* messages,
                                              bool values_checked = false);

// What a field of the type needs, for a message ("a date MMDDYY is needed").
std::string FieldTypeHint(const FieldDef& def);

}  // namespace clientdb

#endif  // CLIENTDB_SCREENS_STORED_RECORD_CHECKS_H_

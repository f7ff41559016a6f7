// The SCREEN SYSTEM SELECTION of the current client and, for the system
// chosen, the list of the client's records in it ("POLICY FILE SELECTION"),
// where records are created, opened, marked and deleted.
#ifndef CLIENTDB_SHELL_SYSTEM_SELECTION_H_
#define CLIENTDB_SHELL_SYSTEM_SELECTION_H_

#include <string>

#include "shell/shell.h"
#include "store/key_file.h"
#include "ui/menu.h"

namespace clientdb {

// A client holds at most this many records in one system, and the list
// shows no more.
inline constexpr int kMaxClientRecords = 30;

// The record list's keys: [F2], [F3], [F9] and [Space].
inline constexpr int kRecordListOptions = MenuFunctionKeyOption(2) | MenuFunctionKeyOption(3) |
                                          MenuFunctionKeyOption(9) | kMenuSpaceOption;

// Lets the user choose one of the loaded CLIENT.SUB systems (with one
// system the choice is made at once) and works on the current client's
// records in it until [PgUp] on the system menu, [PgDn] on a record list,
// or, with one system, [PgUp] on the record list. options is the option
// mask of the list shown before; the system menu takes it over. Returns with
// the system's data file closed; the caller goes back to the client list.
void SelectScreenSystem(Shell& shell, int options);

// An item of the record list: the record's name (key bytes 3 to 26), ten
// blanks, and byte 17 in the last place when the entry is marked.
std::string RecordItemText(const KeyEntry& entry);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SYSTEM_SELECTION_H_

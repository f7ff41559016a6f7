// The CLIENT FILE SELECTION loop, the hub from which every function of the
// program is reached and to which each returns, and the program's exit path.
#ifndef CLIENTDB_SHELL_SELECTION_LOOP_H_
#define CLIENTDB_SHELL_SELECTION_LOOP_H_

#include <string>

#include "shell/shell.h"
#include "ui/menu.h"

namespace clientdb {

// The client list's keys: [F2] create, [F3] delete, [F4] batch, [F5] search,
// [F6] agenda, [F9] map, [Alt-F1] the screen systems on or off, and [Space]
// marking.
inline constexpr int kClientListOptions =
    MenuFunctionKeyOption(2) | MenuFunctionKeyOption(3) | MenuFunctionKeyOption(4) |
    MenuFunctionKeyOption(5) | MenuFunctionKeyOption(6) | MenuFunctionKeyOption(9) |
    MenuAltFunctionKeyOption(1) | kMenuSpaceOption;

// 80 columns: [F6]Agenda fills the room between [F5]Search and [F9]Map,
// where a companion's start shows [F8]Load instead.
inline constexpr char kClientListFooter[] =
    "[F1]Help [F2]Create [F3]Delete [F4]Batch [F5]Search[F6]Agenda[F9]Map [Space]Mark";

// Loads the program (the master system, the messages, MASTER, the CLIENT.SUB
// systems) and runs the loop until the exit path. When the master system
// cannot be loaded the error stays on the screen and nothing else happens.
void RunClientDatabase(Shell& shell);

// The loop over a loaded program: each pass draws the client list (or,
// without clients, offers to create the first one) and acts on its key.
// Ends through the exit path.
void RunSelectionLoop(Shell& shell);

// Closes every file of the program and clears the screen.
void ExitPath(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SELECTION_LOOP_H_

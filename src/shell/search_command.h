// [F5] on the client list: the search over the loaded program, and the data
// mode choice as the print run and the search ask it.
#ifndef CLIENTDB_SHELL_SEARCH_COMMAND_H_
#define CLIENTDB_SHELL_SEARCH_COMMAND_H_

#include "screens/data_mode.h"
#include "shell/shell.h"

namespace clientdb {

// The data mode choice's view of the loaded program: DbMode and the
// CLIENT.SUB systems with their screens.
DataModeContext MakeDataModeContext(Shell& shell);

// Runs the search command; the client list is drawn again afterwards.
void RunSearchCommand(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SEARCH_COMMAND_H_

// [F4] of the client file selection: the batch functions menu over the
// shell's files, with the hooks of the functions that live elsewhere.
#ifndef CLIENTDB_SHELL_BATCH_FUNCTIONS_H_
#define CLIENTDB_SHELL_BATCH_FUNCTIONS_H_

#include "batch/batch_menu.h"
#include "shell/shell.h"

namespace clientdb {

// The hooks of the batch menu as the shell fills them in.
BatchHooks ShellBatchHooks(Shell& shell);

// Runs the batch menu; afterwards the data files are opened again when the
// menu changed them. True when the proposal modules were asked to take
// over (the shell then takes its exit path).
bool RunBatchFunctions(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_BATCH_FUNCTIONS_H_

// The import and export of client files run from the shell: the transfer
// works on the shell's loaded screen systems, messages and MASTER.
#ifndef CLIENTDB_SHELL_TRANSFER_ACTIONS_H_
#define CLIENTDB_SHELL_TRANSFER_ACTIONS_H_

#include "batch/transfer_clients.h"
#include "shell/shell.h"

namespace clientdb {

// The transfer context of the shell: its storage drive, data file version,
// tables, messages, MASTER and the loaded CLIENT.SUB systems.
TransferContext ShellTransferContext(Shell& shell);

// Runs TransferClients for the shell; true when the user cancelled it.
bool RunTransfer(Shell& shell, TransferDirection direction);

// The import offered when the storage drive holds no client; true when the
// user left its questions (any other way that brings nothing, such as a
// drive without an import file, returns false).
bool RunFirstImport(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_TRANSFER_ACTIONS_H_

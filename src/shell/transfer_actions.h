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

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_TRANSFER_ACTIONS_H_

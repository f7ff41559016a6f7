#include "shell/transfer_actions.h"

namespace clientdb {

TransferContext ShellTransferContext(Shell& shell) {
  TransferContext context{shell.store_env,
                          shell.keys(),
                          shell.messages,
                          shell.tables,
                          shell.master,
                          shell.shared.storage_drive,
                          shell.shared.file_version,
                          {}};
  const ShellState& state = shell.state;
  for (int i = 0; i < state.sub_system_count && i < kMaxSubSystems; ++i) {
    context.systems.push_back(TransferSystem{state.sub_system_name[i],
                                             state.sub_system_first_screen[i],
                                             state.sub_system_last_screen[i]});
  }
  return context;
}

bool RunTransfer(Shell& shell, TransferDirection direction) {
  TransferContext context = ShellTransferContext(shell);
  bool cancelled = true;
  TransferClients(context, direction, cancelled);
  return cancelled;
}

}  // namespace clientdb

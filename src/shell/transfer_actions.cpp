/*
 * Gathers the shell's store, tables, messages and screen systems into a transfer context and runs
 * client transfers with it. Each run builds its own context, so it reflects the systems loaded at
 * that moment.
 */
#include "shell/transfer_actions.h"

#include "shell/damaged_store.h"
#include "store/start_files.h"

namespace clientdb {

TransferContext ShellTransferContext(Shell& shell) {
  TransferContext context{shell.store_env,
                          shell.keys(),
                          shell.messages,
                          shell.tables,
                          shell.master,
                          shell.shared.storage_drive,
                          shell.shared.file_version,
                          {},
                          {}};
  const ShellState& state = shell.state;
  for (int i = 0; i < state.sub_system_count && i < kMaxSubSystems; ++i) {
    context.systems.push_back(TransferSystem{state.sub_system_name[i],
                                             state.sub_system_first_screen[i],
                                             state.sub_system_last_screen[i]});
  }
  // With no system loaded, the names in the system list are still passed on, apart from the loaded
  // ones and without screen ranges.
  if (state.sub_system_count == 0) {
    for (const ListedSystem& listed : ReadSubSystemList(shell.dos)) {
      context.unloaded_systems.push_back(listed.name);
    }
  }
  return context;
}

// A refused import returns true, just like a cancelled one.
bool RunTransfer(Shell& shell, TransferDirection direction) {
  // A damaged store takes nothing in; exporting from it still rescues clients.
  if (direction == TransferDirection::kImport && RefuseChange(shell, shell.master)) return true;
  TransferContext context = ShellTransferContext(shell);
  bool cancelled = true;
  TransferClients(context, direction, cancelled);
  return cancelled;
}

bool RunFirstImport(Shell& shell) {
  // Here a refusal returns false, since the user never reached the questions.
  if (RefuseChange(shell, shell.master)) return false;
  TransferContext context = ShellTransferContext(shell);
  bool cancelled = true;
  bool left = false;
  TransferClients(context, TransferDirection::kImport, cancelled, &left);
  return left;
}

}  // namespace clientdb

/*
 * Connects the batch menu to the shell. RunBatchFunctions gathers the shell's files and settings
 * into a context, runs the menu with the hooks from ShellBatchHooks, and then brings the shell's
 * own state into line with what the menu did. The hooks capture the shell by reference and so must
 * not outlive it; they translate the result of each function into where the menu goes next.
 */
#include "shell/batch_functions.h"

#include "output/output_port.h"
#include "printing/print_run.h"
#include "screens/field_editor.h"
#include "shell/client_editing.h"
#include "shell/family.h"
#include "shell/location_map.h"
#include "shell/search_command.h"
#include "shell/transfer_actions.h"

namespace clientdb {

void RunPrintRun(Shell& shell, bool merge) {
  FieldEditContext edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year);
  // devices, modes and map are locals that serve the context, so they are declared before PrintRun
  // and live until it returns.
  const PrintDevices devices{shell.dos.drives(), ProcessEnvironment(), &shell.shared.printer_codes};
  const DataModeContext modes = MakeDataModeContext(shell);
  PrintRunContext context{edit,          shell.store_env, shell.messages,    devices,
                          shell.shared,  shell.master,    shell.tables,      shell.options.sort,
                          modes.db_mode, modes.systems,   modes.arrows_text, {}};
  const LocationMapSource map{shell.dos, shell.shared.client_summary};
  // Captures map by reference, so this hook may be called only while PrintRun below is running.
  context.show_map = [&shell, &map] {
    ShowLocationMap(shell.ui, shell.colors(), map, kPlaceSortPrioritySelection);
  };
  PrintRun(context, merge);
}

BatchHooks ShellBatchHooks(Shell& shell) {
  BatchHooks hooks;
  hooks.print_run = [&shell](bool merge) { RunPrintRun(shell, merge); };
  hooks.print_proposals = [&shell] {
    // True from PrintProposals means the hand-over, not a return to the menu.
    return PrintProposals(shell) ? BatchReturn::kHandOver : BatchReturn::kMenu;
  };
  hooks.import_files = [&shell] {
    // Here true stays in the menu and false goes back to the client list; the export hook follows
    // the same rule.
    return RunTransfer(shell, TransferDirection::kImport) ? BatchReturn::kMenu
                                                          : BatchReturn::kClientList;
  };
  hooks.export_files = [&shell] {
    return RunTransfer(shell, TransferDirection::kExport) ? BatchReturn::kMenu
                                                          : BatchReturn::kClientList;
  };
  hooks.show_map = [&shell] {
    // Built when the hook is called, not when the hooks are made, so it starts from the client
    // summary of that moment.
    const LocationMapSource map{shell.dos, shell.shared.client_summary};
    ShowLocationMap(shell.ui, shell.colors(), map, kPlaceBatchFunctionsMenu);
  };
  return hooks;
}

bool RunBatchFunctions(Shell& shell) {
  BatchMenuContext context{shell.ui,       shell.colors(),  shell.keys(),
                           shell.messages, shell.store_env, shell.master};
  context.storage_drive = shell.shared.storage_drive;
  context.file_version = shell.shared.file_version;
  context.entered_from_companion = shell.shared.entered_from_companion;
  context.arrows_text = shell.state.arrows_text;
  const BatchOutcome outcome = BatchMenu(context, ShellBatchHooks(shell));
  // Done before returning even when a hand-over is requested, so the caller gets reopened files
  // with their entry limits set again.
  if (outcome.files_changed) ReopenDataFiles(shell);
  // The position was recorded before the deletion and may belong to a client that is gone.
  if (outcome.clients_deleted) shell.client_list.position_text.clear();
  return outcome.hand_over_requested;
}

}  // namespace clientdb

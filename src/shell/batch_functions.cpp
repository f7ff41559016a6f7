#include "shell/batch_functions.h"

#include "shell/client_editing.h"
#include "shell/location_map.h"

namespace clientdb {

BatchHooks ShellBatchHooks(Shell& shell) {
  BatchHooks hooks;
  hooks.show_map = [&shell] {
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
  if (outcome.files_changed) ReopenDataFiles(shell);
  if (outcome.clients_deleted) shell.client_list.position_text.clear();
  return outcome.hand_over_requested;
}

}  // namespace clientdb

#include "shell/client_editing.h"

#include "screens/one_screen_copy.h"
#include "shell/damaged_store.h"
#include "shell/record_editing.h"
#include "shell/system_selection.h"
#include "store/client_save.h"

namespace clientdb {

RecordScreenOutcome ShellClientEditor::EditClient(LoadedClient& client) {
  const bool one_screen = shell_.state.db_mode == 1;
  if (one_screen) CopyToOneScreen(shell_.tables);
  RecordRun run;
  run.system = "MASTER";
  run.first_screen = shell_.state.client_screen_first;
  run.last_screen = shell_.state.client_screen_last;
  run.last_update_shown = client.last_update_shown;
  run.last_update_text = client.last_update_text;

  bool notes_changed = false;
  for (;;) {
    const ClientRecordResult result = RunRecordScreen(shell_, run, client.notes);
    notes_changed = notes_changed || result.notes_changed;
    if (result.cancelled) return {.cancelled = true, .load_requested = false};
    if (one_screen) CopyFromOneScreen(shell_.tables);
    if (RefuseChange(shell_, shell_.master)) return {.cancelled = true, .load_requested = false};
    SaveRequest request;
    if (notes_changed) request.notes = &client.notes;
    request.loaded_client = client.client_number;
    const SaveResult saved =
        SaveClient(shell_.store_env, shell_.master, shell_.tables, request, client.client_number);
    if (!SaveFailed(saved)) return {.cancelled = false, .load_requested = result.load_requested};
    // The disk-full box has been shown by the save itself.
    if (saved == SaveResult::kFailed) ShowWriteFailed(shell_);
  }
}

void ShellClientEditor::SelectScreenSystem() {
  clientdb::SelectScreenSystem(shell_, list_options_);
}

void ReopenDataFiles(Shell& shell) {
  if (shell.master.is_open()) {
    shell.master.Reopen();
    shell.master.LimitEntries(shell.master_health.entries_held);
  }
  if (shell.system_file.is_open()) {
    shell.system_file.Reopen();
    shell.system_file.LimitEntries(shell.system_health.entries_held);
  }
}

}  // namespace clientdb

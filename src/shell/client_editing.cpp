/*
 * Edits one client on the record screens and saves it, going round until the save succeeds or the
 * edit ends as cancelled. The field values live in the shell's tables and the notes in the
 * LoadedClient, so what was typed is still there when a save is refused and the screen comes back.
 * Conflicts with other agents are settled between the screen and the next save. ReopenDataFiles
 * serves callers whose work changed the data files underneath the shell.
 */
#include "shell/client_editing.h"

#include "screens/one_screen_copy.h"
#include "screens/record_layout.h"
#include "shell/damaged_store.h"
#include "shell/record_editing.h"
#include "shell/save_conflict.h"
#include "shell/system_selection.h"
#include "store/client_save.h"
#include "store/notes_file.h"
#include "ui/message_numbers.h"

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
  // One screen holds the whole record in DbMode 1.
  run.start_screen = one_screen ? 0 : start_screen_;
  // The requested start screen counts for one call; the next edit begins at screen 0 unless it is
  // set again.
  start_screen_ = 0;

  bool notes_changed = false;
  for (;;) {
    const ClientRecordResult result = RunRecordScreen(shell_, run, client.notes);
    // Gathered over all passes: notes changed in the first pass must still be saved when the
    // second pass, after a refused name, changes only the name.
    notes_changed = notes_changed || result.notes_changed;
    if (result.cancelled) return {.cancelled = true, .load_requested = false};
    run.changed_before = result.changed;
    // Comes before the name is read and the record saved, since both take the values from the
    // ordinary client screens in the tables.
    if (one_screen) CopyFromOneScreen(shell_.tables);
    if (RefuseChange(shell_, shell_.master)) return {.cancelled = true, .load_requested = false};
    const std::string typed_name =
        NameKeyText(shell_.tables.field_values[kClientFirstScreen][kClientNameField]);
    if (DeletedByAnotherAgent(shell_.master, client.client_number)) {
      // Stored as a new client, with the notes on screen, by the next save.
      ShowDeletedByAnotherAgent(shell_, typed_name, "client");
      client.client_number = 0;
      notes_changed = true;
      continue;
    }
    SaveRequest request;
    if (notes_changed) request.notes = &client.notes;
    request.loaded_client = client.client_number;
    // SaveClient works on this copy. The client keeps its old number until the save has succeeded,
    // so a new client stays at 0 through failed attempts.
    int client_number = client.client_number;
    Status failure;
    SaveResult saved = SaveClient(shell_.store_env, shell_.master, shell_.tables, request,
                                  client_number, &failure);
    if (saved == SaveResult::kNameTaken) {
      const std::string key_text =
          ClientKeyText(shell_.tables.field_values[kClientFirstScreen][kClientNameField]);
      if (!ConfirmNameHolderReplaced(shell_, shell_.master, key_text, request.loaded_client != 0,
                                     kMsgReplaceClient, kMsgClientNameTaken)) {
        continue;  // back on the name field with everything typed
      }
      // Holds for this request only. The next pass builds a new one, so consent to replace one
      // name holder never carries over to another name.
      request.replace_existing = true;
      saved = SaveClient(shell_.store_env, shell_.master, shell_.tables, request, client_number,
                         &failure);
    }
    bool back_to_record = false;
    // A loop, because the record can be changed yet again between the answer and the repeated
    // save; the agent is then asked once more.
    while (saved == SaveResult::kFailed && ChangedByAnotherAgent(failure)) {
      std::string theirs;
      const ConflictAnswer answer =
          AnswerSaveConflict(shell_, shell_.master, client_number, typed_name, "client", theirs);
      if (answer == ConflictAnswer::kStoreMine) {
        // Theirs is replaced whole: this agent's record and notes.
        request.notes = &client.notes;
        saved = SaveClient(shell_.store_env, shell_.master, shell_.tables, request, client_number,
                           &failure);
        continue;
      }
      if (answer == ConflictAnswer::kShowTheirs) {
        ShowTheirs(client_number, theirs, client);
        // The screen now shows the stored record and notes, so nothing on it counts as this
        // agent's change.
        notes_changed = false;
        run.changed_before = false;
        run.last_update_shown = client.last_update_shown;
        run.last_update_text = client.last_update_text;
      } else {
        // The remaining answer keeps what was typed: with number 0 and the notes marked as
        // changed, the next save stores it all as a new client.
        client.client_number = 0;
        notes_changed = true;
      }
      if (one_screen) CopyToOneScreen(shell_.tables);
      // A continue here would only repeat the inner loop, so the flag carries the decision out to
      // the outer one.
      back_to_record = true;
      break;
    }
    if (back_to_record) continue;
    // kNameTaken is tested as well because a repeated save can return it again, and it must not
    // pass for success.
    if (!SaveFailed(saved) && saved != SaveResult::kNameTaken) {
      client.client_number = client_number;
      return {.cancelled = false, .load_requested = result.load_requested};
    }
    ShowSaveFailure(shell_, saved, shell_.master, failure);
  }
}

void ShellClientEditor::ShowTheirs(int client_number, const std::string& record,
                                   LoadedClient& client) {
  SplitRecord(kClientFirstScreen, kClientLastScreen, record, shell_.tables);
  client.client_number = client_number;
  // Cleared first, so that a record with link 0, which has no notes, does not keep those of the
  // version it replaces.
  client.notes.clear();
  client.notes_fault.clear();
  if (const int link = GetNotesLink(record); link != 0) {
    ReadNotes(shell_.dos, shell_.master.location(), link, kMaxNoteLines, client.notes,
              &client.notes_fault);
  }
  KeyEntry entry;
  // When the entry cannot be read, the update date shown before stays.
  if (shell_.master.ReadEntry(shell_.master.FindRecordEntry(client_number), entry)) {
    client.last_update_shown = true;
    client.last_update_text = UpdateDateText(entry.updated);
  }
}

void ShellClientEditor::SelectScreenSystem() {
  // The qualifier is needed: inside the class the plain name finds this method and hides the free
  // function.
  clientdb::SelectScreenSystem(shell_, list_options_);
}

void ReopenDataFiles(Shell& shell) {
  if (shell.master.is_open()) {
    shell.master.Reopen();
    // The limit is applied again after each reopening, from the count already held in the health
    // record; the file is not examined anew here.
    shell.master.LimitEntries(shell.master_health.entries_held);
  }
  if (shell.system_file.is_open()) {
    shell.system_file.Reopen();
    shell.system_file.LimitEntries(shell.system_health.entries_held);
  }
}

}  // namespace clientdb

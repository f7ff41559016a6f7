/*
 * Sets up and runs the record screen, and shows the boxes for saves that do not go through. A run
 * builds the field editing context first, then the defaults, actions and services on top of it,
 * and copies the shell's and the run's settings into one structure for the editor. The save boxes
 * are chosen from the save result and the status behind it, while a name held by another entry
 * becomes either a question or a plain refusal.
 */
#include "shell/record_editing.h"

#include <cstdio>

#include "platform/keys.h"
#include "screens/defaults_list.h"
#include "screens/record_screen_context.h"
#include "shell/record_actions.h"
#include "store/store_messages.h"
#include "ui/message_box.h"
#include "ui/message_numbers.h"

namespace clientdb {

ClientRecordResult RunRecordScreen(Shell& shell, const RecordRun& run,
                                   std::vector<std::string>& notes) {
  // Declared before the defaults, actions and services that use it, so it is destroyed after them.
  // All of them work on this one context during the run.
  FieldEditContext edit(shell.ui, shell.keys(), shell.colors(), shell.dos.clock().Now().year);
  edit.help = &shell.help;
  const DefaultsContext defaults{edit, shell.dos, shell.dos.clock(), shell.tables,
                                 shell.options.defaults.entries};
  ShellRecordActions actions(shell, edit);
  RecordScreenServices services(edit, shell.tables, defaults, shell.messages, actions,
                                shell.shared.auto_help, shell.dialer_state);

  RecordScreenSettings settings;
  settings.current_system = run.system;
  settings.db_mode = shell.state.db_mode;
  settings.first_screen = run.first_screen;
  settings.last_screen = run.last_screen;
  settings.start_screen = run.start_screen;
  // The shell keeps these switches as numbers; any value other than 0 turns one on.
  settings.entered_from_companion = shell.shared.entered_from_companion != 0;
  settings.upper_case_entry = shell.shared.upper_case_entry != 0;
  settings.age_nearest = shell.shared.age_nearest;
  settings.show_insurer_name = shell.shared.show_insurer_name != 0;
  settings.last_update_shown = run.last_update_shown;
  settings.last_update_text = run.last_update_text;
  settings.today_text = shell.shared.today_text;
  settings.changed_before = run.changed_before;
  return EditClientRecord(services, settings, notes);
}

std::string UpdateDateText(const Stamp& stamp) {
  char text[16];
  // The remainders keep each part to two digits, so the text fits the buffer: month 3, day 7, year
  // 2024 gives "03-07-24".
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", stamp.month % 100, stamp.day % 100,
                stamp.year % 100);
  return text;
}

std::vector<std::string> WriteFailedLines() {
  return {"The record could not be written to the Client Storage drive.",
          "Check the drive, then store the record again.", "",
          "Press the [Enter] key to continue."};
}

void ShowWriteFailed(Shell& shell) {
  int column = 0;
  int row = 0;
  MessageBox(shell.ui, column, row, WriteFailedLines(), shell.colors());
}

// Results other than a full file or a failed write show nothing, so this can be called without
// sorting them out first.
void ShowSaveFailure(Shell& shell, SaveResult result, const DataFile& file, const Status& cause) {
  int column = 0;
  int row = 0;
  int key = 0;
  if (result == SaveResult::kFileFull) {
    shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgDataFileFull, kMsgTypeBox,
                               file.base_name(), column, row, key);
  } else if (result == SaveResult::kFailed) {
    // The cause's own message appears only for a file with database storage, and only when space
    // and write protection are not the reason. A lack of space gets the disk-full box on either
    // kind of drive; a read-only cause falls through to the general box.
    if (file.storage() != nullptr && !cause.IsNoSpace() && !cause.IsReadOnly()) {
      // A drive in a database: the server is named by its own message (the
      // password, if any, is never part of it).
      shell.messages.ShowMessage(shell.ui, shell.colors(), kMsgDatabaseSaveFailed, kMsgTypeBox,
                                 {shell.shared.storage_drive, cause.message()}, column, row, key);
    } else if (cause.IsNoSpace()) {
      ShowDiskFull(shell.ui, shell.colors());
    } else {
      ShowWriteFailed(shell);
    }
  }
}

bool ConfirmNameHolderReplaced(Shell& shell, const DataFile& file, std::string_view key_text,
                               bool loaded, int question, int refusal) {
  KeyEntry holder;
  // When no other entry is found, the key text asked about stands in for it, so the message still
  // has a name to show.
  if (!FindOtherEntry(file, key_text, 0, holder)) holder.key_text = key_text;
  const std::string name = EntryName(holder, file.key_order());
  int column = 0;
  int row = 0;
  int key = 0;
  shell.messages.ShowMessage(shell.ui, shell.colors(), loaded ? refusal : question,
                             loaded ? kMsgTypeBox : kMsgTypeQuestion, name, column, row, key);
  // For a loaded record the key only closes the box, and the answer is false even after [Enter].
  // Otherwise just [Enter] agrees.
  return !loaded && key == keys::kEnter;
}

}  // namespace clientdb

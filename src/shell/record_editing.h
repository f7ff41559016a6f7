// One run of the record screen over screens of the loaded systems, with the
// shell's services: the field editor's context, the saved defaults, the
// messages and the actions of the function keys.
#ifndef CLIENTDB_SHELL_RECORD_EDITING_H_
#define CLIENTDB_SHELL_RECORD_EDITING_H_

#include <string>
#include <vector>

#include "screens/client_record_screen.h"
#include "shell/shell.h"
#include "store/client_save.h"

namespace clientdb {

struct RecordRun {
  std::string system = "MASTER";  // "MASTER", a CLIENT.SUB system's name, "AGENT"
  int first_screen = 4;
  int last_screen = 5;
  int start_screen = 0;  // the screen the run opens on (0: the first)
  bool last_update_shown = false;
  std::string last_update_text;  // "MM-DD-YY"
  bool changed_before = false;   // run again after a save that did not go through
};

// Edits the values of the run's screens in shell.tables; notes is the
// client's notes table (changed in place by the notes editor). The caller
// stores the values unless the result says cancelled.
ClientRecordResult RunRecordScreen(Shell& shell, const RecordRun& run,
                                   std::vector<std::string>& notes);

// The update date of a key entry as the record screen shows it, "MM-DD-YY".
std::string UpdateDateText(const Stamp& stamp);

// Shown when a save or a deletion could not be written to the storage drive
// (a full disk has its own box). After a failed save the record screen
// stays with the values.
std::vector<std::string> WriteFailedLines();
void ShowWriteFailed(Shell& shell);
// The box for a save of file that did not go through: a write that failed,
// or a file at its 32,767 entries (the disk-full box is the save's own).
void ShowSaveFailure(Shell& shell, SaveResult result, const DataFile& file, const Status& cause);

// A save under key_text refused because another entry of file holds it:
// for a new client, record or agent (loaded false) asks the question of
// message question, naming that entry, and returns the answer; for a loaded
// one shows the box of message refusal and returns false. Either way the
// user goes back to the name when false.
bool ConfirmNameHolderReplaced(Shell& shell, const DataFile& file, std::string_view key_text,
                               bool loaded, int question, int refusal);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_RECORD_EDITING_H_

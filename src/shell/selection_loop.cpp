#include "shell/selection_loop.h"

#include "platform/keys.h"
#include "screens/current_age.h"
#include "screens/record_screen_setup.h"
#include "shell/agenda_screen.h"
#include "shell/batch_functions.h"
#include "shell/client_editing.h"
#include "shell/damaged_store.h"
#include "shell/family.h"
#include "shell/loading.h"
#include "shell/location_map.h"
#include "shell/record_editing.h"
#include "shell/search_command.h"
#include "shell/system_selection.h"
#include "shell/transfer_actions.h"
#include "store/client_delete.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/key_list.h"
#include "store/start_files.h"
#include "store/store_messages.h"
#include "ui/message_numbers.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// Where the loop goes after acting on a key.
enum class Next {
  kTop,   // a new pass: the list is drawn again
  kList,  // the list on the screen takes keys again
  kExit,  // the exit path
};

// The highlighted client's record and notes in the tables, its ages those
// of today; false when they cannot be read.
bool LoadListedClient(Shell& shell) {
  if (!LoadClient(shell.dos, shell.master, shell.client_list, shell.tables, shell.client)) {
    return false;
  }
  RefreshMasterAges(shell.tables, AgeRule{shell.dos.clock().Now(), shell.shared.age_nearest != 0});
  return true;
}

// Returns the key that ended the message, which callers compare with [Enter] when the message is a
// question.
int ShowNumbered(Shell& shell, int number, int type) {
  int column = 0;
  int row = 0;
  int key = 0;
  shell.messages.ShowMessage(shell.ui, shell.colors(), number, type, column, row, key);
  return key;
}

// Step A: the master system's client screens and help file.
void SelectMasterSystem(Shell& shell) {
  ShellState& state = shell.state;
  // The screens and help file are set up only when another system was current. Code that changes
  // db_mode must therefore clear current_system, or the old screen range would stay.
  if (state.current_system != "MASTER") {
    state.current_system = "MASTER";
    // In mode 0 the client covers a range of screens; otherwise first and last are the same single
    // screen.
    state.client_screen_first = state.db_mode == 0 ? kClientFirstScreen : kOneScreenClient;
    state.client_screen_last = state.db_mode == 0 ? kClientLastScreen : kOneScreenClient;
    OpenHelpFile(shell.dos, kMasterSystemName, shell.help);
  }
  // Counted on every pass, since creating, deleting or importing clients may have changed it.
  state.client_count = shell.master.entry_count();
}

void DrawClientScreen(Shell& shell) {
  ClearScreen(shell.ui, shell.colors());
  DrawTitles(shell.ui, "Client Database", "CLIENT FILE SELECTION", shell.colors());
  DrawFooter(shell.ui, ClientListFooterFor(shell), shell.colors());
}

// A request to load ends the program even when the client was created; created tells the caller
// separately whether a client was stored.
Next CreateNewClient(Shell& shell, ClientEditor& editor, bool& created) {
  created = false;
  if (RefuseChange(shell, shell.master)) return Next::kTop;
  bool load_requested = false;
  const CreateResult result =
      CreateClient(shell.store_env, shell.master, shell.tables, shell.shared.client_summary,
                   shell.client, editor, shell.sub_systems_loaded(), load_requested);
  created = result == CreateResult::kCreated;
  // The list opens again on the new client.
  if (created) {
    KeyEntry entry;
    entry.key_text = ClientKeyText(shell.tables.field_values[kClientFirstScreen][kClientNameField]);
    // The position text is built from the new key in the form of a list row, because that is how
    // the list finds its place.
    shell.client_list.position_text = PositionText(KeyListRowText(entry, false));
  }
  return load_requested ? Next::kExit : Next::kTop;
}

// Step B: no client yet. [Enter] on the question imports client files from
// another drive: leaving its questions ends the program, an import that
// brought clients shows them; otherwise (an import that brought nothing, for
// whatever reason, and [Esc]) the first client is created.
Next NoClients(Shell& shell, ClientEditor& editor) {
  ClearScreen(shell.ui, shell.colors());
  if (ShowNumbered(shell, kMsgNoClients, kMsgTypeQuestion) == keys::kEnter) {
    if (RunFirstImport(shell)) return Next::kExit;
    if (shell.master.entry_count() > 0) return Next::kTop;
  }
  bool created = false;
  const Next next = CreateNewClient(shell, editor, created);
  return created ? next : Next::kExit;
}

// Loads the highlighted client; false, with the damage reported, when its
// entry or its record cannot be used.
bool LoadHighlightedClient(Shell& shell) {
  if (!EntryUsable(shell, shell.master, shell.master_health, shell.client_list.current)) {
    return false;
  }
  if (LoadListedClient(shell)) return true;
  ReportDamage(
      shell, shell.master, shell.master_health,
      "MASTER.DTA: the record of \"" + shell.client_list.position_text + "\" cannot be read");
  return false;
}

// [Enter], and [PgDn] (with_record_screen false when CLIENT.SUB systems are
// loaded): the highlighted client loaded, edited and saved, made current,
// then its screen systems.
Next OpenClient(Shell& shell, ClientEditor& editor, bool with_record_screen) {
  if (!LoadHighlightedClient(shell)) return Next::kTop;
  if (!shell.client.notes_fault.empty()) {
    ReportDamage(shell, shell.master, shell.master_health, shell.client.notes_fault);
  }
  bool load_requested = false;
  if (with_record_screen) {
    const RecordScreenOutcome outcome = editor.EditClient(shell.client);
    if (outcome.cancelled) return Next::kTop;
    load_requested = outcome.load_requested;
  }
  SetCurrentClient(shell.dos, shell.master, shell.tables, shell.client.client_number,
                   shell.shared.client_summary);
  ReopenDataFiles(shell);
  if (load_requested) return Next::kExit;
  if (shell.sub_systems_loaded()) SelectScreenSystem(shell, kClientListOptions);
  return Next::kTop;
}

// [F8] (entered from a companion): the highlighted client loaded and made
// current, for the companion to take over.
Next LoadForCompanion(Shell& shell) {
  if (!LoadHighlightedClient(shell)) return Next::kTop;
  SetCurrentClient(shell.dos, shell.master, shell.tables, shell.client.client_number,
                   shell.shared.client_summary);
  return Next::kExit;
}

Next DeleteChosenClient(Shell& shell) {
  if (RefuseChange(shell, shell.master)) return Next::kList;
  if (!ConfirmDelete(shell.ui, shell.colors())) return Next::kList;
  if (Status deleted = DeleteClient(shell.store_env, shell.master, shell.client_list.current,
                                    shell.shared.file_version);
      !deleted.ok()) {
    ShowChangeNotWritten(shell.ui, shell.colors(), deleted);
  }
  ReopenDataFiles(shell);
  shell.client_list.position_text.clear();
  return Next::kTop;
}

// [Alt-F1]: the CLIENT.SUB systems switched off or on, CLIENT.DB written.
Next SwitchSubSystems(Shell& shell) {
  ShellState& state = shell.state;
  const int question = state.db_mode == 0 ? kMsgSubSystemsOff : kMsgSubSystemsOn;
  if (ShowNumbered(shell, question, kMsgTypeQuestion) != keys::kEnter) return Next::kList;
  const int mode = state.db_mode == 0 ? 1 : 0;
  // The file is written before the state changes: if the write fails, the program carries on in
  // its old mode with the systems as they were.
  if (!WriteDbMode(shell.dos, mode)) {
    ShowNumbered(shell, kMsgClientDbNotWritten, kMsgTypeBox);
    return Next::kList;
  }
  state.db_mode = mode;
  // An empty name makes the next pass run SelectMasterSystem's set-up again. Going from mode 0 to
  // 1, for example, the client's range of screens shrinks to the single one.
  state.current_system.clear();
  if (state.db_mode == 0) {
    // Systems that fail to load end the program rather than leaving mode 0 without them.
    if (!LoadSubSystems(shell)) return Next::kExit;
  } else {
    UnloadSubSystems(shell.tables, shell.options, state);
  }
  return Next::kTop;
}

Next Act(Shell& shell, ShellClientEditor& editor, int result) {
  switch (result) {
    case 0:
      return OpenClient(shell, editor, true);
    case 2:
      return OpenClient(shell, editor, !shell.sub_systems_loaded());
    case 1:
      if (shell.shared.entered_from_companion != 0) return Next::kExit;
      return ShowNumbered(shell, kMsgLeaveProgram, kMsgTypeQuestion) == keys::kEnter ? Next::kExit
                                                                                     : Next::kList;
    case 30:
      ShowNumbered(shell, kMsgHelpClientSelection, kMsgTypeHelp);
      return Next::kList;
    case kKeyListMarkRefused:
      RefuseChange(shell, shell.master);
      return Next::kList;
    case 102: {
      bool created = false;
      return CreateNewClient(shell, editor, created);
    }
    case 103:
      return DeleteChosenClient(shell);
    case 104:
      return RunBatchFunctions(shell) ? Next::kExit : Next::kTop;
    case 108:
      return LoadForCompanion(shell);
    case 105:  // the list is drawn again with the new marks
      if (RefuseChange(shell, shell.master)) return Next::kList;
      RunSearchCommand(shell);
      return Next::kTop;
    case 106:  // the list is drawn again with the marks and records changed there
      RunAgenda(shell, editor);
      return Next::kTop;
    case 109: {
      const LocationMapSource map{shell.dos, shell.shared.client_summary};
      ShowLocationMap(shell.ui, shell.colors(), map, kPlaceClientFileSelection);
      return Next::kList;
    }
    case 111:
      return SwitchSubSystems(shell);
    case kKeyListEmpty:
      return Next::kTop;
    default:
      return Next::kList;
  }
}

}  // namespace

void RunClientDatabase(Shell& shell) {
  switch (LoadProgram(shell)) {
    case LoadingOutcome::kAborted:
      // Returns without ExitPath, which would clear the error from the screen.
      return;
    case LoadingOutcome::kExit:
      ExitPath(shell);
      return;
    case LoadingOutcome::kReady:
      RunSelectionLoop(shell);
      return;
  }
}

void RunSelectionLoop(Shell& shell) {
  const int options = ClientListOptionsFor(shell);
  ShellClientEditor editor(shell, options);
  // The first pass must be kTop, so that the list is drawn before it is asked merely to take keys.
  Next next = Next::kTop;
  while (next != Next::kExit) {
    int mode = kKeyListTakeKeys;
    if (next == Next::kTop) {
      SelectMasterSystem(shell);
      if (shell.master.entry_count() == 0) {
        next = NoClients(shell, editor);
        // Skips the list, which has nothing to show yet. If a client was created or imported, the
        // new pass counts again and draws it.
        continue;
      }
      DrawClientScreen(shell);
      mode = kKeyListDrawAndTake;
    }
    int result = 0;
    KeyList(shell.ui, shell.master, "Clients Available:", shell.keys(), shell.colors(), options,
            mode, result, shell.client_list);
    next = Act(shell, editor, result);
  }
  ExitPath(shell);
}

// The files are closed and the storage lock released before HandBackToCompanion, so this program
// holds none of them by then. The screen is cleared last.
void ExitPath(Shell& shell) {
  shell.system_file.Close();
  shell.master.Close();
  shell.messages.Close();
  shell.help.Close();
  shell.storage_lock.Release();
  HandBackToCompanion(shell);
  ClearScreen(shell.ui, shell.colors());
}

}  // namespace clientdb

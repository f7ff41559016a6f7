// The operations on the client chosen in the client list: loading it for the
// client record screen, creating a new one, making it the current client
// (which rebuilds the client summary), and reopening MASTER.
#ifndef CLIENTDB_STORE_CLIENT_LOADING_H_
#define CLIENTDB_STORE_CLIENT_LOADING_H_

#include <string>
#include <vector>

#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "store/store_env.h"
#include "ui/shared_state.h"

namespace clientdb {

// The client whose values are in screens 4 and 5, as the record screen
// needs it besides the field values.
struct LoadedClient {
  int client_number = 0;  // record number in MASTER; 0 until a new client is saved
  bool last_update_shown = false;
  std::string last_update_text;    // the entry's update date, "MM-DD-YY"
  std::vector<std::string> notes;  // at most 30 lines
  // What ended the notes chain early (a loop, a link past the end); empty
  // when the notes were read whole.
  std::string notes_fault;
};

// Reads the highlighted client of the list (list.current, its record in the
// window row) into screens 4 and 5 and its notes. False, with nothing
// loaded, when the entry or the record cannot be read.
bool LoadClient(Dos& dos, const DataFile& master, const KeyListState& list, ScreenTables& tables,
                LoadedClient& client);

// What the client record screen reports.
struct RecordScreenOutcome {
  bool cancelled = false;       // left backwards: nothing was stored
  bool load_requested = false;  // ended with [F8] Load
};

// The client record screen and the steps that follow it, which live above
// the client file store; the shell implements them.
class ClientEditor {
 public:
  virtual ~ClientEditor() = default;
  // Shows the client record screen for the values of screens 4 and 5 and,
  // unless the user cancels, saves the client (SaveClient), setting
  // client.client_number.
  virtual RecordScreenOutcome EditClient(LoadedClient& client) = 0;
  // The screen-system selection for the current client.
  virtual void SelectScreenSystem() = 0;
};

enum class CreateResult { kCreated, kCancelled, kFailed };

// Creates a new client through the record screen. A full storage drive
// without a freed MASTER record stops it with the disk-full box (kFailed).
// After the save the client is made current; then, unless the record screen
// ended with [F8] (load_requested), MASTER is reopened and, when
// sub_systems_loaded, the screen-system selection runs.
CreateResult CreateClient(StoreEnv& env, DataFile& master, ScreenTables& tables,
                          ClientSummary& summary, LoadedClient& client, ClientEditor& editor,
                          bool sub_systems_loaded, bool& load_requested);

// Empties the fields of screens 4 and 5 for a new client: toggles take the
// first option of their list, the spouse's sex is "Female" and the weekdays
// of the two follow-ups are empty.
void ClearClientFields(ScreenTables& tables);

// Makes the client of screens 4 and 5 the current client: its number into
// the summary and into MASTER's header, the proposal modules' work files
// removed when another client than the last one becomes current, and the
// summary rebuilt (with the agent lines from AGENT on the same storage place).
void SetCurrentClient(Dos& dos, DataFile& master, ScreenTables& tables, int client_number,
                      ClientSummary& summary);

// Closes and opens MASTER's two files again. False when they cannot be
// opened (the file is then closed).
bool ReopenMaster(DataFile& master);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CLIENT_LOADING_H_

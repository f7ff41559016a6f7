// The search command ([F5] on the client list): the data mode, the search
// conditions and the qualify mode are asked, then every client of MASTER
// is read in key order, matched, and marked for the batch functions when it
// qualifies. A search only sets marks; it never clears one.
#ifndef CLIENTDB_SEARCH_SEARCH_RUN_H_
#define CLIENTDB_SEARCH_SEARCH_RUN_H_

#include <string>

#include "platform/clock.h"
#include "screens/current_age.h"
#include "screens/data_mode.h"
#include "screens/screen_tables.h"
#include "search/conditions.h"
#include "search/matching.h"
#include "search/search_dialogs.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/message_file.h"

namespace clientdb {

// How often, at most, the progress window is sent to the terminal and a
// key is looked for while the clients are read.
inline constexpr int kSearchRefreshMs = 50;

// One pass over the clients with given conditions.
struct SearchPass {
  Ui& ui;
  const ColorTable& colors;
  const MessageFile& messages;  // message 31, the progress window
  Dos& dos;                     // NOTES.DTA, and the clock of the refreshes
  ScreenTables& tables;
  DataFile& master;
  DataFile* system = nullptr;  // the chosen screen system's data file in data mode n
  const ScreenSets& sets;
  int db_mode = 0;
  const ConditionList& list;
  int qualify_mode = kQualifyEvery;
  const DateWindow& window;
  int refresh_ms = kSearchRefreshMs;
  // The day and rule the ages of the master record are computed on; every
  // caller gives it, since a default day would make every age wrong.
  AgeRule ages;
};

struct SearchCount {
  int read = 0;               // clients read
  int matched = 0;            // clients that qualified (and are marked)
  bool stopped = false;       // [Esc]
  bool write_failed = false;  // a mark could not be written; the pass stopped there
};

// Steps of the pass: the progress window (message 31) with both counters,
// the field values reset, every client read and matched, marks written;
// [Esc] stops it. The files stay open.
SearchCount SearchClients(const SearchPass& pass);

// Everything the command needs from the program.
struct SearchCommand {
  const SearchDialogContext& dialogs;
  const DataModeContext& modes;
  StoreEnv& store_env;  // opening the screen system's data file
  ScreenTables& tables;
  DataFile& master;
  std::string storage_drive;  // "B:", empty = the current drive
  double file_version = 0;
  int refresh_ms = kSearchRefreshMs;
  bool age_nearest = false;  // CONTROL.FIL's age rule
};

// The whole command. Returns the clients marked, or -1 when it ended
// before the clients were read (cancelled, or no search option).
int RunSearch(const SearchCommand& command);

// "Matching client files: 5 out of 12."
std::string MatchingLine(int matched, int clients);

}  // namespace clientdb

#endif  // CLIENTDB_SEARCH_SEARCH_RUN_H_

// The BATCH FUNCTIONS MENU ([F4] of the client file selection): functions
// over all marked clients at once. Clearing and inverting the marks and
// deleting the marked clients are carried out here; printing, the proposal
// modules, import and export are hooks that their own modules fill in.
#ifndef CLIENTDB_BATCH_BATCH_MENU_H_
#define CLIENTDB_BATCH_BATCH_MENU_H_

#include <functional>
#include <string>
#include <vector>

#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/message_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// The menu entries, 1-based as the menu counts them.
enum BatchEntry : int {
  kBatchClearFlags = 1,
  kBatchInvertFlags = 2,
  kBatchProposals = 4,
  kBatchMergePrint = 6,
  kBatchListPrint = 7,
  kBatchDelete = 8,
  kBatchImport = 9,
  kBatchExport = 10,
};

// The ten menu texts; entries 3 and 5 are line headings (byte 0, then 34
// lines of character 196) that cannot be chosen.
std::vector<std::string> BatchMenuItems();
// Entries that need at least one marked client.
bool BatchEntryNeedsMarks(int entry);

// Where a function ends.
enum class BatchReturn {
  kMenu,        // the batch menu comes back
  kClientList,  // back to the client file selection
  kHandOver,    // the proposal modules take over: the shell's exit path
};

// The functions that other modules carry out. An empty hook is a function
// not in the program yet: its entry brings the menu back.
struct BatchHooks {
  // Entry 4 when the program was started by the companion program: the
  // MODULE SELECTION MENU. (Without the companion message 24 is shown.)
  std::function<BatchReturn()> print_proposals;
  // Entries 6 (merge true) and 7: the print run; the menu comes back.
  std::function<void(bool merge)> print_run;
  // Entries 9 and 10.
  std::function<BatchReturn()> import_files;
  std::function<BatchReturn()> export_files;
  // [F9]: the location map at the batch menu's place.
  std::function<void()> show_map;
};

struct BatchMenuContext {
  Ui& ui;
  const ColorTable& colors;
  const KeyTable& keys;
  const MessageFile& messages;
  StoreEnv& env;
  DataFile& master;             // open; read-only when damaged: nothing is changed then
  std::string storage_drive{};  // for the read-only box, "B:"
  double file_version = 3.4;
  int entered_from_companion = 0;
  std::string arrows_text = "\x18\x19";
};

struct BatchOutcome {
  bool hand_over_requested = false;  // HandOverRequested
  bool files_changed = false;        // marks changed, clients deleted or imported
  bool clients_deleted = false;
};

// Runs the menu until a function returns to the client file selection or
// [PgUp] is pressed.
BatchOutcome BatchMenu(BatchMenuContext& context, const BatchHooks& hooks);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_BATCH_MENU_H_

// The print run of the batch functions: the marked clients (with a screen
// system, their marked records) printed in the order of the sort
// priorities, one merge letter each or one list, through the merge engine
// to the chosen output port.
#ifndef CLIENTDB_PRINTING_PRINT_RUN_H_
#define CLIENTDB_PRINTING_PRINT_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "output/output_port.h"
#include "screens/data_mode.h"
#include "screens/field_editor.h"
#include "screens/option_files.h"
#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/message_file.h"
#include "ui/shared_state.h"

namespace clientdb {

struct PrintRunContext {
  FieldEditContext& edit;  // ui, keys, colours, the page-length field
  StoreEnv& env;           // the DOS services and the store's messages
  const MessageFile& messages;
  const PrintDevices& devices;
  const SharedState& shared;  // ports, printer codes, storage drive, file version, today
  DataFile& master;           // open
  ScreenTables& tables;
  const OptionTable& sort_options;
  int db_mode = 0;
  std::vector<DataModeSystem> systems{};  // CLIENT.SUB in order
  std::string arrows_text = "\x18\x19";
  // [F9] in the sort priorities: the location map at that place.
  std::function<void()> show_map{};
  // Threads beside the run's own for the sort build and a merge print's
  // letters (-1: as many as the processors allow; 0: none), and the letters
  // of a chunk (a run of fewer than two chunks is merged here).
  int spare_threads = -1;
  int chunk_letters = 256;
};

// What a run did, for the caller and for tests.
struct PrintRunResult {
  bool printed = false;  // the loop over the sort records ran
  int items = 0;         // items merged
  bool aborted = false;  // stopped with [Esc]
};

// The whole run: data mode, sort priorities, port and page length,
// Quickletter, the work file built and sorted, one merge per item (merge
// true: a page ends after each), the files closed and the work file
// deleted. Expects at least one marked client.
PrintRunResult PrintRun(PrintRunContext& context, bool merge);

}  // namespace clientdb

#endif  // CLIENTDB_PRINTING_PRINT_RUN_H_

// "Print selected proposals" of the batch functions menu: the MODULE
// SELECTION MENU, where the proposal modules of the family are marked (each
// mark written to MODULES.FIL at once) before the hand-over to the
// companion program.
#ifndef CLIENTDB_BATCH_MODULE_MENU_H_
#define CLIENTDB_BATCH_MODULE_MENU_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "ui/message_file.h"
#include "ui/shared_state.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr char kModuleMenuFooter[] =
    "[F1]Help                          [F9]Map  [%]Select  [Space]Mark  [PgUp]Cancel";

// What the module menu works with.
struct ModuleMenuContext {
  Ui& ui;
  Dos& dos;
  const MessageFile& messages;
  std::string base_directory = ".";  // holds MODULES.FIL
  std::string arrows_text = "\x18\x19";
  std::function<void()> show_map;  // [F9]: the location map at the module menu
};

// The menu entry of a module record: two blanks and the module's name (34
// characters), with character 17 in column 34 when the module is marked.
std::string ModuleMenuEntry(std::string_view record);

// Runs "Print selected proposals". Standalone (EnteredFromCompanion 0) it
// shows message 24, without modules (only the companion's own record)
// message 25, and returns false. Otherwise the module menu runs until
// [PgUp] (false) or [Enter] with at least one module marked (true: the
// hand-over is requested). [Space] inverts the highlighted module's
// markWord in shared.module_table and writes that record to MODULES.FIL.
bool PrintSelectedProposals(ModuleMenuContext& context, SharedState& shared);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_MODULE_MENU_H_

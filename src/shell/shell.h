// The shell object: everything the program's hub owns while it runs. The
// loading, the client file selection loop, the screen-system selection and
// the agent maintenance all work on it by reference; nothing of it is global.
#ifndef CLIENTDB_SHELL_SHELL_H_
#define CLIENTDB_SHELL_SHELL_H_

#include <string>
#include <vector>

#include "batch/modem_dialer.h"
#include "dos/dos.h"
#include "platform/process.h"
#include "screens/option_files.h"
#include "screens/screen_loader.h"
#include "screens/screen_tables.h"
#include "shell/shell_state.h"
#include "store/client_loading.h"
#include "store/data_file_health.h"
#include "store/key_file.h"
#include "store/key_list.h"
#include "store/storage_lock.h"
#include "store/store_env.h"
#include "ui/message_file.h"
#include "ui/shared_state.h"
#include "ui/ui.h"

namespace clientdb {

struct Shell {
  Shell(Ui& ui_in, Dos& dos_in)
      : ui(ui_in), dos(dos_in), store_env{dos_in, ui_in, shared.color_table} {
    store_env.messages = &messages;
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  const ColorTable& colors() const { return shared.color_table; }
  const KeyTable& keys() const { return shared.key_table; }
  bool sub_systems_loaded() const { return state.sub_system_count > 0; }

  Ui& ui;
  Dos& dos;
  SharedState shared;
  ShellState state;
  ScreenTables tables;   // the master system and the systems appended to it
  OptionTables options;  // search, defaults and sort fields of the loaded systems
  MessageFile messages;  // CLIENT.MSG
  HelpFile help;         // the help file of the system being edited
  DataFile master;       // MASTER on the storage drive
  DataFile system_file;  // the data file of the chosen CLIENT.SUB system
  // What the opening checks found in them (read-only when not ok).
  DataFileHealth master_health;
  DataFileHealth system_health;
  StoreEnv store_env;
  StorageLock storage_lock;
  KeyListState client_list;  // kept between calls: the list opens on the last client
  LoadedClient client;       // the client loaded for the record screen
  ModemDialer dialer;
  int dialer_state = 0;  // 0: the modem is initialised before the next dial
  // Lines to print on the standard error once the terminal is restored:
  // why the program ended early.
  std::vector<std::string> exit_report;
  // The program family: the state file this program was started with
  // (--companion), the host directory of drive C: written into it, and the
  // hand-over the module launcher left to carry out once the terminal is
  // restored.
  std::string state_file;
  std::string home_directory;
  std::vector<HandOverStep> hand_over;
};

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SHELL_H_

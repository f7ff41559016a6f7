// The shell's own state, beside the shared state block.
#ifndef CLIENTDB_SHELL_SHELL_STATE_H_
#define CLIENTDB_SHELL_SHELL_STATE_H_

#include <array>
#include <string>

namespace clientdb {

inline constexpr int kMaxSubSystems = 4;

struct ShellState {
  // Equipment.
  int printers = 0;
  int serial_ports = 0;
  int diskette_drives = 0;
  int memory_kb = 640;
  std::string last_diskette_drive = "A:";   // "B:" with two drives
  std::string diskette_drives_text = "A:";  // "A:,B:" with two drives

  int today_month = 1;
  int today_day = 1;
  int today_year = 0;  // two digits

  int db_mode = 0;  // 0 = CLIENT.SUB systems loaded with the master system
  int sub_system_count = 0;
  std::array<std::string, kMaxSubSystems> sub_system_title{};
  std::array<std::string, kMaxSubSystems> sub_system_name{};
  std::array<int, kMaxSubSystems> sub_system_first_screen{};
  std::array<int, kMaxSubSystems> sub_system_last_screen{};
  int client_screen_first = 4;
  int client_screen_last = 5;
  std::string current_system;
  int client_count = 0;
  std::string arrows_text = "\x18\x19";

  // The extent of the master system, recorded once it is loaded, to which
  // unloading the appended systems returns.
  int master_screen_count = 0;
  int master_toggle_count = 0;
};

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_SHELL_STATE_H_

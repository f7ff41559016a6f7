// One agent's whole program on a headless terminal over a storage drive D:
// in PostgreSQL, for the tests of the program on such a drive.
#ifndef CLIENTDB_TESTS_SHELL_AGENCY_PROGRAM_H_
#define CLIENTDB_TESTS_SHELL_AGENCY_PROGRAM_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/agent_maintenance.h"
#include "shell/selection_loop.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shell/storage_drives.h"
#include "shell_fixture.h"
#include "support/headless_ui.h"

namespace clientdb {

inline constexpr int kDriveD = 3;
// The shipped installation (without its logos), its CONTROL.FIL naming D:
// as the storage drive when on_d.
inline void MakeInstallation(const std::string& home, bool on_d = true) {
  for (const auto& entry : std::filesystem::directory_iterator(CLIENTDB_SHARE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.find("LOGO") != std::string::npos) continue;
    std::filesystem::copy_file(entry.path(), std::filesystem::path(home) / name);
  }
  if (!on_d) return;
  std::ifstream in(std::filesystem::path(home) / "CONTROL.FIL", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  ASSERT_GE(lines.size(), 2u);
  lines[1] = "D:";
  std::ofstream out(std::filesystem::path(home) / "CONTROL.FIL", std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

inline int RunInstallTool(const std::string& arguments) {
  const std::string command =
      std::string(CLIENTDB_BIN_DIR) + "/clientdb-install " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// One agent's program on its own home, D: mapped to the database (none when
// conninfo is empty), and A: the removable drive usb when one is given.
struct Program {
  Program(const std::string& home, const std::string& conninfo, const std::string& agent,
          const std::string& usb = "")
      : settings(Settings(home, conninfo, agent, usb)), drives(home, settings), dos(drives, h.clock) {
    storage = AttachStorageDrives(dos, settings, TableEnvironment({}));
  }

  static HostSettings Settings(const std::string& home, const std::string& conninfo,
                               const std::string& agent, const std::string& usb) {
    HostSettings settings;
    if (!usb.empty()) settings.drives[0] = DriveSetting{usb, false};
    settings.drives[kDriveD] = DriveSetting{DatabaseDriveDirectory(home, kDriveD), true};
    settings.databases[kDriveD] = conninfo;
    settings.agent = agent;
    return settings;
  }

  // Start-up and the client list with the scripted keys on a fresh shell;
  // false when the script ran out in a key wait.
  bool Run(std::string_view keys) {
    return RunScript([&] { h.Keys(keys); });
  }
  // The agent file (clientdb agents) with the scripted keys.
  bool RunAgents(std::string_view keys) {
    return RunScript([&] { h.Keys(keys); }, true);
  }
  // The same with a script that push_script makes (keys and actions).
  bool RunScript(const std::function<void()>& push_script, bool agents = false) {
    shell.reset();
    shell = std::make_unique<Shell>(h.ui, dos);
    push_script();
    try {
      if (RunStartup(h.ui, dos, h.clock, shell->shared, shell->state) !=
          StartupOutcome::kContinue) {
        return true;
      }
      if (agents) {
        RunAgentMaintenance(*shell);
      } else {
        RunClientDatabase(*shell);
      }
    } catch (const EmergencyExit&) {
      return false;
    }
    return true;
  }
  std::string ListItem(int row) const {
    std::string text = h.RowBytes(row).substr(22, 34);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  bool Shows(std::string_view text) const { return h.ScreenHas(text); }

  HostSettings settings;
  HeadlessUi h;
  DriveMap drives;
  Dos dos;
  std::unique_ptr<AgencyStorageDrives> storage;
  std::unique_ptr<Shell> shell;
};

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_SHELL_AGENCY_PROGRAM_H_

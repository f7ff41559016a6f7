// Loading the program after start-up: the master screen system "CLIENT"
// with its option files, the message file, MASTER on the storage drive, and
// the screen systems of CLIENT.SUB appended to the master system; and the
// unloading of those systems again.
#ifndef CLIENTDB_SHELL_LOADING_H_
#define CLIENTDB_SHELL_LOADING_H_

#include <string>
#include <vector>

#include "screens/option_files.h"
#include "screens/screen_tables.h"
#include "shell/shell.h"
#include "shell/shell_state.h"

namespace clientdb {

inline constexpr char kMasterSystemName[] = "CLIENT";
inline constexpr char kMasterDataFile[] = "MASTER";
inline constexpr char kAgentDataFile[] = "AGENT";

enum class LoadingOutcome {
  kReady,    // the selection loop can start
  kAborted,  // the master system cannot be loaded: the error is on the screen
  kExit,     // MASTER or a CLIENT.SUB system could not be opened: the exit path
};

// The lines shown when the master system cannot be loaded: "ERROR:", an
// empty line, the reason and "Program aborted.". status 1 and 2 are the
// loader's statuses for a missing and a too small screen buffer; any other
// status gives detail (the loader's words for a faulty definition file).
std::vector<std::string> LoadErrorLines(int status, const std::string& detail);

// Steps 1 to 3: the option files and the screens of "CLIENT", its help
// file, the message file, and the extent of the master system; the
// sub-system state cleared. When "CLIENT" is already loaded only its help
// file is opened again. On failure the screen is cleared, the error lines
// are printed on it and kept in shell.exit_report, and false is returned.
bool LoadMasterSystem(Shell& shell);

// Takes the storage lock of the storage drive. When another program holds
// it, the box says so, the reason goes to shell.exit_report (so that the
// program ends with status 1) and false is returned.
bool LockStorage(Shell& shell);

// Step 4: opens MASTER on the storage drive (with the drive's messages) and
// takes the storage lock, which has a key file to hold once MASTER exists.
// False means the exit path.
bool OpenMaster(Shell& shell);

// Shows a box for each restore plan of the storage drive that opening its
// files found and did not carry out (journal/restore_plan.h).
void ShowRefusedRestorePlans(Shell& shell);

// Step 5: appends the systems of CLIENT.SUB, with their option files, after
// the screens loaded. When one cannot be loaded, message 1 is shown, the
// loader's words go to shell.exit_report and false is returned (the exit
// path). Called when DbMode is 0.
bool LoadSubSystems(Shell& shell);

// Steps 1 to 5 in order, with DbMode read from CLIENT.DB.
LoadingOutcome LoadProgram(Shell& shell);

// Returns the screen-system tables to the master system alone: the toggle
// lists and the field values of the appended screens emptied, the option
// tables cut before the first entry of an appended screen, the screen
// count back to the master's and the list of systems emptied.
void UnloadSubSystems(ScreenTables& tables, OptionTables& options, ShellState& state);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_LOADING_H_

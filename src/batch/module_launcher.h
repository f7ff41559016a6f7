// The module launcher: starts a program of the family and ends this one,
// directly (the program takes this one's place with the shared state block)
// or through EXEC.BAT (the module runs, then the family's main program).
//
// On this system the launcher does not end the process itself: it returns
// the hand-over steps (platform/process.h), which the program carries out
// once the terminal is restored. The direct way writes the shared state
// block to the state file first and passes it as "--companion FILE".
#ifndef CLIENTDB_BATCH_MODULE_LAUNCHER_H_
#define CLIENTDB_BATCH_MODULE_LAUNCHER_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/module_table.h"
#include "dos/dos.h"
#include "platform/process.h"
#include "ui/shared_state.h"
#include "ui/ui.h"

namespace clientdb {

inline constexpr char kCompanionOption[] = "--companion";
inline constexpr char kExecBatName[] = "EXEC.BAT";

// What the launcher works with besides the shared state block.
struct LaunchContext {
  Ui& ui;
  Dos& dos;
  std::string home_directory;  // host directory of drive C:, kept in the state file
  std::string state_file;      // host path of the state file the direct way writes
  std::string comspec;         // the command interpreter named in EXEC.BAT
};

enum class LaunchOutcome {
  kStarted,   // steps hold the hand-over; this program is to end
  kNotFound,  // "The selected module cannot be found." was shown
  kGaveUp,    // [Esc] at the insert-diskette prompt
  kFailed,    // EXEC.BAT or the state file could not be written (said in a box)
};

// Starts module index of shared.module_table from base_directory (".", the
// current directory). Names from the module record are looked up inside the
// base directory only (or, on a diskette system, inside the drive's
// directory) and are passed as arguments, never through a shell command
// line. On kStarted shared.module_code holds the module's code.
LaunchOutcome LaunchModule(LaunchContext& context, std::string_view base_directory,
                           SharedState& shared, int index, std::vector<HandOverStep>& steps);

// The lines of EXEC.BAT for the batch way, without line ends. module is the
// record started, main the companion's own (record 0); bat_program tells
// that the module's program is a .BAT file.
std::vector<std::string> FixedDiskExecLines(std::string_view base_directory,
                                            const ModuleRecord& module, const ModuleRecord& main,
                                            bool bat_program, std::string_view comspec);
std::vector<std::string> DisketteExecLines(const ModuleRecord& module, const ModuleRecord& main,
                                           std::string_view home_drive);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_MODULE_LAUNCHER_H_

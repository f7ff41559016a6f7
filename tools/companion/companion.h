// clientdb-companion: a small proposal system of the Client Database family,
// to try the family with. It keeps a MODULES.FIL of example modules in the
// Client Database's home, starts the Client Database with the state file,
// shows what comes back, and runs the modules marked in "Print selected
// proposals". Its example module prints the marked clients' names and
// premiums.
#ifndef CLIENTDB_TOOLS_COMPANION_COMPANION_H_
#define CLIENTDB_TOOLS_COMPANION_COMPANION_H_

#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/clock.h"
#include "ui/screen_buffer.h"
#include "ui/shared_state.h"

namespace clientdb {

inline constexpr char kFamilyStateFile[] = "FAMILY.STA";
inline constexpr char kProposalFile[] = "PROPOSAL.PRN";
inline constexpr char kProposalCommand[] = "print-proposals";

// What the command line and the process set up.
struct FamilyProgram {
  std::string home;                       // the Client Database's home (drive C:)
  std::string self;                       // this program's own path
  std::string clientdb;                   // the Client Database program
  std::optional<std::string> state_file;  // --companion FILE
};

// --- the example installation (family_setup.cpp)
// The module table written when the home has no MODULES.FIL: record 0 the
// proposal system itself (COMPANIO, started directly), then the names and
// premiums module, once started directly and once through EXEC.BAT.
std::vector<std::string> ExampleModuleTable();
// Writes MODULES.FIL when it is missing, and the small program files the
// example modules name (.BAT files run through /bin/sh that start this
// program), unless a file of that name that is not ours is there. False
// with error set when a file cannot be written.
bool PrepareFamilyFiles(Dos& dos, const std::string& self, std::string& error);
// The state block a proposal system builds for itself: the key and colour
// tables, the settings of CONTROL.FIL, today's date and the storage drive.
void BuildCompanionState(Dos& dos, const Clock& clock, bool monochrome, SharedState& shared);

// --- the example module (proposal_list.cpp)
// One line per marked client of MASTER on the storage drive: the client's
// name, the number of its POLICY records and their annualized premiums
// added up. error is set when MASTER cannot be read.
std::vector<std::string> ProposalLines(Dos& dos, ScreenBuffer& sb, const std::string& storage_drive,
                                       std::string& error);
// The key texts of the marked clients of MASTER, in key order.
std::vector<std::string> MarkedClientNames(Dos& dos, const std::string& storage_drive);

// --- the programs (companion_main.cpp, proposal_module.cpp)
int RunCompanion(const FamilyProgram& program);
int RunProposalModule(const FamilyProgram& program);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_COMPANION_COMPANION_H_

// The shell's part in the program family: the client list's [F8]Load when a
// companion program started this program, the hand-back through the module
// launcher on the exit path, and "Print selected proposals" for the batch
// functions menu.
#ifndef CLIENTDB_SHELL_FAMILY_H_
#define CLIENTDB_SHELL_FAMILY_H_

#include <string>

#include "shell/shell.h"

namespace clientdb {

// The client list's option mask, with [F8] when entered from a companion.
int ClientListOptionsFor(const Shell& shell);
// The client list's footer, "[F8]Load" from column 53 when entered from a
// companion.
std::string ClientListFooterFor(const Shell& shell);

// Entered from a companion: the appended screen systems unloaded and
// control handed back to the companion (module 0) through the module
// launcher, whose hand-over steps are left in shell.hand_over. Files must be
// closed before. Does nothing for a program started on its own.
void HandBackToCompanion(Shell& shell);

// "Print selected proposals" of the batch functions menu: true when the
// user marked modules and chose the hand-over (HandOverRequested), on which
// the shell takes its exit path.
bool PrintProposals(Shell& shell);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_FAMILY_H_

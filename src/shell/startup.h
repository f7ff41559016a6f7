// Start-up: equipment, key and colour tables, configuration defaults and the
// settings file, today's date, the storage drive, and the start-up logo.
#ifndef CLIENTDB_SHELL_STARTUP_H_
#define CLIENTDB_SHELL_STARTUP_H_

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "platform/clock.h"
#include "shell/shell_state.h"
#include "ui/shared_state.h"
#include "ui/ui.h"

namespace clientdb {

enum class StartupOutcome { kContinue, kQuit };

// Runs the start-up once; kQuit when the user pressed [Esc] at the logo.
StartupOutcome RunStartup(Ui& ui, Dos& dos, const Clock& clock, SharedState& shared,
                          ShellState& shell);

// The start-up of a command that runs without the screen (the command-line
// transfers): the equipment, the tables, the configuration defaults,
// CONTROL.FIL and the storage drive, today's date; no logo and no message.
// Returns the line of CONTROL.FIL that could not be read, 0 when none.
int StartupWithoutScreen(Dos& dos, const Clock& clock, bool monochrome, SharedState& shared,
                         ShellState& shell);

// The configuration defaults that apply before CONTROL.FIL is read.
void ApplyConfigurationDefaults(SharedState& shared);

// The Client Storage drive from the settings file's storage item: "Default"
// means the last diskette drive when the current drive is not a fixed disk
// (kind 0) and the home drive otherwise; any other text is the drive itself.
std::string DecideStorageDrive(std::string_view text, int current_drive_kind,
                               const std::string& last_diskette_drive,
                               const std::string& home_drive);

// Slots 1-15 from the monochrome or colour set, slot 0 from the logo
// inversion setting ("Yes" exactly), slots 16-25 zero.
ColorTable BuildColorTable(const SharedState& shared);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_STARTUP_H_

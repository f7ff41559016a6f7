// The command-line verbs "clientdb backup [DIR]" and "clientdb restore
// FROM": they read the storage drive and the data file version from
// CONTROL.FIL as the program does, copy or restore the client files (see
// client_backup.h), and say on the terminal what was done.
#ifndef CLIENTDB_SHELL_BACKUP_COMMAND_H_
#define CLIENTDB_SHELL_BACKUP_COMMAND_H_

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_settings.h"

namespace clientdb {

// The folder that backups go to without DIR: "backups" in the home.
std::string DefaultBackupDirectory(const std::string& home);

// backup [DIR]: returns the exit status (0 when the copy is made and passes
// the check). Messages go to out and err.
int RunBackupCommand(const std::string& home, const HostSettings& settings, Clock& clock,
                     const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// restore FROM: returns the exit status (0 when restored and checked).
int RunRestoreCommand(const std::string& home, const HostSettings& settings, Clock& clock,
                      const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_BACKUP_COMMAND_H_

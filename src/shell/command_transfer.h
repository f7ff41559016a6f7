// The transfers of the command line, without the screens:
//   clientdb export --csv FILE [--all] [--system NAME]
//   clientdb export --xlsx FILE [--all] [--system NAME]
//   clientdb export --vcard FILE [--all]
//   clientdb import --csv FILE [--write-over always|never] [--check]
//                   [--separator ,|;|tab] [--encoding utf-8|cp1252] [--truncate]
//   clientdb import --xlsx FILE [--write-over always|never] [--check] [--truncate]
//   clientdb import --vcard FILE [--write-over always|never] [--check] [--truncate]
// They start like the program (CONTROL.FIL, the screen systems, MASTER on
// the Client Storage drive), take the storage lock, print a one-line summary
// and return the exit status (0 done, 1 failed or rows refused).
#ifndef CLIENTDB_SHELL_COMMAND_TRANSFER_H_
#define CLIENTDB_SHELL_COMMAND_TRANSFER_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/drives.h"
#include "shell/command_line.h"
#include "store/record_store.h"

namespace clientdb {

struct TransferCommand {
  bool import = false;
  bool vcard = false;
  bool xlsx = false;
  std::string file;       // as given, for the messages
  std::string file_path;  // absolute, as the home becomes the working directory
  bool all = false;
  std::string system;  // --system: rows of that screen system's records
  WriteMode mode = WriteMode::kAlways;
  bool check_only = false;
  char separator = 0;  // --separator; 0: recognised from the header
  bool cp1252 = false;  // --encoding cp1252
  bool truncate = false;  // --truncate: cut text longer than its field
};

// The file name that stands for the standard output (export) or input
// (import).
inline constexpr char kStandardStream[] = "-";

// The transfer of a parsed export or import command line; nullopt with
// error set (the text after "clientdb: export: ") for a wrong one.
std::optional<TransferCommand> ParseTransferCommand(const CommandLine& line, std::string& error);

// Runs the command over the home of drives (the working directory).
// A file named kStandardStream is read from in or written to out; the
// summary then goes to err.
int RunTransferCommand(const TransferCommand& command, DriveMap& drives, Clock& clock,
                       std::FILE* out, std::FILE* err, std::FILE* in = stdin);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_COMMAND_TRANSFER_H_

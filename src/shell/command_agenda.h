// The agenda from the command line, without the screens:
//   clientdb agenda [--from YYYY-MM-DD] [--days N] [--kind follow-up,renewal,birthday] [--tsv]
//   clientdb export --ical FILE [--from YYYY-MM-DD] [--days N]
// They start like the program, take the storage lock like the other
// commands, and read the client files only.
#ifndef CLIENTDB_SHELL_COMMAND_AGENDA_H_
#define CLIENTDB_SHELL_COMMAND_AGENDA_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dos/calendar.h"
#include "platform/clock.h"
#include "platform/drives.h"

namespace clientdb {

inline constexpr int kDefaultAgendaDays = 7;
inline constexpr int kMaxAgendaDays = 3660;  // ten years

struct AgendaCommand {
  bool ical = false;       // export --ical
  std::string file;        // as given
  std::string file_path;   // absolute
  std::optional<CivilDate> from;
  std::optional<int> days;
  int kinds = 7;
  bool tsv = false;
};

// True for the arguments of "export" that ask for --ical.
bool IsICalExport(const std::vector<std::string>& args);

// Reads the arguments after the verb ("agenda", or "export" with --ical);
// nullopt with error set for a wrong command line.
std::optional<AgendaCommand> ParseAgendaCommand(const std::string& verb,
                                                const std::vector<std::string>& args,
                                                std::string& error);

// "2027-01-04" as a calendar date; nullopt for anything else.
std::optional<CivilDate> ParseIsoDate(const std::string& text);

int RunAgendaCommand(const AgendaCommand& command, DriveMap& drives, Clock& clock, std::FILE* out,
                     std::FILE* err);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_COMMAND_AGENDA_H_

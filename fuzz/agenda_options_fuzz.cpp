// The option values of `clientdb agenda` and `clientdb export --ical`
// (--from, --days, --kind, --tsv, --ical). The first input byte picks the
// verb; the rest is the arguments, separated by NUL bytes. What the parser
// accepts must be a calendar date, a day count in range and a kind set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/calendar.h"
#include "shell/command_agenda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string verb = data[0] % 2 == 0 ? "agenda" : "export";
  std::vector<std::string> args(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  std::string error;
  const std::optional<clientdb::AgendaCommand> command =
      clientdb::ParseAgendaCommand(verb, args, error);
  if (!command) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (command->from && !clientdb::IsCalendarDate(command->from->year, command->from->month,
                                                 command->from->day)) {
    std::abort();
  }
  if (command->days && (*command->days < 1 || *command->days > clientdb::kMaxAgendaDays)) {
    std::abort();
  }
  if (command->kinds <= 0 || command->kinds > 7) std::abort();
  if (command->ical == command->file.empty()) std::abort();
  return 0;
}

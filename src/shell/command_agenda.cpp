/*
 * Turns the arguments of the agenda and calendar commands into an AgendaCommand and answers it
 * from the client files without a screen. ParseAgendaCommand checks the arguments and opens
 * nothing; RunAgendaCommand builds a Command, whose Start brings up the offscreen shell, takes the
 * storage lock and opens MASTER read-only. Then List prints one line an event, or ExportICal
 * writes them all into one calendar file. Both get their events from ShellAgenda with the span
 * made by Query, so Start has to succeed first.
 */
#include "shell/command_agenda.h"

#include <filesystem>

#include "batch/ical_export.h"
#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "platform/host_files.h"
#include "screens/record_layout.h"
#include "search/agenda.h"
#include "shell/agenda_source.h"
#include "shell/loading.h"
#include "shell/offscreen.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/client_save.h"
#include "store/data_file_health.h"
#include "store/data_file_open.h"
#include "store/free_space.h"
#include "store/start_files.h"
#include "store/storage_lock.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/video.h"

namespace clientdb {
namespace {

// At most five digits are taken, so the value stays at or below 99999 and cannot overflow. Signs
// and blanks are refused, leading zeros pass: "007" gives 7. The range is left to the caller.
std::optional<int> ParseCount(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// An empty word is refused, also after a trailing comma: in "renewal," the comma is at 7, start
// becomes 8, which still equals the size, and the empty last word gives nullopt. For "renewal"
// alone start becomes 8, past the size 7, and the loop ends. A kind named twice sets its bit once.
std::optional<int> ParseKinds(const std::string& text) {
  int kinds = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string word = text.substr(start, comma - start);
    if (word == "follow-up" || word == "follow-ups") {
      kinds |= AgendaKindBit(AgendaKind::kFollowUp);
    } else if (word == "renewal" || word == "renewals") {
      kinds |= AgendaKindBit(AgendaKind::kRenewal);
    } else if (word == "birthday" || word == "birthdays") {
      kinds |= AgendaKindBit(AgendaKind::kBirthday);
    } else {
      return std::nullopt;
    }
    start = comma + 1;
  }
  return kinds;
}

class Command {
 public:
  Command(const AgendaCommand& command, DriveMap& drives, Clock& clock, std::FILE* out,
          std::FILE* err)
      : command_(command), off_(drives, clock), out_(out), err_(err) {}

  int Run() {
    // An EmergencyExit thrown while starting, reading or writing ends here as a message and status
    // 1, as nobody can answer a screen.
    try {
      if (!Start()) return 1;
      return command_.ical ? ExportICal() : List();
    } catch (const EmergencyExit&) {
      return Fail("the program needed an answer on the screen; start clientdb to see why");
    }
  }

 private:
  int Fail(const std::string& text) {
    std::fprintf(err_, "clientdb: %s\n", text.c_str());
    return 1;
  }

  Shell& shell() { return off_.shell; }

  std::string DriveName() const { return off_.DriveName(); }

  bool Lock() { return off_.LockStorage(err_); }

  // Start-up, the screen systems (the policies are in CLIENT.SUB's) and
  // MASTER for reading, with the storage lock.
  bool Start() {
    Shell& s = shell();
    // A line number other than 0 is reported only; the start goes on after it.
    if (const int line = StartupWithoutScreen(off_.dos, off_.dos.clock(), false, s.shared, s.state);
        line != 0) {
      std::fprintf(err_, "clientdb: CONTROL.FIL could not be read at line %d\n", line);
    }
    // Prints the reasons collected in exit_report, one message a line. Fail's status is not used
    // here; the callers return false themselves.
    const auto report = [&] {
      for (const std::string& text : s.exit_report) {
        if (!text.empty()) Fail(text);
      }
    };
    if (!LoadMasterSystem(s)) {
      report();
      return false;
    }
    s.state.db_mode = ReadDbMode(off_.dos);
    if (s.state.db_mode == 0 && !LoadSubSystems(s)) {
      report();
      return false;
    }
    const std::string& drive = s.shared.storage_drive;
    if (!Lock()) return false;
    const bool fixed = off_.dos.DosDriveKind(DriveNumber(drive)).kind == 1;
    const std::string base = DataFileBase(drive, ".", "MASTER", fixed);
    // The record length MASTER is opened with: the fields of the client screens plus the link to
    // the notes.
    const int length =
        RecordSize(kClientFirstScreen, kClientLastScreen, s.tables) + kNotesLinkLength;
    if (s.master.Open(off_.dos, base, DataFile::Access::kReadOnly, s.shared.file_version, length) !=
        kDosOk) {
      Fail("there are no client files on the Client Storage drive " + DriveName());
      return false;
    }
    if (!VersionMatches(s.master.header().file_version, s.shared.file_version)) {
      Fail("the client files on drive " + DriveName() + " are of another version");
      return false;
    }
    // A damaged file does not stop the command. Its faults go to err, the entries are limited to
    // those the check found held, and the exit status can still be 0.
    s.master_health = CheckOpenedDataFile(s.master);
    if (!s.master_health.ok()) {
      // Read what can be trusted; the damage is named.
      for (const std::string& fault : s.master_health.faults) Fail(fault);
      s.master.LimitEntries(s.master_health.entries_held);
    }
    return Lock();
  }

  // Without options on 2027-01-04, SpanQuery gets that date both as today and as the first day,
  // with 7 days. The kinds asked for are set afterwards, over whatever SpanQuery put there.
  AgendaQuery Query() {
    const DateTime now = off_.dos.clock().Now();
    const CivilDate today{now.year, now.month, now.day};
    AgendaQuery query =
        SpanQuery(today, command_.from.value_or(today), command_.days.value_or(kDefaultAgendaDays));
    query.kinds = command_.kinds;
    return query;
  }

  // An agenda without events prints nothing and is still a success.
  int List() {
    const std::vector<AgendaEvent> events = ShellAgenda(shell(), Query());
    for (const AgendaEvent& event : events) {
      const std::string line = command_.tsv ? AgendaTsvLine(event) : AgendaTextLine(event);
      std::fprintf(out_, "%s\n", line.c_str());
    }
    return 0;
  }

  int ExportICal() {
    AgendaQuery query = Query();
    // These settings replace those Query made, as a calendar file holds yearly entries and no
    // overdue ones. With --days 30 alone, all_follow_ups stays false and the span starts today.
    query.yearly = true;
    query.overdue = false;
    // Without a span every follow-up on record goes into the calendar.
    query.all_follow_ups = !command_.from && !command_.days;
    const std::vector<AgendaEvent> events = ShellAgenda(shell(), query);
    const std::string text = ICalendar(events, off_.dos.clock().Now());
    // The file is opened, and so truncated, only once the whole text is made; a failure while
    // reading leaves an earlier export as it was. The steps stop at the first error, and the
    // success line is printed only after Sync and Close.
    HostFile file;
    if (file.Open(command_.file_path, HostFile::Mode::kCreateTruncate) != kDosOk ||
        file.Append(text).error != kDosOk || file.Sync() != kDosOk || file.Close() != kDosOk) {
      return Fail(command_.file + " cannot be written");
    }
    std::fprintf(out_, "%zu %s exported to %s\n", events.size(),
                 events.size() == 1 ? "event" : "events", command_.file.c_str());
    return 0;
  }

  const AgendaCommand& command_;
  Offscreen off_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace

// Whole arguments are compared, so the option and its file have to come as two arguments, as
// ParseAgendaCommand reads them.
bool IsICalExport(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--ical") return true;
  }
  return false;
}

std::optional<CivilDate> ParseIsoDate(const std::string& text) {
  // The length is tested first, which keeps every index below inside the text. "2027-1-4" fails
  // here; "2027-02-30" has the right form and is left to IsCalendarDate.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](size_t at, size_t count) -> std::optional<int> {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const std::optional<int> year = number(0, 4);
  const std::optional<int> month = number(5, 2);
  const std::optional<int> day = number(8, 2);
  if (!year || !month || !day || !IsCalendarDate(*year, *month, *day)) return std::nullopt;
  return CivilDate{*year, *month, *day};
}

std::optional<AgendaCommand> ParseAgendaCommand(const std::string& verb,
                                                const std::vector<std::string>& args,
                                                std::string& error) {
  AgendaCommand command;
  command.ical = verb == "export";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--ical" && command.ical && command.file.empty()) {
      // Reached only at the last argument, so the break leaves nothing unread.
      if (!has_value) break;  // named below
      command.file = args[++i];
    } else if (arg == "--from" && has_value) {
      command.from = ParseIsoDate(args[++i]);
      if (!command.from) {
        error = "--from takes a date YYYY-MM-DD, not '" + args[i] + "'";
        return std::nullopt;
      }
    } else if (arg == "--days" && has_value) {
      command.days = ParseCount(args[++i]);
      if (!command.days || *command.days < 1 || *command.days > kMaxAgendaDays) {
        error = "--days takes a number of days from 1 to " + std::to_string(kMaxAgendaDays);
        return std::nullopt;
      }
    } else if (arg == "--kind" && has_value && !command.ical) {
      const std::optional<int> kinds = ParseKinds(args[++i]);
      if (!kinds) {
        error = "--kind takes follow-up, renewal and birthday, separated by commas";
        return std::nullopt;
      }
      command.kinds = *kinds;
    } else if (arg == "--tsv" && !command.ical) {
      command.tsv = true;
    } else {
      error = "unknown argument '" + arg + "' for " + verb + " (try --help)";
      return std::nullopt;
    }
  }
  if (command.ical && command.file.empty()) {
    error = "export --ical needs a FILE";
    return std::nullopt;
  }
  if (command.ical) {
    std::error_code ignored;
    // The path is made absolute while parsing, so that it keeps its meaning if the current
    // directory changes before the export. Messages still show the file as given.
    command.file_path = std::filesystem::absolute(command.file, ignored).string();
  }
  return command;
}

int RunAgendaCommand(const AgendaCommand& command, DriveMap& drives, Clock& clock, std::FILE* out,
                     std::FILE* err) {
  // Command keeps a reference to the AgendaCommand, which therefore has to live until Run returns.
  Command run(command, drives, clock, out, err);
  return run.Run();
}

}  // namespace clientdb

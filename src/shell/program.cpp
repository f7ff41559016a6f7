#include "shell/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/module_launcher.h"
#include "batch/state_file.h"
#include "dos/dos.h"
#include "platform/environment.h"
#include "platform/home.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/host_settings.h"
#include "platform/process.h"
#include "platform/terminal_ncurses.h"
#include "shell/agent_maintenance.h"
#include "shell/backup_command.h"
#include "shell/command_agenda.h"
#include "shell/command_transfer.h"
#include "shell/loading.h"
#include "shell/selection_loop.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/storage_lock.h"
#include "ui/keyboard.h"
#include "ui/screen_buffer.h"
#include "ui/ui.h"
#include "ui/video.h"

namespace clientdb {
namespace {

constexpr char kUsage[] =
    "Usage: clientdb [--home DIR] [agents]\n"
    "       clientdb [--home DIR] --companion STATE-FILE\n"
    "       clientdb [--home DIR] backup [DIR]\n"
    "       clientdb [--home DIR] restore FROM\n"
    "       clientdb [--home DIR] export --csv|--xlsx FILE [--all] [--system NAME]\n"
    "       clientdb [--home DIR] export --vcard FILE [--all]\n"
    "       clientdb [--home DIR] export --ical FILE [--from YYYY-MM-DD] [--days N]\n"
    "       clientdb [--home DIR] import --csv|--xlsx FILE [--check] [--truncate]\n"
    "                [--write-over always|never] [--separator ,|;|tab]\n"
    "                [--encoding utf-8|cp1252]\n"
    "       clientdb [--home DIR] agenda [--from YYYY-MM-DD] [--days N]\n"
    "                [--kind follow-up,renewal,birthday] [--tsv]\n"
    "       clientdb --help | --version\n"
    "\n"
    "Client Database: clients, policies, notes, follow-ups and agents of an\n"
    "independent insurance agent, in an 80 x 25 terminal.\n"
    "\n"
    "  agents       enter, edit and delete the agents that client records\n"
    "               pick their agent from\n"
    "  backup DIR   copy the client files, checked, into a dated folder of DIR\n"
    "               (default: backups in the home)\n"
    "  restore FROM put the backup folder FROM back; the files it replaces are\n"
    "               kept in a folder replaced-<date> beside them\n"
    "  export       write the marked clients (all with --all) to a CSV file or\n"
    "               an .xlsx workbook, one row a client (a row a record of a\n"
    "               screen system with --system), or to a vCard 4.0 address book\n"
    "  export --ical  the follow-ups, birthdays and policy anniversaries as\n"
    "               an iCalendar file (birthdays and anniversaries yearly)\n"
    "  agenda       the follow-ups, renewals and birthdays of the days from\n"
    "               --from (today) on, --days (7) of them, one a line\n"
    "  import       read clients from a CSV file or a workbook as export writes\n"
    "               it (or a spreadsheet saves it back); rows that fail the\n"
    "               record screen's checks are listed and not saved; --check\n"
    "               only lists them, --truncate cuts text longer than its field\n"
    "  --home DIR   the program's directory (drive C:); else $CLIENTDB_HOME,\n"
    "               else $XDG_DATA_HOME/clientdb, else ~/.local/share/clientdb\n"
    "  --companion STATE-FILE\n"
    "               started by a program of the family with its state file;\n"
    "               the home is the one named in it unless --home is given\n"
    "  --help       show this text and end\n"
    "  --version    show the version and end\n"
    "\n"
    "Environment: CLIENTDB_CLOCK=\"YYYY-MM-DD HH:MM\" starts the clock at a fixed\n"
    "time; NO_COLOR gives the monochrome display; CLIENTDB_SHARE names the\n"
    "shipped installation copied into a new home.\n";

struct CommandLine {
  bool help = false;
  bool version = false;
  bool agents = false;
  // "backup", "restore", "export", "import": a command that runs without
  // the terminal
  std::string verb;
  std::vector<std::string> verb_arguments;
  std::optional<std::string> home;
  std::optional<std::string> state_file;  // --companion
  std::string error;
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "agents") {
      line.agents = true;
    } else if (arg == "backup" || arg == "restore") {
      line.verb = std::string(arg);
      if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
        line.verb_arguments.push_back(argv[++i]);
      }
    } else if (arg == "export" || arg == "import" || arg == "agenda") {
      // The rest belongs to the transfer, --home anywhere in it aside.
      line.verb = std::string(arg);
      for (int k = i + 1; k < argc; ++k) {
        const std::string_view rest = argv[k];
        if (rest == "--home" && k + 1 < argc) {
          line.home = argv[++k];
        } else if (rest.starts_with("--home=")) {
          line.home = std::string(rest.substr(7));
        } else {
          line.verb_arguments.emplace_back(rest);
        }
      }
      return line;
    } else if (arg == "--home" && i + 1 < argc) {
      line.home = argv[++i];
    } else if (arg.starts_with("--home=")) {
      line.home = std::string(arg.substr(7));
    } else if (arg == kCompanionOption && i + 1 < argc) {
      line.state_file = argv[++i];
    } else {
      line.error = "unknown argument '" + std::string(arg) + "' (try --help)";
      if (arg == "--home") line.error = "--home needs a directory";
      if (arg == kCompanionOption) line.error = "--companion needs a state file";
      return line;
    }
  }
  return line;
}

// What a companion program handed over.
struct CompanionEntry {
  std::string state_file;  // absolute host path
  SharedState shared;
  std::string home;  // the home directory named in the state file
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "clientdb: %s\n", message.c_str());
  return 1;
}

// Everything that runs on the terminal. Alt-F10 (and the signals that end
// the program) arrive as EmergencyExit and unwind to here. Returns the lines
// that say why the program ended early (empty when it ended normally).
// family holds the state a companion program handed over (--companion), or
// is null; the hand-over the program ends with is left in hand_over.
std::vector<std::string> RunOnTerminal(Terminal& terminal, DriveMap& drives, Clock& clock,
                                       bool agents, const CompanionEntry* family,
                                       std::vector<HandOverStep>& hand_over) {
  Dos dos(drives, clock);
  Video video(terminal, terminal.ColorCount() == 0);
  ScreenBuffer sb(video);
  Keyboard keyboard(video);
  Ui ui{video, sb, keyboard};
  Shell shell(ui, dos);
  shell.home_directory = drives.home();
  if (family != nullptr) {
    shell.shared = family->shared;
    shell.state_file = family->state_file;
    // There is no resident screen buffer that kept the master system: it
    // is loaded again from its files.
    shell.shared.screen_system_name.clear();
  }
  try {
    // One program per storage drive: a second one stops before it writes.
    if (RunStartup(ui, dos, clock, shell.shared, shell.state) == StartupOutcome::kContinue &&
        LockStorage(shell)) {
      if (agents) {
        RunAgentMaintenance(shell);
      } else {
        RunClientDatabase(shell);
      }
    }
  } catch (const EmergencyExit&) {
    // Nothing is saved; open files close as the stack unwinds.
  }
  video.SetTextMode();
  video.Present();
  hand_over = std::move(shell.hand_over);
  return shell.exit_report;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) return Fail(line.error);
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("clientdb %s\n", CLIENTDB_VERSION);
    return 0;
  }

  std::optional<CompanionEntry> family;
  if (line.state_file) {
    family.emplace();
    family->state_file = AbsolutePath(*line.state_file);
    std::string error;
    if (!ReadStateFile(family->state_file, family->shared, family->home, error)) return Fail(error);
    if (!line.home && !family->home.empty()) {
      // The family's home must be there: a fresh installation in its place
      // would show the agent an empty client file as if it were theirs.
      if (!family->home.starts_with("/") || !IsDirectory(family->home)) {
        return Fail(family->state_file + ": the home directory it names (" + family->home +
                    ") is not an existing directory");
      }
      line.home = family->home;
    }
  }

  std::optional<TransferCommand> transfer;
  std::optional<AgendaCommand> agenda;
  if (line.verb == "agenda" || (line.verb == "export" && IsICalExport(line.verb_arguments))) {
    std::string error;
    agenda = ParseAgendaCommand(line.verb, line.verb_arguments, error);
    if (!agenda) return Fail(error);
  } else if (line.verb == "export" || line.verb == "import") {
    std::string error;
    transfer = ParseTransferCommand(line.verb, line.verb_arguments, error);
    if (!transfer) return Fail(error);
  }

  Environment environment = ProcessEnvironment();
  std::optional<std::string> home = ChooseHomeDirectory(line.home, environment);
  if (!home) return Fail("no home directory: give --home DIR or set CLIENTDB_HOME");
  // The home becomes the working directory: a verb's paths are taken from
  // where the command was given.
  for (std::string& argument : line.verb_arguments) {
    std::error_code ignored;
    argument = std::filesystem::absolute(argument, ignored).string();
  }
  std::string notice;
  std::string error;
  // The commands that work on the client files of an existing home never
  // make one: a mistyped --home is said, not filled with a new installation.
  const bool existing_home_only = line.agents || !line.verb.empty();
  if (existing_home_only && !IsExistingHome(*home)) {
    return Fail("no Client Database home at " + *home);
  }
  // Nothing is installed for a terminal that cannot be used (the verbs run
  // without one, e.g. from cron).
  if (line.verb.empty() && !TerminalUsable(&error)) return Fail(error);
  if (existing_home_only) {
    if (!EnterHome(*home, error)) return Fail(error);
  } else if (!PrepareHome(*home, ShippedInstallationDirectory(environment), notice, error)) {
    return Fail(error);
  }
  // Said before the screen is taken.
  if (!notice.empty()) {
    std::printf("%s\n", notice.c_str());
    std::fflush(stdout);
  }

  std::vector<std::string> warnings;
  HostSettings settings = LoadHostSettings(*home, warnings);
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "clientdb: %s\n", warning.c_str());
  std::unique_ptr<SystemClock> clock = MakeSystemClock(environment, error);
  if (!clock) return Fail(error);
  if (line.verb == "backup") {
    return RunBackupCommand(*home, settings, *clock, line.verb_arguments, stdout, stderr);
  }
  if (line.verb == "restore") {
    return RunRestoreCommand(*home, settings, *clock, line.verb_arguments, stdout, stderr);
  }

  if (agenda) {
    DriveMap drives(*home, settings);
    return RunAgendaCommand(*agenda, drives, *clock, stdout, stderr);
  }
  if (transfer) {
    DriveMap drives(*home, settings);
    return RunTransferCommand(*transfer, drives, *clock, stdout, stderr);
  }

  std::unique_ptr<Terminal> terminal = OpenTerminal(settings.display, &error);
  if (!terminal) return Fail(error);
  DriveMap drives(*home, settings);
  std::vector<HandOverStep> hand_over;
  const std::vector<std::string> report =
      RunOnTerminal(*terminal, drives, *clock, line.agents, family ? &*family : nullptr, hand_over);
  terminal.reset();
  for (const std::string& text : report) {
    if (!text.empty()) std::fprintf(stderr, "clientdb: %s\n", text.c_str());
  }
  // The family's next program starts once the terminal is restored.
  if (!hand_over.empty()) return CarryOutHandOver(hand_over);
  return report.empty() ? 0 : 1;
}

}  // namespace clientdb

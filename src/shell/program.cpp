#include "shell/program.h"

#include <algorithm>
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
#include "shell/storage_drives.h"
#include "platform/home.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/host_settings.h"
#include "platform/process.h"
#include "platform/terminal_ncurses.h"
#include "shell/agent_maintenance.h"
#include "shell/backup_command.h"
#include "shell/command_agenda.h"
#include "shell/command_line.h"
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

// What a companion program handed over.
struct CompanionEntry {
  std::string state_file;  // absolute host path
  SharedState shared;
  std::string home;  // the home directory named in the state file
};

// The agenda's options as its reader takes them ("--from", "2027-01-04").
std::vector<std::string> AgendaArguments(const CommandLine& line) {
  std::vector<std::string> args;
  for (const auto& option : line.options) {
    const std::string& name = option.first;
    args.push_back("--" + name);
    const auto& options = Options();
    const auto def = std::find_if(options.begin(), options.end(),
                                  [&name](const OptionDef& o) { return o.name == name; });
    if (def != options.end() && !def->value.empty()) args.push_back(option.second);
  }
  return args;
}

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
  const std::unique_ptr<AgencyStorageDrives> storage =
      AttachStorageDrives(dos, drives.settings(), ProcessEnvironment());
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
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s\n", line.error.c_str());
    return kUsageExitStatus;
  }
  if (line.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(VersionText(CLIENTDB_VERSION).c_str(), stdout);
    return 0;
  }
  std::optional<std::string> chosen_home = line.home;
  std::vector<std::string> verb_arguments = line.operands;
  const std::optional<std::string> state_file = line.Value("companion");

  std::optional<CompanionEntry> family;
  if (state_file) {
    family.emplace();
    family->state_file = AbsolutePath(*state_file);
    std::string error;
    if (!ReadStateFile(family->state_file, family->shared, family->home, error)) return Fail(error);
    if (!chosen_home && !family->home.empty()) {
      // The family's home must be there: a fresh installation in its place
      // would show the agent an empty client file as if it were theirs.
      if (!family->home.starts_with("/") || !IsDirectory(family->home)) {
        return Fail(family->state_file + ": the home directory it names (" + family->home +
                    ") is not an existing directory");
      }
      chosen_home = family->home;
    }
  }

  std::optional<TransferCommand> transfer;
  std::optional<AgendaCommand> agenda;
  if (line.command == "agenda" || (line.command == "export" && line.Has("ical"))) {
    std::string error;
    agenda = ParseAgendaCommand(line.command, AgendaArguments(line), error);
    if (!agenda) {
      std::fprintf(stderr, "%s\n", UsageError(line.command, error).c_str());
      return kUsageExitStatus;
    }
  } else if (line.command == "export" || line.command == "import") {
    std::string error;
    transfer = ParseTransferCommand(line, error);
    if (!transfer) {
      std::fprintf(stderr, "%s\n", UsageError(line.command, error).c_str());
      return kUsageExitStatus;
    }
  }

  Environment environment = ProcessEnvironment();
  std::optional<std::string> home = ChooseHomeDirectory(chosen_home, environment);
  if (!home) return Fail("no home directory: give --home DIR or set CLIENTDB_HOME");
  // The home becomes the working directory: a verb's paths are taken from
  // where the command was given.
  for (std::string& argument : verb_arguments) {
    std::error_code ignored;
    argument = std::filesystem::absolute(argument, ignored).string();
  }
  std::string notice;
  std::string error;
  // The commands that work on the client files of an existing home never
  // make one: a mistyped --home is said, not filled with a new installation.
  const bool existing_home_only = !line.command.empty();
  if (existing_home_only && !IsExistingHome(*home)) {
    return Fail("no Client Database home at " + *home);
  }
  // Nothing is installed for a terminal that cannot be used (the verbs run
  // without one, e.g. from cron).
  if (line.command.empty() && !TerminalUsable(&error)) return Fail(error);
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
  if (line.command == "backup") {
    return RunBackupCommand(*home, settings, *clock, verb_arguments, stdout, stderr);
  }
  if (line.command == "restore") {
    return RunRestoreCommand(*home, settings, *clock, verb_arguments, stdout, stderr);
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
  const std::vector<std::string> report = RunOnTerminal(
      *terminal, drives, *clock, line.command == "agents", family ? &*family : nullptr, hand_over);
  terminal.reset();
  for (const std::string& text : report) {
    if (!text.empty()) std::fprintf(stderr, "clientdb: %s\n", text.c_str());
  }
  // The family's next program starts once the terminal is restored.
  if (!hand_over.empty()) return CarryOutHandOver(hand_over);
  return report.empty() ? 0 : 1;
}

}  // namespace clientdb

// clientdb-companion: the command line, and the proposal system's screen.
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/module_table.h"
#include "batch/state_file.h"
#include "companion.h"
#include "platform/environment.h"
#include "platform/home.h"
#include "platform/host_files.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "session.h"
#include "shell/command_line.h"
#include "ui/guarded_main.h"
#include "ui/window.h"

namespace clientdb {
namespace {

// The command line settles the home and the programs, then the example module or the proposal
// system's screen takes over. The screen side opens a Session, reads or builds the shared state
// and loads MODULES.FIL. A marked module there is launched before any screen is drawn; without
// one, the screen shows the received client and waits for a choice. RunOnTerminal leaves what
// comes next in one of two lists, steps or start, and CompanionProgram acts on it after closing
// the Session. Both lists empty with status 0 means a plain end.
constexpr char kUsage[] =
    "Usage: clientdb-companion [--home DIR] [--clientdb PROGRAM]\n"
    "                          [--companion STATE-FILE]\n"
    "       clientdb-companion print-proposals [--home DIR] [--companion STATE-FILE]\n"
    "       clientdb-companion --help | --version\n"
    "\n"
    "A small proposal system of the Client Database family. It keeps a\n"
    "MODULES.FIL of example modules in the Client Database's home, starts the\n"
    "Client Database with the family's state file (FAMILY.STA), shows what\n"
    "comes back, and runs the modules marked in \"Print selected proposals\".\n"
    "print-proposals is the example module: it prints the marked clients'\n"
    "names and premiums to PROPOSAL.PRN and on the screen.\n"
    "\n"
    "  --home DIR          the Client Database's home (else as clientdb finds it)\n"
    "  --clientdb PROGRAM  the Client Database (else clientdb beside this program)\n"
    "  --companion FILE    the state file handed over by a program of the family\n"
    "\n"
    "Exit status: 2 for a wrong command line.\n";

// Returns 1 so that a caller can report and leave in one statement. Code that holds an open
// Session closes it first, so the message does not land on the drawn screen.
int Fail(const std::string& message) {
  std::fprintf(stderr, "clientdb-companion: %s\n", message.c_str());
  return 1;
}

// "/opt/x/clientdb-companion" gives "/opt/x" and a bare name gives ".". A program directly under
// the root gives an empty string, which still works where "/clientdb" is appended.
std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Pads with blanks up to width but never cuts: a longer text comes back whole.
std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// What the Client Database handed back: the client summary.
std::vector<std::string> SummaryLines(const ClientSummary& s) {
  // Client number 0 stands for no client, so none of the other fields are looked at.
  if (s.client_number == 0) return {"  No client was loaded."};
  std::vector<std::string> lines = {
      "  Client:  " + s.combined_names + "  (client number " + std::to_string(s.client_number) +
          ")",
      "  Age:     " + std::to_string(s.client_age) + (s.client_sex.empty() ? "" : ", ") +
          s.client_sex,
  };
  // The home lines: the street, then city, state and ZIP, then the telephone.
  const char* const labels[] = {"  Street:  ", "  City:    ", "  Phone:   "};
  // Stops at the shorter of the two lists, so missing home lines are left out and a fourth one
  // cannot read past the labels.
  for (size_t i = 0; i < s.home_lines.size() && i < std::size(labels); ++i) {
    lines.push_back(labels[i] + s.home_lines[i]);
  }
  lines.push_back("  State:   " + s.state_code + "  " + s.state_name);
  lines.push_back("  Agent:   " + s.agent_name);
  return lines;
}

// Gives at most most + 1 lines, because the count of the rest takes a line of its own: 10 names
// with most = 3 become three names and "... and 7 more".
std::vector<std::string> ListLines(const std::vector<std::string>& names, size_t most) {
  if (names.empty()) return {"  none"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < names.size() && i < most; ++i) lines.push_back("  " + names[i]);
  if (names.size() > most) {
    lines.push_back("  ... and " + std::to_string(names.size() - most) + " more");
  }
  return lines;
}

std::vector<std::string> MarkedModuleNames(const std::vector<std::string>& table) {
  std::vector<std::string> names;
  // Record 0 is the proposal system itself, so the modules to look at begin at 1.
  for (size_t i = 1; i < table.size(); ++i) {
    const ModuleRecord record = DecodeModuleRecord(table[i]);
    std::string name = record.module_name;
    // For a name of blanks only, the search gives npos, and npos + 1 wraps to 0, so the whole name
    // is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    if (record.marked()) names.push_back(name);
  }
  return names;
}

// The first marked module: its mark taken off in MODULES.FIL, so that each
// marked module runs once, one after the other, as each hands back.
int TakeNextMarkedModule(Dos& dos, std::vector<std::string>& table) {
  // Starting at 1 also leaves 0 free as the answer for "nothing to run", which covers both no mark
  // found and a record that could not be written.
  for (size_t i = 1; i < table.size(); ++i) {
    ModuleRecord record = DecodeModuleRecord(table[i]);
    if (!record.marked()) continue;
    record.mark_word = 0;
    table[i] = EncodeModuleRecord(record, table[i]);
    if (!WriteModuleRecord(dos, ".", static_cast<int>(i), table[i])) return 0;
    return static_cast<int>(i);
  }
  return 0;
}

void DrawCompanionScreen(Session& session, const SharedState& shared, bool received,
                         const std::vector<std::string>& table) {
  Ui& ui = session.ui();
  const ColorTable& colors = shared.color_table;
  ClearScreen(ui, colors);
  DrawTitles(ui, "Client Database Family", "PROPOSAL SYSTEM", colors);
  // The first key text fills columns 1 to 71, which puts the nine characters of "[PgUp]End" at the
  // right edge of an 80-column row.
  DrawFooter(ui, Padded("[Enter]Start the Client Database", 71) + "[PgUp]End", colors);
  std::vector<std::string> lines;
  if (received) {
    lines.push_back("Received from the Client Database:");
    for (const std::string& line : SummaryLines(shared.client_summary)) lines.push_back(line);
  } else {
    lines.push_back("Started without a state file: no client was handed over.");
  }
  lines.push_back("");
  lines.push_back("Marked modules:");
  for (const std::string& line : ListLines(MarkedModuleNames(table), 3)) lines.push_back(line);
  lines.push_back("");
  lines.push_back("Marked clients:");
  const std::vector<std::string> clients = MarkedClientNames(session.dos(), shared.storage_drive);
  // Keeps the whole text within 22 lines, with one held back for the "more" line. With 6 lines so
  // far room is 15, so 40 clients show as 15 names and "... and 25 more". The test keeps the
  // unsigned subtraction from wrapping.
  const size_t room = lines.size() < 22 ? 22 - lines.size() - 1 : 1;
  for (const std::string& line : ListLines(clients, room)) lines.push_back(line);
  PutLines(ui, colors, 4, lines);
  ui.video.Locate(25, 80, 0);
  ui.video.Present();
}

// [Enter] starts the Client Database, [PgUp] or [Esc] ends.
bool WaitForChoice(Session& session) {
  while (true) {
    const KeyPress key = session.ui().keyboard.WaitKey(80, 25, 0);
    if (key.ascii == keys::kEnter) return true;
    // PgUp has no character and is known by its scan code, which counts only when ascii is 0.
    // Other keys are ignored.
    if (key.ascii == keys::kEsc || (key.ascii == 0 && key.scan == keys::kPgUp)) return false;
  }
}

// Status 0 covers three outcomes, told apart by the lists: steps filled by a launch, start filled
// for the Client Database, or neither when the user ends. Each failure closes the session before
// its message is printed.
int RunOnTerminal(const FamilyProgram& program, Session& session, std::vector<HandOverStep>& steps,
                  std::vector<std::string>& start) {
  SharedState shared;
  std::string error;
  std::string home;
  const bool received = program.state_file.has_value();
  if (received && !ReadStateFile(*program.state_file, shared, home, error)) {
    session.Close();
    return Fail(error);
  }
  if (!received) BuildCompanionState(session.dos(), session.clock(), session.monochrome(), shared);
  // Must come before ReadModulesFile, since it writes MODULES.FIL when the home has none.
  if (!PrepareFamilyFiles(session.dos(), program.self, error)) {
    session.Close();
    return Fail(error);
  }
  std::vector<std::string> table;
  if (const int code = ReadModulesFile(session.dos(), ".", table, error); code != 0) {
    session.Close();
    return Fail(error.empty() ? std::string(kModulesFileName) + ": " + DosErrorMessage(code)
                              : error);
  }
  // The table just read from disk replaces whatever a state file brought along, so the marks acted
  // on are those in MODULES.FIL.
  shared.module_table = table;

  // A batch run of "Print selected proposals": the marked modules in turn.
  if (const int next = TakeNextMarkedModule(session.dos(), shared.module_table); next > 0) {
    // If the launch does not start, control goes on to the screen. The module's mark is already
    // off by then, so it is no longer listed.
    if (session.Launch(shared, next, steps) == LaunchOutcome::kStarted) return 0;
  }
  DrawCompanionScreen(session, shared, received, shared.module_table);
  if (!WaitForChoice(session)) return 0;
  // Set before the write so that the state file carries it to the Client Database.
  shared.entered_from_companion = 1;
  const std::string state_file = JoinPath(program.home, kFamilyStateFile);
  if (!WriteStateFile(state_file, shared, program.home, error)) {
    session.Close();
    return Fail(error);
  }
  start = {"--home", program.home, "--companion", state_file};
  return 0;
}

int CompanionProgram(const FamilyProgram& program) {
  Session session(program.home);
  if (!session.ok()) return Fail(session.error());
  std::vector<HandOverStep> steps;
  std::vector<std::string> start;
  int status = 0;
  try {
    status = RunOnTerminal(program, session, steps, start);
  } catch (const EmergencyExit&) {
    // Alt-F10 or a signal: the program ends where it is.
    steps.clear();
    // status is still 0 here, so with both lists empty the code below returns without starting
    // another program.
    start.clear();
  }
  // The terminal has to be given back before another program takes it over. After a failure in
  // RunOnTerminal this is a second call, so Close must allow that.
  session.Close();
  if (status != 0) return status;
  if (!steps.empty()) return CarryOutHandOver(steps);
  if (start.empty()) return 0;
  const int code = ExecProgram(program.clientdb, start);
  // Reached only if ExecProgram comes back, which means the Client Database did not start.
  return Fail(program.clientdb + " cannot be started: " + DosErrorMessage(code));
}

}  // namespace

int RunCompanion(const FamilyProgram& program) { return CompanionProgram(program); }

}  // namespace clientdb

namespace {

// Arguments are taken from left to right and the first --help, --version or unknown one decides.
// An option without its value fails its test and ends up as an unknown argument.
int CompanionMain(int argc, char** argv) {
  using clientdb::Fail;
  clientdb::FamilyProgram program;
  std::optional<std::string> home;
  bool proposals = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(clientdb::kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::fputs(clientdb::ProgramVersionText("clientdb-companion").c_str(), stdout);
      return 0;
    } else if (arg == clientdb::kProposalCommand && i == 1) {
      proposals = true;
    } else if (arg == "--home" && i + 1 < argc) {
      home = argv[++i];
    } else if (arg == "--clientdb" && i + 1 < argc) {
      program.clientdb = clientdb::AbsolutePath(argv[++i]);
    } else if (arg == "--companion" && i + 1 < argc) {
      program.state_file = clientdb::AbsolutePath(argv[++i]);
    } else {
      Fail("unknown argument '" + std::string(arg) + "' (try --help)");
      return 2;  // a usage error
    }
  }
  program.self = clientdb::ExecutablePath();
  if (program.clientdb.empty()) program.clientdb = clientdb::Directory(program.self) + "/clientdb";

  // The home: --home, else the one the state file names, else clientdb's own choice.
  if (!home && program.state_file) {
    // Only the home's name is wanted from this reading; RunOnTerminal reads the file again for the
    // state. An empty name leaves home unset, so ChooseHomeDirectory decides.
    clientdb::SharedState ignored;
    std::string named;
    std::string error;
    if (!clientdb::ReadStateFile(*program.state_file, ignored, named, error)) return Fail(error);
    if (!named.empty()) home = named;
  }
  const clientdb::Environment environment = clientdb::ProcessEnvironment();
  const std::optional<std::string> chosen = clientdb::ChooseHomeDirectory(home, environment);
  if (!chosen) return Fail("no home directory: give --home DIR or set CLIENTDB_HOME");
  std::string notice;
  std::string error;
  if (!clientdb::PrepareHome(*chosen, clientdb::ShippedInstallationDirectory(environment), notice,
                             error)) {
    return Fail(error);
  }
  // Printed while the terminal is still in its ordinary state, before a Session is opened.
  if (!notice.empty()) std::printf("%s\n", notice.c_str());
  program.home = *chosen;
  return proposals ? clientdb::RunProposalModule(program) : clientdb::RunCompanion(program);
}

}  // namespace

int main(int argc, char** argv) {
  return clientdb::GuardedMain("clientdb-companion", [&] { return CompanionMain(argc, argv); });
}

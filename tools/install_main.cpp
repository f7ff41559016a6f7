// clientdb-install: builds the shipped installation from its readable
// sources, compiles or decompiles single files, and scrambles files.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data_file_checker.h"
#include "document_compiler.h"
#include "drive_copy.h"
#include "dos/text.h"
#include "field_editor_demo.h"
#include "installation.h"
#include "logos.h"
#include "message_compiler.h"
#include "message_viewer.h"
#include "record_table.h"
#include "sample_data.h"
#include "screen_compiler.h"
#include "shell/command_line.h"
#include "store_trial.h"
#include "text_editor_try.h"
#include "tool_files.h"
#include "ui/guarded_main.h"

namespace clientdb {
namespace {

using std::filesystem::path;

// The input is read whole before anything is written, and a failed read leaves the output alone.
// Running the command on its own result gives the first file back, since scrambling twice cancels
// out.
bool ScrambleFile(const path& input, const path& output, std::string& error) {
  std::optional<std::string> data = ReadHostFile(input, error);
  if (!data) return false;
  Scramble(*data);
  return WriteHostFile(output, *data, error);
}

// Fits BuildInstallation to the run signature of Command: its 0 for success becomes true, and the
// error goes by pointer.
bool BuildAll(const path& source_dir, const path& out_dir, std::string& error) {
  return BuildInstallation(source_dir, out_dir, &error) == 0;
}

// One row of the command table, used both for lookup in Run and for the help in PrintUsage. A row
// sets one of the two function pointers: Run tries run_arguments first and otherwise calls run
// without a null test, so a row with a null run must supply run_arguments.
struct Command {
  const char* name;
  const char* arguments;
  const char* help;
  // A command of exactly two arguments ...
  bool (*run)(const path& first, const path& second, std::string& error);
  // ... or one that checks its arguments itself.
  bool (*run_arguments)(const std::vector<std::string>& arguments, std::string& error) = nullptr;
};

// Add a subcommand with one line here.
constexpr std::array kCommands = {
    Command{"build", "SRC OUT", "build the whole installation from the sources in SRC into OUT",
            BuildAll},
    Command{"scramble", "IN OUT",
            "scramble IN into OUT (the same command unscrambles a scrambled file)", ScrambleFile},
    Command{"logo-mono", "SRC OUT", "compile a monochrome logo source into MLOGO.BIN form",
            BuildMonoLogo},
    Command{"logo-mono-source", "BIN OUT", "write the source of a monochrome logo MLOGO.BIN",
            DecompileMonoLogo},
    Command{"logo-color", "PBM OUT", "pack a 640 x 200 PBM picture into CLOGO.BIN form",
            BuildColorLogo},
    Command{"logo-color-source", "BIN OUT", "write a colour logo CLOGO.BIN as a plain PBM picture",
            DecompileColorLogo},
    Command{"messages-compile", "SRC OUT",
            "compile a message source into a message file (CLIENT.MSG)", CompileMessages},
    Command{"messages-decompile", "MSG OUT", "write the source of a message file",
            DecompileMessages},
    Command{"messages-show", "DIR BASE",
            "show every message of DIR/BASE.MSG on the terminal as the program shows it",
            ShowMessagesOnTerminal},
    Command{"screens-try", "DIR BASE",
            "edit every field of the screen system DIR/BASE on the terminal with the field editor",
            TryScreensOnTerminal},
    Command{"screens-compile", "SRC OUTDIR",
            "compile a screen system source NAME.txt into NAME.SCN, .FLD, .TOG, .HLP, .SRC, .DFT "
            "and .SRT in OUTDIR",
            CompileScreenSystem},
    Command{"screens-decompile", "NAME_BASE OUT",
            "write the source of the screen system whose files are NAME_BASE.SCN, .FLD ...",
            DecompileScreenSystem},
    Command{"notes-try", "FILE [--letter]",
            "edit the lines of the text file FILE in the notes (or letter) editor on the terminal "
            "and save them on request",
            nullptr, TryTextEditorOnTerminal},
    Command{"records", "FILE LENGTH [--scrambled]",
            "print the records of FILE as hex and text (--scrambled: unscramble each first)",
            nullptr, PrintRecords},
    Command{"check-data", "DIR [VERSION]",
            "check the data files of a storage directory, or of a PostgreSQL drive (DIR = "
            "postgresql://... or service=NAME), read only; exit 1 on any problem",
            nullptr, CheckDataCommand},
    Command{"copy-drive", "FROM TO",
            "copy a storage drive's client files whole between a directory and a PostgreSQL "
            "database (postgresql://... or service=NAME), either way, byte for byte, checked "
            "by check-data on the files' side",
            nullptr, CopyDriveCommand},
    Command{"document-add", "HOME \"CATEGORY\" \"DESCRIPTION\" SOURCE.txt [DATA-MODE]",
            "add a letter of your own: compile the UTF-8 SOURCE.txt (« » codes, ► ◄ format marks) "
            "into a "
            "document of HOME under a free name and enter it in EDIT.DIR under CATEGORY "
            "(DATA-MODE 0, the default, is the client data; n the n-th system of CLIENT.SUB)",
            nullptr, DocumentAddCommand},
    Command{"document-show", "FILE",
            "print a document (or any code page 437 text such as EDIT.DIR or CLIENT.PC) as UTF-8",
            nullptr, DocumentShowCommand},
    Command{"sample-data", "HOME N",
            "write N invented sample clients into the installation in HOME (it has no clients yet)",
            SampleDataCommand},
    Command{"store-trial", "DIR SEED LOG [--bulk]",
            "write clients into DIR in a seeded random order until killed, logging each "
            "operation begun and done (the writer of tools/kill_trials.sh)",
            nullptr, StoreTrialCommand},
    Command{"store-trial-verify", "DIR LOG",
            "check the files of DIR against a store-trial log (or \"clients N\"): the check is "
            "green and every operation reported done is there",
            nullptr, StoreTrialVerifyCommand},
};

// TEXT in lines of at most 80 bytes (so at most 80 columns, UTF-8 signs
// included), each indented by INDENT blanks.
std::string WrapLines(std::string_view text, size_t indent) {
  constexpr size_t kWidth = 80;
  // Counts bytes, not characters. A sign such as "►" takes 3 bytes in UTF-8 but one column, so a
  // line holding it may break early but does not grow wider than counted.
  auto columns = [](std::string_view word) { return word.size(); };
  std::string out;
  size_t used = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find(' ', at);
    const std::string_view word =
        text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
    // Moves past the blank, or to the end of the text after the last word, which ends the loop.
    at = blank == std::string_view::npos ? text.size() : blank + 1;
    // Two blanks in a row yield an empty word; dropping it folds runs of blanks into one.
    if (word.empty()) continue;
    // The 1 is the blank before the word. With 75 columns used, a word of 4 still fits (75 + 1 + 4
    // = 80) and one of 5 starts a new line. The word that opens a line is not measured, so one too
    // long for the width runs over instead of being split.
    if (used > 0 && used + 1 + columns(word) > kWidth) {
      out += '\n';
      used = 0;
    }
    // A count of 0 marks the start of a line, either the first or the one after a break, and calls
    // for the indent instead of a separating blank.
    if (used == 0) {
      out.append(indent, ' ');
      used = indent;
    } else {
      out += ' ';
      ++used;
    }
    out += word;
    used += columns(word);
  }
  // The closing newline is added here, so an empty text still gives one empty line.
  return out + "\n";
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: clientdb-install COMMAND ARGUMENTS\n"
               "Builds the Client Database installation from its readable sources.\n\n"
               "Commands:\n");
  for (const Command& command : kCommands) {
    const std::string usage = std::string(command.name) + " " + command.arguments;
    // Indents of 2 for the command and 6 for its help match the fixed --help and --version lines
    // printed last.
    std::fputs((WrapLines(usage, 2) + WrapLines(command.help, 6)).c_str(), out);
  }
  std::fprintf(out, "  --help\n      show this help\n  --version\n      show the version and the license\n");
}

// Picks the command and turns its outcome into the exit code: 0 for success, 1 for a command that
// failed, 2 for a wrong call. Results go to stdout and complaints to stderr.
int Run(int argc, char** argv) {
  // Recognized only as the sole argument; with more behind it, "--help" is looked up as a command
  // name and ends as unknown.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::fputs(ProgramVersionText("clientdb-install").c_str(), stdout);
    return 0;
  }
  // A call without arguments prints the same help as --help, but to stderr and with exit code 2,
  // so a script sees it as a mistake.
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  for (const Command& command : kCommands) {
    // The first row with the name wins, so names in the table have to differ.
    if (name != command.name) continue;
    std::string error;
    if (command.run_arguments != nullptr) {
      // Passes on what follows the command name. When nothing does, argv + 2 equals argv + argc
      // and the command gets an empty list.
      if (!command.run_arguments(std::vector<std::string>(argv + 2, argv + argc), error)) {
        std::fprintf(stderr, "clientdb-install: %s\n", error.c_str());
        // Such a command reports a wrong call by starting its error with "usage:". That prefix is
        // what separates exit code 2 from 1, so a command must keep to it exactly.
        return error.starts_with("usage:") ? 2 : 1;
      }
      return 0;
    }
    // Four means the program name, the command and its two arguments; the command is not started
    // with more or fewer.
    if (argc != 4) {
      std::fprintf(stderr, "clientdb-install: usage: clientdb-install %s %s\n", command.name,
                   command.arguments);
      return 2;
    }
    if (!command.run(argv[2], argv[3], error)) {
      std::fprintf(stderr, "clientdb-install: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  // Reached when no row matched, as each match above returns.
  std::fprintf(stderr, "clientdb-install: unknown command \"%s\" (see --help)\n", argv[1]);
  return 2;
}

}  // namespace
}  // namespace clientdb

// The value Run returns passes through GuardedMain as the result of the callable.
int main(int argc, char** argv) {
  return clientdb::GuardedMain("clientdb-install", [&] { return clientdb::Run(argc, argv); });
}

// The command line of clientdb: every command and every option is declared
// once, in the table of command_line.cpp, from which the parser (glibc's
// getopt_long) and the --help text are both made.
//
// Conventions: --option=value and --option value; a long option may be
// shortened while it stays unambiguous; -- ends the options; options and
// operands may follow the command in any order; --home, --help and --version
// go with every command. A usage error is one line,
//   clientdb: export: --csv needs a file name; see clientdb --help
// and exit status kUsageExitStatus.
#ifndef CLIENTDB_SHELL_COMMAND_LINE_H_
#define CLIENTDB_SHELL_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientdb {

inline constexpr int kUsageExitStatus = 2;

struct OptionDef {
  std::string_view name;   // the long name without its dashes
  std::string_view value;  // the value's name in the usage ("FILE"); empty: no value
  std::string_view needs;  // what a missing value is called ("a file name")
  std::string_view help;   // lines of the --help text, '\n' between them
};

struct CommandDef {
  std::string_view name;                 // empty: the full-screen program
  std::vector<std::string_view> usages;  // what follows the name in each usage line
  int min_operands = 0;
  int max_operands = 0;
  std::string_view operands;              // their names, for the errors ("FROM")
  std::vector<std::string_view> options;  // the options it takes besides the global ones
  std::string_view help;                  // lines of the --help text, '\n' between them
};

// The table.
const std::vector<CommandDef>& Commands();
const std::vector<OptionDef>& Options();
// The options every command takes.
const std::vector<std::string_view>& GlobalOptions();

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string command;  // empty: the full-screen program
  std::optional<std::string> home;
  // The command's own options in the order given (name without dashes,
  // value), --home, --help and --version aside.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
  std::string error;  // a usage error, as printed (without a line end)

  bool Has(std::string_view name) const;
  // The value of an option given (each is given at most once).
  std::optional<std::string> Value(std::string_view name) const;
};

// Parses argv; a wrong command line gives error (the rest is then partial).
CommandLine ParseCommandLine(int argc, char** argv);
CommandLine ParseCommandLine(const std::vector<std::string>& args);  // without argv[0]

// "clientdb: COMMAND: TEXT; see clientdb --help" (no COMMAND part when empty).
std::string UsageError(std::string_view command, std::string_view text);

// The --help text, lines at most 80 columns.
std::string HelpText();
// The --version text: the version and the license line.
std::string VersionText(std::string_view version);
// The --version text of another program of the family: its name, this
// build's version and the license line.
std::string ProgramVersionText(std::string_view program);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_COMMAND_LINE_H_

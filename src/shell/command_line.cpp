/*
 * Parses the command line in two passes of getopt_long and makes the help text from the same
 * tables. The first pass runs with the nameless entry of Commands() and stops at the first
 * operand, which is the command's name; the second runs over the rest with that command's own
 * options. Both passes fill one CommandLine, so an option repeated across them is noticed.
 * getopt_long works through global variables, so two parses must not run at the same time. An
 * error ends the parse and leaves the result partly filled.
 */
#include "shell/command_line.h"

#include <getopt.h>

#include <algorithm>

namespace clientdb {
namespace {

constexpr int kHelpColumn = 18;  // where the help of a command or option begins
#ifndef CLIENTDB_VERSION
// Used when the build defines no value. Both macros have to be string literals, because they are
// joined to neighbouring literals.
#define CLIENTDB_VERSION "0.0.0"
#endif
#ifndef CLIENTDB_LICENSE
#define CLIENTDB_LICENSE "none chosen yet (all rights reserved)"
#endif
constexpr char kLicenseLine[] = "License: " CLIENTDB_LICENSE "; there is no warranty.";

// The value getopt_long returns for option i of Options().
constexpr int kFirstOptionCode = 256;

// The empty name finds the entry of the full-screen program. The pointer leads into the static
// table and stays valid.
const CommandDef* FindCommand(std::string_view name) {
  const std::vector<CommandDef>& commands = Commands();
  const auto it = std::find_if(commands.begin(), commands.end(),
                               [name](const CommandDef& c) { return c.name == name; });
  return it == commands.end() ? nullptr : &*it;
}

// The getopt_long table of a command: its options and the global ones.
std::vector<option> LongOptions(const CommandDef& command) {
  // An option's code comes from its place in Options(), not in this table, so options left out
  // leave gaps: home is 256, companion 257, csv 258. Starting at 256 keeps the codes clear of 'h',
  // ':' and '?'. An option the command does not take is left out, which makes getopt_long report
  // it as unknown.
  std::vector<option> table;
  const std::vector<OptionDef>& options = Options();
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string_view name = options[i].name;
    const auto& own = command.options;
    const auto& global = GlobalOptions();
    if (std::find(own.begin(), own.end(), name) == own.end() &&
        std::find(global.begin(), global.end(), name) == global.end()) {
      continue;
    }
    // The names of the table are string literals, so data() ends with NUL.
    table.push_back(option{name.data(), options[i].value.empty() ? no_argument : required_argument,
                           nullptr, kFirstOptionCode + static_cast<int>(i)});
  }
  // getopt_long finds the end of the table by this zero entry.
  table.push_back(option{nullptr, 0, nullptr, 0});
  return table;
}

// "--csv" from "--csv=x" or "--cs": the option as the user wrote it.
std::string Written(const char* arg) {
  // Without an equals sign find gives npos, and substr then keeps the whole text.
  std::string text = arg == nullptr ? "" : arg;
  return text.substr(0, text.find('='));
}

// Runs getopt_long over args (args[0] being the command's name or the
// program's); stop_at_operand stops at the first operand (the command).
// Returns the index of the first argument not taken.
int ParseOptions(std::vector<char*>& args, const CommandDef& command, bool stop_at_operand,
                 CommandLine& line) {
  const std::vector<option> table = LongOptions(command);
  // The '+' stops at the first operand. Without it glibc moves the operands behind the options by
  // reordering args, so the caller has to read them from args afterwards. The ':' makes a missing
  // value come back as ':' instead of '?'.
  const std::string short_options = stop_at_operand ? "+:h" : ":h";
  const int count = static_cast<int>(args.size()) - 1;  // the last is the null pointer
  // Keeps getopt_long from printing its own messages; the errors are worded below.
  opterr = 0;
  optind = 0;  // glibc: start afresh
  for (;;) {
    const int code = getopt_long(count, args.data(), short_options.c_str(), table.data(), nullptr);
    if (code == -1) break;
    if (code == 'h') {
      line.help = true;
      continue;
    }
    if (code == ':' || code == '?') {
      // For a known option with a missing or an unwanted value, optopt holds the option's code.
      // For an unknown or ambiguous long option it is 0, and for an unknown short one it is the
      // character.
      const OptionDef* def = optopt >= kFirstOptionCode
                                 ? &Options()[static_cast<size_t>(optopt - kFirstOptionCode)]
                                 : nullptr;
      // optind has already moved past the refused long option, so the one before it is the text to
      // show. With export, "--v" fits both vcard and version and is shown as written.
      const std::string written = Written(args[static_cast<size_t>(optind - 1)]);
      if (code == ':' && def != nullptr) {
        line.error = UsageError(
            command.name, "--" + std::string(def->name) + " needs " + std::string(def->needs));
      } else if (def != nullptr) {
        line.error = UsageError(command.name, "--" + std::string(def->name) + " takes no value");
      } else if (optopt != 0 && optopt != '?') {
        line.error = UsageError(command.name, "unknown option -" + std::string(1, char(optopt)));
      } else {
        line.error = UsageError(command.name, "unknown or ambiguous option " + written);
      }
      return optind;
    }
    const OptionDef& def = Options()[static_cast<size_t>(code - kFirstOptionCode)];
    const std::string value = def.value.empty() || optarg == nullptr ? "" : optarg;
    // getopt_long accepts an empty value, so it has to be refused here.
    if (!def.value.empty() && value.empty()) {  // --home= or --csv ""
      line.error = UsageError(command.name,
                              "--" + std::string(def.name) + " needs " + std::string(def.needs));
      return optind;
    }
    // Help and version do not end the loop, so a wrong option after them still sets the error.
    if (def.name == "help") {
      line.help = true;
    } else if (def.name == "version") {
      line.version = true;
    } else if (def.name == "home") {
      // Kept apart from line.options, so --home may stand before or after the command. Given in
      // both places, it is refused in the second pass.
      if (line.home) {
        line.error = UsageError(command.name, "--home is given twice");
        return optind;
      }
      // Everything other than the global options goes into line.options once, which is what lets
      // Value return the first match.
      line.home = value;
    } else if (line.Has(def.name)) {
      line.error = UsageError(command.name, "--" + std::string(def.name) + " is given twice");
      return optind;
    } else {
      line.options.emplace_back(std::string(def.name), value);
    }
  }
  return optind;
}

// The pointers lead into the strings of storage, which must not be changed or moved while they are
// in use. getopt_long reorders the pointers, not the strings. The null pointer at the end takes
// the place of argv's.
std::vector<char*> ArgumentPointers(std::vector<std::string>& storage) {
  std::vector<char*> pointers;
  for (std::string& arg : storage) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

// text's lines, the first after the tag, the others below it, all from
// kHelpColumn.
void AddHelpEntry(std::string& out, std::string_view tag, std::string_view text) {
  // "  --home DIR" has 12 characters and is padded to 18, with the help beside it. "  --companion
  // STATE-FILE" has 24, so it gets a line of its own and the help starts below. A tag of 17 still
  // leaves one blank.
  std::string first = "  " + std::string(tag);
  if (static_cast<int>(first.size()) >= kHelpColumn) {
    out += first + "\n";
    first.clear();
  }
  first.resize(kHelpColumn, ' ');
  size_t start = 0;
  bool on_first = true;
  // Running while start is at most the size prints one line even for an empty text, so the tag is
  // not lost.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    out += (on_first ? first : std::string(kHelpColumn, ' ')) +
           std::string(text.substr(start, end - start)) + "\n";
    on_first = false;
    start = end + 1;
  }
}

}  // namespace

// An entry here is accepted only where a command or GlobalOptions() also lists its name. An empty
// value name means the option takes no value. The names have to be string literals, since
// getopt_long reads them up to the NUL. The order can change freely, as the codes are worked out
// from it at run time, but it is also the order of the help.
const std::vector<OptionDef>& Options() {
  static const std::vector<OptionDef> options = {
      {"home", "DIR", "a directory",
       "the program's directory (drive C:); else $CLIENTDB_HOME,\n"
       "else $XDG_DATA_HOME/clientdb, else ~/.local/share/clientdb"},
      {"companion", "STATE-FILE", "a state file",
       "started by a program of the family with its state file;\n"
       "the home is the one named in it unless --home is given"},
      {"csv", "FILE", "a file name", "a spreadsheet CSV file (UTF-8, RFC 4180, a header row)"},
      {"xlsx", "FILE", "a file name",
       "a spreadsheet workbook (.xlsx) with typed cells: text, dates,\n"
       "numbers"},
      {"vcard", "FILE", "a file name", "an address book: vCards (export writes vCard 4.0)"},
      {"all", "", "", "every client, not only the marked ones"},
      {"system", "NAME", "a screen system's name",
       "a row a record of that screen system (POLICY, AUTO)"},
      {"write-over", "MODE", "always or never",
       "always (the default) replaces a client of the same name,\n"
       "never keeps it"},
      {"check", "", "", "only check and list what would be refused"},
      {"separator", "SEP", "a separator (, or ; or tab)",
       "the CSV's separator: , or ; or tab (default: as the header\n"
       "shows)"},
      {"encoding", "ENC", "an encoding (utf-8 or cp1252)",
       "the CSV's encoding: utf-8 (the default) or cp1252"},
      {"truncate", "", "", "cut text longer than its field instead of refusing it"},
      {"ical", "FILE", "a file name",
       "the follow-ups, birthdays and policy anniversaries as an\n"
       "iCalendar file (birthdays and anniversaries yearly)"},
      {"from", "DATE", "a date YYYY-MM-DD", "the agenda's first day, YYYY-MM-DD (default: today)"},
      {"days", "N", "a number of days", "how many days the agenda spans (default: 7)"},
      {"kind", "KINDS", "the kinds (follow-up,renewal,birthday)",
       "which entries: follow-up, renewal, birthday, by commas"},
      {"tsv", "", "", "the agenda as tab-separated lines for other programs"},
      {"help", "", "", "show this text and end"},
      {"version", "", "", "show the version and the license and end"},
  };
  return options;
}

// LongOptions walks Options(), so a name listed here counts only if it has an entry there.
const std::vector<std::string_view>& GlobalOptions() {
  static const std::vector<std::string_view> global = {"home", "help", "version"};
  return global;
}

// The nameless entry has to stay, because ParseCommandLine uses it without a check. A usage that
// begins with a blank continues the one before it. Where max_operands is above 0, the operands
// text names them in the help and in the error for a missing one.
const std::vector<CommandDef>& Commands() {
  static const std::vector<CommandDef> commands = {
      {"", {"", "--companion STATE-FILE"}, 0, 0, "", {"companion"}, ""},
      {"agents",
       {""},
       0,
       0,
       "",
       {},
       "enter, edit and delete the agents that client records\n"
       "pick their agent from"},
      {"backup",
       {"[DIR]"},
       0,
       1,
       "DIR",
       {},
       "copy the client files, checked, into a dated folder of DIR\n"
       "(default: backups in the home)"},
      {"restore",
       {"FROM"},
       1,
       1,
       "FROM",
       {},
       "put the backup folder FROM back; the files it replaces are\n"
       "kept in a folder replaced-<date> beside them"},
      {"export",
       {"--csv FILE [--all] [--system NAME]", "--xlsx FILE [--all] [--system NAME]",
        "--vcard FILE [--all]", "--ical FILE [--from DATE] [--days N]"},
       0,
       0,
       "",
       {"csv", "xlsx", "vcard", "all", "system", "ical", "from", "days"},
       "write the marked clients (all with --all) to a CSV file or a\n"
       "workbook, one row a client (a row a record of a screen system\n"
       "with --system), or as vCards; FILE - is the standard output"},
      {"import",
       {"--csv FILE [--write-over MODE] [--check] [--truncate]",
        "  [--separator SEP] [--encoding ENC]",
        "--xlsx FILE [--write-over MODE] [--check] [--truncate]",
        "--vcard FILE [--write-over MODE] [--check] [--truncate]"},
       0,
       0,
       "",
       {"csv", "xlsx", "vcard", "write-over", "check", "separator", "encoding", "truncate"},
       "read clients from a CSV file or workbook as export writes it\n"
       "(and as spreadsheets save it back), or from\n"
       "vCards (3.0, 4.0, and 2.1 of old phones); what fails the\n"
       "record's checks is listed and not saved; FILE - is the\n"
       "standard input"},
      {"agenda",
       {"[--from DATE] [--days N] [--kind KINDS] [--tsv]"},
       0,
       0,
       "",
       {"from", "days", "kind", "tsv"},
       "the follow-ups, renewals and birthdays of the days from\n"
       "--from (today) on, --days (7) of them, one a line"},
  };
  return commands;
}

bool CommandLine::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [name](const auto& option) { return option.first == name; });
}

// An option without a value gives an empty string, which differs from the nullopt of one not
// given.
std::optional<std::string> CommandLine::Value(std::string_view name) const {
  for (const auto& [option_name, value] : options) {
    if (option_name == name) return value;
  }
  return std::nullopt;
}

std::string UsageError(std::string_view command, std::string_view text) {
  std::string line = "clientdb: ";
  if (!command.empty()) line += std::string(command) + ": ";
  return line + std::string(text) + "; see clientdb --help";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // getopt_long starts at index 1, so a program name has to fill index 0.
  std::vector<std::string> storage{"clientdb"};
  storage.insert(storage.end(), args.begin(), args.end());
  CommandLine line;
  // The options before the command, up to the first operand (or --).
  std::vector<char*> pointers = ArgumentPointers(storage);
  const CommandDef& program = *FindCommand("");
  const int first = ParseOptions(pointers, program, true, line);
  // With no operand left, the command stays empty, which means the full-screen program.
  if (!line.error.empty() || first >= static_cast<int>(storage.size())) return line;

  // Those arguments in getopt's order (it may have moved them).
  std::vector<std::string> rest;
  // The command's name becomes rest[0] and fills the program name's place in the second pass. The
  // bound leaves out the null pointer at the end.
  for (size_t i = static_cast<size_t>(first); i + 1 < pointers.size(); ++i) {
    rest.emplace_back(pointers[i]);
  }
  // After "--" nothing more is an option. In "-- export --csv x" the second pass is skipped,
  // "--csv" counts as an operand, and export refuses it as one argument too many.
  const bool after_double_dash =
      first > 0 && std::string_view(pointers[static_cast<size_t>(first) - 1]) == "--";
  const CommandDef* command = FindCommand(rest[0]);
  // An empty argument would match the nameless entry, so it is refused separately.
  if (command == nullptr || rest[0].empty()) {
    line.error = UsageError("", "unknown command '" + rest[0] + "'");
    return line;
  }
  // The first pass knows --companion as its only option besides the global ones, and that one
  // starts the full-screen program.
  if (!line.options.empty()) {
    line.error = UsageError(rest[0], "--" + line.options[0].first + " goes without a command");
    return line;
  }
  line.command = rest[0];
  std::vector<char*> command_pointers = ArgumentPointers(rest);
  int operand = 1;
  if (!after_double_dash) {
    // For "restore FROM --home D" the pointers become restore, --home, D, FROM, and the result is
    // 3, the place of the first operand.
    operand = ParseOptions(command_pointers, *command, false, line);
    if (!line.error.empty()) return line;
  }
  for (size_t i = static_cast<size_t>(operand); i + 1 < command_pointers.size(); ++i) {
    line.operands.emplace_back(command_pointers[i]);
  }
  // The operands are not counted when help or the version is asked for, so "restore --help" does
  // not complain about FROM.
  if (line.help || line.version) return line;
  const int operands = static_cast<int>(line.operands.size());
  if (operands < command->min_operands) {
    line.error = UsageError(command->name, std::string(command->operands) + " is missing");
  } else if (operands > command->max_operands) {
    // The operand at index max_operands is the first one over the limit: "backup a b" allows one
    // and names b.
    line.error = UsageError(
        command->name, "'" + line.operands[command->max_operands] + "' is one argument too many");
  }
  return line;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  // Starts at 1 to drop the program's name; the other overload puts in its own.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

// Walks both tables in their order, so a new command or option appears here without a change to
// this function. The 80 columns depend on the line breaks written in the tables, as nothing is
// wrapped here.
std::string HelpText() {
  std::string out =
      "Usage: clientdb [--home DIR] [COMMAND] [OPTION]... [OPERAND]...\n"
      "Each of these also takes --home DIR:\n";
  for (const CommandDef& command : Commands()) {
    std::string head = "clientdb";
    if (!command.name.empty()) head += " " + std::string(command.name);
    for (std::string_view usage : command.usages) {
      out += "       ";
      // One leading blank is kept as the gap after the name. In "  [--separator SEP]" the first
      // other character is at 2, so the text is taken from 1 and lines up below the options of
      // "clientdb import". Such a usage must hold more than blanks, or the position found would be
      // npos.
      if (usage.starts_with(' ')) {
        // The rest of the line before, below the command's options.
        out += std::string(head.size(), ' ') +
               std::string(usage.substr(usage.find_first_not_of(' ') - 1));
      } else {
        out += head + (usage.empty() ? "" : " " + std::string(usage));
      }
      out += "\n";
    }
  }
  out += "       clientdb --help | --version\n";
  out +=
      "\n"
      "Client Database: clients, policies, notes, follow-ups and agents of an\n"
      "independent insurance agent, in an 80 x 25 terminal. Without a command it\n"
      "opens the client file selection.\n"
      "\n"
      "Commands:\n";
  for (const CommandDef& command : Commands()) {
    // The nameless entry has a usage line above but no command to explain.
    if (command.name.empty()) continue;
    std::string tag(command.name);
    if (!command.operands.empty()) {
      // Brackets show that the operand may be left out: "backup [DIR]" but "restore FROM".
      tag += command.min_operands == 0 ? " [" + std::string(command.operands) + "]"
                                       : " " + std::string(command.operands);
    }
    AddHelpEntry(out, tag, command.help);
  }
  out += "\nOptions:\n";
  for (const OptionDef& option : Options()) {
    std::string tag = "--" + std::string(option.name);
    if (!option.value.empty()) tag += " " + std::string(option.value);
    AddHelpEntry(out, tag, option.help);
  }
  out +=
      "\n"
      "An option's value may also follow an equals sign (--csv=FILE); -- ends the\n"
      "options.\n"
      "\n"
      "Exit status: 0 done; 1 failed, refused or not all saved; 2 a wrong command\n"
      "line.\n"
      "\n"
      "Environment: CLIENTDB_CLOCK=\"YYYY-MM-DD HH:MM\" starts the clock at a fixed\n"
      "time; NO_COLOR gives the monochrome display; CLIENTDB_SHARE names the\n"
      "shipped installation copied into a new home.\n";
  return out;
}

// The caller passes the version here, while ProgramVersionText takes it from the build's macro.
// Both end with a line end, unlike a usage error.
std::string VersionText(std::string_view version) {
  return "clientdb " + std::string(version) + "\n" + kLicenseLine + "\n";
}

std::string ProgramVersionText(std::string_view program) {
  return std::string(program) + " " + CLIENTDB_VERSION + "\n" + kLicenseLine + "\n";
}

}  // namespace clientdb

/*
 * Feeds argument lists to the command line parser and compares the parsed command, home, operands
 * and option values, or the exact error text. The parser takes the words after the program name
 * and reports problems in the error field of its result, so both tables need no files and no
 * running program. A last test holds the help text against the tables of options and commands.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace clientdb {
namespace {

// A "--" ends the options, not the search for a command: in "-- restore /b" the first word after
// it is still the command, and in "restore -- --odd-name" the word with dashes becomes an operand.
TEST(CommandLineTest, CommandsOptionsAndOperandsInAnyOrder) {
  const struct {
    std::vector<std::string> args;
    const char* command;
    const char* home;  // nullptr: not given
    std::vector<std::string> operands;
    const char* csv;  // the --csv value, nullptr: not given
  } cases[] = {
      {{}, "", nullptr, {}, nullptr},
      {{"--home", "/h"}, "", "/h", {}, nullptr},
      {{"--home=/h", "agents"}, "agents", "/h", {}, nullptr},
      {{"agents", "--home", "/h"}, "agents", "/h", {}, nullptr},
      {{"backup", "/b", "--home=/h"}, "backup", "/h", {"/b"}, nullptr},
      {{"restore", "--", "--odd-name"}, "restore", nullptr, {"--odd-name"}, nullptr},
      {{"--", "restore", "/b"}, "restore", nullptr, {"/b"}, nullptr},
      {{"export", "--all", "--csv", "-"}, "export", nullptr, {}, "-"},
      {{"export", "--cs=x.csv"}, "export", nullptr, {}, "x.csv"},  // a shortened name
      {{"--home", "/h", "import", "--csv", "a b.csv"}, "import", "/h", {}, "a b.csv"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.command, c.command);
    // Presence is compared first and the value only when both sides have one, so a missing option
    // fails the check without reading an empty optional.
    EXPECT_EQ(line.home.has_value(), c.home != nullptr);
    if (c.home != nullptr && line.home) {
      EXPECT_EQ(*line.home, c.home);
    }
    EXPECT_EQ(line.operands, c.operands);
    EXPECT_EQ(line.Value("csv").has_value(), c.csv != nullptr);
    if (c.csv != nullptr && line.Value("csv")) {
      EXPECT_EQ(*line.Value("csv"), c.csv);
    }
  }
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_TRUE(ParseCommandLine({"export", "--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  // The optional is compared directly with the text, so an absent value counts as unequal.
  EXPECT_EQ(ParseCommandLine({"--companion", "s.state"}).Value("companion"), "s.state");
}

// A message starts with "clientdb:", then names the command if one is known, then the problem and
// the pointer to the help. For "--companion s agents" the command is named although it comes after
// the option, so the check waits until the command is known.
TEST(CommandLineTest, UsageErrorsInOneStyle) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--home"}, "clientdb: --home needs a directory; see clientdb --help"},
      {{"--home="}, "clientdb: --home needs a directory; see clientdb --help"},
      {{"export", "--csv"}, "clientdb: export: --csv needs a file name; see clientdb --help"},
      {{"--frob"}, "clientdb: unknown or ambiguous option --frob; see clientdb --help"},
      {{"-x"}, "clientdb: unknown option -x; see clientdb --help"},
      {{"frob"}, "clientdb: unknown command 'frob'; see clientdb --help"},
      {{"agents", "--all"},
       "clientdb: agents: unknown or ambiguous option --all; see clientdb --help"},
      {{"agents", "extra"},
       "clientdb: agents: 'extra' is one argument too many; see clientdb --help"},
      {{"restore"}, "clientdb: restore: FROM is missing; see clientdb --help"},
      {{"backup", "a", "b"}, "clientdb: backup: 'b' is one argument too many; see clientdb --help"},
      {{"export", "--all=yes"}, "clientdb: export: --all takes no value; see clientdb --help"},
      {{"--home", "/a", "--home", "/b"}, "clientdb: --home is given twice; see clientdb --help"},
      {{"--companion", "s", "agents"},
       "clientdb: agents: --companion goes without a command; see clientdb --help"},
      {{"export", "--companion", "s"},
       "clientdb: export: unknown or ambiguous option --companion; see clientdb --help"},
  };
  for (const auto& c : cases) {
    // The whole text is compared, so a change in wording or punctuation has to be made in this
    // table too.
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args[0];
  }
}

TEST(CommandLineTest, HelpFitsEightyColumnsAndNamesEveryOption) {
  const std::string help = HelpText();
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  // Runs over the parser's own tables, so an option or command added there without a line of help
  // fails here.
  for (const OptionDef& option : Options()) {
    EXPECT_NE(help.find("--" + std::string(option.name)), std::string::npos) << option.name;
  }
  for (const CommandDef& command : Commands()) {
    // The line break and two spaces make sure the command starts a line of its own; a mention
    // inside a sentence would not do.
    EXPECT_NE(help.find("\n  " + std::string(command.name)), std::string::npos) << command.name;
  }
  // 15 is the length of "clientdb 1.2.3" with its line break, so the version has to stand alone on
  // the first line.
  EXPECT_EQ(VersionText("1.2.3").substr(0, 15), "clientdb 1.2.3\n");
  EXPECT_NE(VersionText("1.2.3").find("License: "), std::string::npos);
}

}  // namespace
}  // namespace clientdb

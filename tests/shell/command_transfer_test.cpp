#include "shell/command_transfer.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "store/storage_lock.h"

namespace clientdb {
namespace {

TEST(TransferCommandTest, CommandLines) {
  const struct {
    const char* verb;
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {"export", {"--csv", "c.csv"}, true},
      {"export", {"--csv", "c.csv", "--all", "--system", "POLICY"}, true},
      {"export", {"--vcard", "c.vcf", "--all"}, true},
      {"import", {"--csv", "c.csv", "--write-over", "never", "--check"}, true},
      {"export", {}, false},
      {"export", {"--csv"}, false},
      {"export", {"--vcard", "c.vcf", "--system", "POLICY"}, false},
      {"import", {"--vcard", "c.vcf"}, false},
      {"import", {"--csv", "c.csv", "--write-over", "sometimes"}, false},
      {"import", {"--csv", "c.csv", "--all"}, false},
      {"export", {"--csv", "c.csv", "--check"}, false},
      {"import", {"--csv", "c.csv", "--separator", ";", "--encoding", "cp1252", "--truncate"}, true},
      {"import", {"--csv", "c.csv", "--separator", "|"}, false},
      {"import", {"--csv", "c.csv", "--encoding", "latin9"}, false},
      {"export", {"--csv", "c.csv", "--truncate"}, false},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto command = ParseTransferCommand(c.verb, c.args, error);
    EXPECT_EQ(command.has_value(), c.ok) << c.verb << " " << c.args.size() << ": " << error;
    if (!command) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string error;
  const auto command =
      ParseTransferCommand("import", {"--csv", "c.csv", "--write-over", "never"}, error);
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->import);
  EXPECT_EQ(command->mode, WriteMode::kNever);
  EXPECT_TRUE(command->file_path.starts_with("/"));
  EXPECT_EQ(command->file, "c.csv");
}

class CommandTransferTest : public ShellTest {
 protected:
  // Runs a command line after the verb; the exit status, with what it
  // printed in out and err.
  int Command(const std::string& verb, const std::vector<std::string>& args) {
    std::string error;
    const auto command = ParseTransferCommand(verb, args, error);
    EXPECT_TRUE(command) << error;
    if (!command) return -1;
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    FILE* out_file = open_memstream(&out_text, &out_size);
    FILE* err_file = open_memstream(&err_text, &err_size);
    const int status = RunTransferCommand(*command, drives_, h_.clock, out_file, err_file);
    fclose(out_file);
    fclose(err_file);
    out = out_text;
    err = err_text;
    std::free(out_text);
    std::free(err_text);
    return status;
  }
  std::string out;
  std::string err;
};

TEST_F(CommandTransferTest, CsvRoundTripThroughAnEmptyHome) {
  AddClient("John Doe");
  AddClient("Mary Roe");
  const std::string file = home_.Path("clients.csv");
  EXPECT_EQ(Command("export", {"--csv", file}), 0) << err;
  EXPECT_EQ(out, "0 clients exported to " + file + "\n");  // none is marked
  EXPECT_EQ(Command("export", {"--csv", file, "--all"}), 0) << err;
  EXPECT_EQ(out, "2 clients exported to " + file + "\n");
  const std::string exported = home_.Read("clients.csv");

  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 0) << err;
  EXPECT_EQ(out, "2 rows of " + file + " are good, 0 refused; nothing was changed\n");
  EXPECT_FALSE(home_.Exists("MASTER.KEY"));  // a check creates nothing
  EXPECT_EQ(Command("import", {"--csv", file}), 0) << err;
  EXPECT_EQ(out, "2 clients imported from " + file + "\n");
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
  EXPECT_EQ(Command("export", {"--csv", file}), 0) << err;  // imported clients are marked
  EXPECT_EQ(home_.Read("clients.csv"), exported);
}

// MASTER can number 32,767 clients: --check warns when the new clients of
// the good rows would not fit, and the import stops at the limit with the
// file named and the rows before it saved.
TEST_F(CommandTransferTest, AnImportPastMastersLimitIsNamed) {
  AddClient("John Doe");
  AddClient("Mary Roe");
  const std::string file = home_.Path("clients.csv");
  EXPECT_EQ(Command("export", {"--csv", file, "--all"}), 0) << err;
  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  AddClient("Ann Adams");
  MakeMasterHold(kMaxRecordNumber - 1);

  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 1);
  EXPECT_NE(err.find("2 of the good rows are new clients, but MASTER holds 32766 clients and "
                     "takes only 1 more (MASTER is full: 32,767 records)"),
            std::string::npos)
      << err;
  EXPECT_EQ(Command("import", {"--csv", file}), 1);
  EXPECT_EQ(out, "1 client imported from " + file + "\n");
  EXPECT_NE(err.find("the import stopped at " + file +
                     ":3: MASTER is full: 32,767 records; 1 row was not saved"),
            std::string::npos)
      << err;
  EXPECT_EQ(Entries("MASTER").size(), static_cast<size_t>(kMaxRecordNumber));
  EXPECT_EQ(Keys("MASTER")[1], "Doe, John");  // the made records are empty: no checker here
}

TEST_F(CommandTransferTest, RefusedRowsAndFailuresExitNonZero) {
  AddClient("John Doe");
  const std::string file = home_.Path("bad.csv");
  EXPECT_EQ(Command("export", {"--csv", file, "--all"}), 0) << err;
  std::string text = home_.Read("bad.csv");
  text += "Ann Bad" + text.substr(text.find("\r\n") + 2 + 8);  // a second row, name changed
  const size_t sex = text.rfind(",Male,");
  text.replace(sex, 6, ",Mael,");
  home_.Write("bad.csv", text);
  EXPECT_EQ(Command("import", {"--csv", file}), 1);
  EXPECT_EQ(err, file + ":3:3: Sex: one of the field's options is needed\n");
  EXPECT_EQ(out, "1 client imported from " + file + ", 1 row refused\n");

  EXPECT_EQ(Command("export", {"--csv", home_.Path("no/such/dir/x.csv")}), 1);
  EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
  EXPECT_EQ(Command("export", {"--csv", file, "--system", "NOSUCH"}), 1);
  EXPECT_NE(err.find("not a screen system"), std::string::npos) << err;
}

// The summary counts rows, not problems: a row with three faults is one
// refused row.
TEST_F(CommandTransferTest, SummaryCountsRowsAndNamesTheFileKind) {
  const std::string file = home_.Path("two.csv");
  home_.Write("two.csv",
              "Name;Sex;Age;Home State;Shoe Size\nJohn Doe;Male;40;TX;9\n"
              "Ann Bad;Mael;200;ZZ;7\n");
  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 1);
  EXPECT_EQ(out, "1 row of " + file + " is good, 1 refused; nothing was changed\n");
  EXPECT_EQ(err, file + ": column 5 \"Shoe Size\" is not a field of the client record: ignored\n" +
                     file + ":3:2: Sex: one of the field's options is needed\n" + file +
                     ":3:3: Age: a number from 0 to 120 is needed\n");
  EXPECT_EQ(Command("import", {"--csv", file, "--separator", ","}), 1);
  EXPECT_NE(err.find("Name;Sex;Age;Home State;Shoe Size"), std::string::npos) << err;

  home_.Write("win.csv", "Name,Sex,Age,Home State,Home City\r\nJos\xE9 Diaz,Male,40,TX,San Jos\xE9\r\n");
  const std::string win = home_.Path("win.csv");
  EXPECT_EQ(Command("import", {"--csv", win}), 1);
  EXPECT_EQ(err, "clientdb: " + win +
                     ":2: the file is not UTF-8; it looks like Windows-1252 (as some spreadsheets "
                     "save CSV): import it with --encoding cp1252\n");
  EXPECT_FALSE(home_.Exists("MASTER.KEY") && !Keys("MASTER").empty());
  EXPECT_EQ(Command("import", {"--csv", win, "--encoding", "cp1252"}), 0) << err;
  EXPECT_EQ(out, "1 client imported from " + win + "\n");

  // A quote that never closes ends the file there, as one refused row.
  for (const char* text : {"Name,Sex\r\n\"John Doe,Male\r\n", "\"Name,Sex\r\n"}) {
    home_.Write("broken.csv", text);
    const std::string broken = home_.Path("broken.csv");
    EXPECT_EQ(Command("import", {"--csv", broken}), 1) << text;
    EXPECT_NE(err.find(": a double quote that does not close or open a value"), std::string::npos)
        << err;
    EXPECT_NE(out.find("1 row refused"), std::string::npos) << out;
  }
}

TEST_F(CommandTransferTest, TakesTheStorageLock) {
  AddClient("John Doe");
  StorageLock other;
  ASSERT_EQ(other.Acquire(dos_, "C:"), StorageLock::Result::kHeld);
  EXPECT_EQ(Command("export", {"--vcard", home_.Path("c.vcf")}), 1);
  EXPECT_EQ(err,
            "clientdb: the client files on drive C: are in use by another Client Database "
            "program\n");
  other.Release();
  EXPECT_EQ(Command("export", {"--vcard", home_.Path("c.vcf"), "--all"}), 0) << err;
  EXPECT_NE(home_.Read("c.vcf").find("FN:John Doe\r\n"), std::string::npos);
}

}  // namespace
}  // namespace clientdb

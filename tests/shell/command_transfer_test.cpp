/*
 * Runs the export and import commands on a temporary home and compares their exit status, printed
 * text and stored clients. A command line passes through two stages, the general parser and then
 * the rules for transfers, before RunTransferCommand does the work with its output caught in
 * memory. Several tests export clients, delete the MASTER files to get an empty home, and import
 * the file again. The storage has to be free when a command runs, since a held lock makes it fail.
 */
#include "shell/command_transfer.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "store/client_loading.h"
#include "store/client_save.h"
#include "store/storage_lock.h"

namespace clientdb {
namespace {

// The transfer of a command line after "clientdb"; nullopt with error set.
std::optional<TransferCommand> Parse(const std::vector<std::string>& args, std::string& error) {
  // Errors of the general parser, such as an unknown option or a missing value, end here. Rules
  // about which options go together are left to ParseTransferCommand, which sets error itself.
  const CommandLine line = ParseCommandLine(args);
  if (!line.error.empty()) {
    error = line.error;
    return std::nullopt;
  }
  return ParseTransferCommand(line, error);
}

// Accepted and refused lines share one table. The texts that begin with "clientdb:" come from the
// general parser, and rules such as "--system goes with --csv or --xlsx" from the second stage.
TEST(TransferCommandTest, CommandLines) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {{"export", "--csv", "c.csv"}, nullptr},
      {{"export", "--csv=c.csv", "--all", "--system", "POLICY"}, nullptr},
      {{"export", "--all", "--vcard", "c.vcf"}, nullptr},
      {{"import", "--csv", "c.csv", "--write-over=never", "--check"}, nullptr},
      {{"import", "--vcard", "-"}, nullptr},
      {{"export"}, "a file is needed: --csv FILE, --xlsx FILE or --vcard FILE"},
      {{"export", "--csv"}, "clientdb: export: --csv needs a file name; see clientdb --help"},
      {{"export", "--csv="}, "clientdb: export: --csv needs a file name; see clientdb --help"},
      {{"export", "--vcard", "c.vcf", "--system", "POLICY"}, "--system goes with --csv or --xlsx"},
      {{"export", "--csv", "a", "--vcard", "b"}, "--csv, --xlsx and --vcard go one at a time"},
      {{"export", "--xlsx", "c.xlsx", "--all", "--system", "POLICY"}, nullptr},
      {{"import", "--xlsx=c.xlsx", "--truncate"}, nullptr},
      {{"export", "--xlsx", "-"}, "a workbook cannot be written to the standard output"},
      {{"import", "--xlsx", "c.xlsx", "--separator", ";"},
       "--separator and --encoding go with --csv"},
      {{"export", "--csv", "a", "--csv", "b"},
       "clientdb: export: --csv is given twice; see clientdb --help"},
      {{"import", "--csv", "c.csv", "--write-over", "sometimes"},
       "--write-over takes always or never, not 'sometimes'"},
      {{"import", "--csv", "c.csv", "--all"},
       "clientdb: import: unknown or ambiguous option --all; see clientdb --help"},
      {{"export", "--csv", "c.csv", "--check"}, "unknown or ambiguous option --check"},
      {{"export", "--csv", "c.csv", "extra"}, "'extra' is one argument too many"},
      {{"import", "--csv", "c.csv", "--separator", ";", "--encoding", "cp1252", "--truncate"},
       nullptr},
      {{"import", "--vcard", "c.vcf", "--truncate"}, nullptr},
      {{"import", "--csv", "c.csv", "--separator", "|"}, "--separator takes , or ; or tab"},
      {{"import", "--csv", "c.csv", "--encoding", "latin9"}, "--encoding takes utf-8 or cp1252"},
      {{"import", "--vcard", "c.vcf", "--encoding", "cp1252"},
       "--separator and --encoding go with --csv"},
      {{"export", "--csv", "c.csv", "--truncate"}, "unknown or ambiguous option --truncate"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto command = Parse(c.args, error);
    // Acceptance is compared in both directions, so a line that should pass but is refused fails
    // too, with its error printed.
    EXPECT_EQ(command.has_value(), c.error == nullptr) << c.args.size() << ": " << error;
    if (c.error != nullptr) {
      // Part of the message is enough here, as some rows leave out the prefix and the pointer to
      // the help.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  auto command = Parse({"import", "--csv", "c.csv", "--write-over", "never"}, error);
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->import);
  EXPECT_EQ(command->mode, WriteMode::kNever);
  // The path is made absolute, while file keeps the name as it was typed, here "c.csv".
  EXPECT_TRUE(command->file_path.starts_with("/"));
  EXPECT_EQ(command->file, "c.csv");
  command = Parse({"export", "--vcard", "-"}, error);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->file_path, "-");  // the standard output
}

// Adds a way to run a transfer and read what it printed. Both out and err are overwritten by each
// completed run, so a test has to check or copy them before the next command.
class CommandTransferTest : public ShellTest {
 protected:
  // Runs a command line after the verb; the exit status, with what it
  // printed in out and err.
  int Command(const std::string& verb, std::vector<std::string> args, std::FILE* in = stdin) {
    std::string error;
    args.insert(args.begin(), verb);
    const auto command = Parse(args, error);
    // A line that does not parse fails the test and gives -1, a status that none of the tests
    // expects, so the caller's own check fails as well.
    EXPECT_TRUE(command) << error;
    if (!command) return -1;
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    // A memory stream sets its buffer and size when it is flushed or closed, so the pointers may
    // not be read before the fclose calls below. The buffers belong to the caller, who frees them
    // after copying.
    FILE* out_file = open_memstream(&out_text, &out_size);
    FILE* err_file = open_memstream(&err_text, &err_size);
    const int status = RunTransferCommand(*command, drives_, h_.clock, out_file, err_file, in);
    fclose(out_file);
    fclose(err_file);
    // The copy stops at the first zero byte, which is enough for the text the commands print.
    out = out_text;
    err = err_text;
    std::free(out_text);
    std::free(err_text);
    return status;
  }
  std::string out;
  std::string err;
};

// An export without --all takes the marked clients only. AddClient marks none, which gives 0,
// while an import marks what it saves, so the last export finds both clients without --all.
TEST_F(CommandTransferTest, CsvRoundTripThroughAnEmptyHome) {
  AddClient("John Doe");
  AddClient("Mary Roe");
  const std::string file = home_.Path("clients.csv");
  EXPECT_EQ(Command("export", {"--csv", file}), 0) << err;
  EXPECT_EQ(out, "0 clients exported to " + file + "\n");  // none is marked
  EXPECT_EQ(Command("export", {"--csv", file, "--all"}), 0) << err;
  EXPECT_EQ(out, "2 clients exported to " + file + "\n");
  const std::string exported = home_.Read("clients.csv");

  // Removing both files together makes the home empty. Removing one would leave keys without
  // records or records without keys.
  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 0) << err;
  EXPECT_EQ(out, "2 rows of " + file + " are good, 0 refused; nothing was changed\n");
  EXPECT_FALSE(home_.Exists("MASTER.KEY"));  // a check creates nothing
  EXPECT_EQ(Command("import", {"--csv", file}), 0) << err;
  EXPECT_EQ(out, "2 clients imported from " + file + "\n");
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
  EXPECT_EQ(Command("export", {"--csv", file}), 0) << err;  // imported clients are marked
  // Equal bytes show that nothing was lost or rewritten on the way through the file and back.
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
  // The CSV file keeps Doe and Roe while MASTER starts again with Ann Adams, so both rows are new
  // clients when they are imported.
  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  AddClient("Ann Adams");
  // One below the limit, 32766 of 32767, leaves room for exactly one of the two rows.
  MakeMasterHold(kMaxRecordNumber - 1);

  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 1);
  // The check adds up the whole file before anything is saved: two new clients against one free
  // place gives the warning and status 1.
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
  // MASTER is filled up to the limit and not beyond it.
  EXPECT_EQ(Entries("MASTER").size(), static_cast<size_t>(kMaxRecordNumber));
  EXPECT_EQ(Keys("MASTER")[1], "Doe, John");  // the made records are empty: no checker here
}

TEST_F(CommandTransferTest, RefusedRowsAndFailuresExitNonZero) {
  AddClient("John Doe");
  const std::string file = home_.Path("bad.csv");
  EXPECT_EQ(Command("export", {"--csv", file, "--all"}), 0) << err;
  std::string text = home_.Read("bad.csv");
  // Copies the first data row under a new name: the end of the header plus 2 is where the row
  // starts, and 8 more skips "John Doe". The rest of the row is kept as exported and is therefore
  // valid.
  text += "Ann Bad" + text.substr(text.find("\r\n") + 2 + 8);  // a second row, name changed
  // Searching from the end finds the sex in the new row, not in John Doe's. The replacement is 6
  // characters like the original, commas included.
  const size_t sex = text.rfind(",Male,");
  text.replace(sex, 6, ",Mael,");
  home_.Write("bad.csv", text);
  EXPECT_EQ(Command("import", {"--csv", file}), 1);
  EXPECT_EQ(err, file + ":3:3: Sex: one of the field's options is needed\n");
  // A refused row does not hold back the good ones, but it does turn the exit status to 1.
  EXPECT_EQ(out, "1 client imported from " + file + ", 1 row refused\n");

  EXPECT_EQ(Command("export", {"--csv", home_.Path("no/such/dir/x.csv")}), 1);
  EXPECT_NE(err.find("cannot be written"), std::string::npos) << err;
  // The name of a screen system is not checked when the line is parsed, so NOSUCH gets as far as
  // the run and fails there.
  EXPECT_EQ(Command("export", {"--csv", file, "--system", "NOSUCH"}), 1);
  EXPECT_NE(err.find("not a screen system"), std::string::npos) << err;
  // A missing file is named as one of every kind (a workbook too, not as damaged).
  const std::string missing = home_.Path("missing.file");
  for (const char* kind : {"--csv", "--xlsx", "--vcard"}) {
    EXPECT_EQ(Command("import", {kind, missing}), 1) << kind;
    EXPECT_EQ(err, "clientdb: " + missing + " cannot be read\n") << kind;
  }
}

// The summary counts rows, not problems: a row with three faults is one
// refused row.
TEST_F(CommandTransferTest, SummaryCountsRowsAndNamesTheFileKind) {
  const std::string file = home_.Path("two.csv");
  home_.Write("two.csv",
              "Name;Sex;Age;Home State;Shoe Size\nJohn Doe;Male;40;TX;9\n"
              "Ann Bad;Mael;200;ZZ;7\n");
  // No separator is given and the file uses semicolons, so the command has to work it out from the
  // file. A forced comma below makes the header one long column name, which the message then
  // quotes.
  EXPECT_EQ(Command("import", {"--csv", file, "--check"}), 1);
  EXPECT_EQ(out, "1 row of " + file + " is good, 1 refused; nothing was changed\n");
  EXPECT_EQ(err, file + ": column 5 \"Shoe Size\" is not a field of the client record: ignored\n" +
                     file + ":3:2: Sex: one of the field's options is needed\n" + file +
                     ":3:3: Age: a number from 0 to 120 is needed\n");
  EXPECT_EQ(Command("import", {"--csv", file, "--separator", ","}), 1);
  EXPECT_NE(err.find("Name;Sex;Age;Home State;Shoe Size"), std::string::npos) << err;

  // The byte E9 is an accented e in Windows-1252, but before a space or a line end it is not valid
  // UTF-8. The space after it also ends the hex escape in the source text.
  home_.Write("win.csv",
              "Name,Sex,Age,Home State,Home City\r\nJos\xE9 Diaz,Male,40,TX,San Jos\xE9\r\n");
  const std::string win = home_.Path("win.csv");
  EXPECT_EQ(Command("import", {"--csv", win}), 1);
  EXPECT_EQ(err, "clientdb: " + win +
                     ":2: the file is not UTF-8; it looks like Windows-1252 (as some spreadsheets "
                     "save CSV): import it with --encoding cp1252\n");
  // The refused import may have created an empty MASTER or none at all; what counts is that it
  // holds no client.
  EXPECT_FALSE(home_.Exists("MASTER.KEY") && !Keys("MASTER").empty());
  EXPECT_EQ(Command("import", {"--csv", win, "--encoding", "cp1252"}), 0) << err;
  EXPECT_EQ(out, "1 client imported from " + win + "\n");

  // A quote that never closes ends the file there, as one refused row.
  for (const char* text : {"Name,Sex\r\n\"John Doe,Male\r\n", "\"Name,Sex\r\n"}) {
    // One text leaves the quote open in a data row, the other already in the header, and both have
    // to end with the same message and count.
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
  // The lock is held by an object in this same process, and the command is still refused. So it
  // has to be released before the second export can run.
  StorageLock other;
  ASSERT_EQ(other.Acquire(dos_, "C:"), StorageLock::Result::kHeld);
  EXPECT_EQ(Command("export", {"--vcard", home_.Path("c.vcf")}), 1);
  EXPECT_EQ(err,
            "clientdb: the client files on drive C: are in use by another Client Database "
            "program\n");
  other.Release();
  // The export now needs --all, because John Doe is not marked and would otherwise be left out of
  // the file.
  EXPECT_EQ(Command("export", {"--vcard", home_.Path("c.vcf"), "--all"}), 0) << err;
  EXPECT_NE(home_.Read("c.vcf").find("FN:John Doe\r\n"), std::string::npos);
}

// The cards without their REV lines (the update stamps of a new import).
std::string WithoutRevisions(std::string cards) {
  // Cuts from "REV:" up to and including the line end, where the 2 stands for the line end's two
  // characters. The search goes on from the same position because the following text has moved up.
  // A REV line has to end in a carriage return and line feed.
  for (size_t at = cards.find("REV:"); at != std::string::npos; at = cards.find("REV:", at)) {
    cards.erase(at, cards.find("\r\n", at) + 2 - at);
  }
  return cards;
}

TEST_F(CommandTransferTest, VCardRoundTripKeepsTheUids) {
  {
    // Saves the two clients through the store itself, as the test needs values of its own for sex,
    // birth date, address and phone. The block closes this setup before the first command runs.
    StoreSetup setup(drives_);
    for (const char* name : {"John Doe", "Mary Roe"}) {
      // Clears all fields before each client, so that nothing typed for John Doe is carried into
      // Mary Roe's record.
      ClearClientFields(setup.shell().tables);
      setup.shell().tables.field_values[4][1] = name;
      setup.shell().tables.field_values[4][3] = name[0] == 'J' ? "Male" : "Female";
      setup.shell().tables.field_values[4][4] = "061587";
      setup.shell().tables.field_values[4][5] = "38";
      setup.shell().tables.field_values[4][21] = "12 Oak St";
      setup.shell().tables.field_values[4][22] = "Davis";
      setup.shell().tables.field_values[4][23] = "CA";
      setup.shell().tables.field_values[4][26] = "555";
      setup.shell().tables.field_values[4][27] = "0101";
      int number = 0;
      Shell& shell = setup.shell();
      ASSERT_EQ(SaveClient(shell.store_env, shell.master, shell.tables, SaveRequest{}, number),
                SaveResult::kSaved);
    }
  }
  const std::string file = home_.Path("c.vcf");
  EXPECT_EQ(Command("export", {"--vcard", file, "--all"}), 0) << err;
  EXPECT_EQ(out, "2 clients exported to " + file + "\n");
  const std::string cards = home_.Read("c.vcf");
  // The export creates this file. The second export then writes the same bytes, which it could not
  // do if it made new UIDs each time.
  EXPECT_TRUE(home_.Exists("CLIENTDB.UID"));
  EXPECT_EQ(Command("export", {"--vcard", file, "--all"}), 0) << err;
  EXPECT_EQ(home_.Read("c.vcf"), cards);  // the same UIDs and REVs again

  // CLIENTDB.UID is left in place; just the clients themselves are taken away.
  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  EXPECT_EQ(Command("import", {"--vcard", file, "--check"}), 0) << err;
  EXPECT_EQ(out, "2 cards of " + file + " are good, 0 refused; nothing was changed\n");
  EXPECT_EQ(Command("import", {"--vcard", file}), 0) << err;
  EXPECT_EQ(out, "2 clients imported from " + file + "\n");
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
  EXPECT_EQ(Command("export", {"--vcard", file}), 0) << err;  // imported clients are marked
  // The import stamps the clients anew, so the REV lines may differ. All other lines, the UIDs
  // among them, have to be the same as before.
  EXPECT_EQ(WithoutRevisions(home_.Read("c.vcf")), WithoutRevisions(cards));
  // Both clients are stored already, so "never" saves none of the cards and counts them as kept,
  // and the status is still 0.
  EXPECT_EQ(Command("import", {"--vcard", file, "--write-over", "never"}), 0) << err;
  EXPECT_EQ(out, "0 clients imported from " + file + ", 2 kept as they were\n");
}

TEST_F(CommandTransferTest, PhoneCardsWithQuotedPrintableAndACardThatLacksRequiredFields) {
  // The sample is read from the source tree through a path that the build supplies. The home
  // receives no copy of it.
  const std::string file =
      std::string(CLIENTDB_SOURCE_DIR) + "/tests/shell/data/phone_contacts.vcf";
  EXPECT_EQ(Command("import", {"--vcard", file, "--check"}), 0) << err;
  // A check words the result as what would happen, while the import below says what was done. A
  // card that lacks required fields counts as good in both, and the status stays 0.
  EXPECT_EQ(out, "3 cards of " + file +
                     " are good, 0 refused; 1 client lacks Sex, Age and Home State: it would be "
                     "marked (complete it on the record screen); nothing was changed\n");
  EXPECT_EQ(err, file + ":27: Bob Stone: would be saved without Sex, Age and Home State (the card "
                        "has no GENDER of M or F, no BDAY, no home address with a state)\n");
  EXPECT_EQ(Command("import", {"--vcard", file}), 0) << err;
  EXPECT_EQ(out, "3 clients imported from " + file +
                     "; 1 client lacks Sex, Age and Home State: it is marked (complete it on the "
                     "record screen)\n");
  EXPECT_EQ(err, file + ":27: Bob Stone: saved without Sex, Age and Home State (the card has no "
                        "GENDER of M or F, no BDAY, no home address with a state)\n");
  // The u with two dots is stored as the single byte 81, as in the DOS code pages 437 and 850, and
  // not as the two bytes of UTF-8.
  EXPECT_EQ(Keys("MASTER"),
            (std::vector<std::string>{"Lee, Ann", "M\x81ller, J\x81rgen", "Stone, Bob"}));
  // Marked as every imported client, and stored with the three fields blank.
  EXPECT_EQ(Command("export", {"--csv", "-"}), 0) << err;
  // The line end in front ties the match to the start of a row. The empty values after "Bob" are
  // the fields his card could not supply.
  EXPECT_NE(out.find("\r\nBob Stone,Bob,,,,"), std::string::npos) << out;
  ExpectSoundFiles();
  const std::string cards = home_.Path("back.vcf");
  EXPECT_EQ(Command("export", {"--vcard", cards}), 0) << err;
  const std::string text = home_.Read("back.vcf");
  // On the way out the stored bytes become UTF-8 again. The comma in the company name is written
  // with a backslash before it, since a plain comma separates values in a vCard.
  for (const char* line : {"FN:Jürgen Müller\r\n", "GENDER:M\r\n", "BDAY:19700301\r\n",
                           "ADR;TYPE=home:;;Straße 1;Sacramento;CA;95814;\r\n",
                           "TEL;TYPE=home,voice;VALUE=text:(916) 555-0101\r\n",
                           "TEL;TYPE=work,voice;VALUE=text:(916) 555-0123 ext. 204\r\n",
                           "TEL;TYPE=cell;VALUE=text:(916) 555-0199\r\n",
                           "ORG:Lee & Sons\\, Inc.\r\n", "EMAIL:ann@example.com\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

// A phone's card of a client stored whole replaces the client's record but
// never blanks the sex, the date of birth and age, or the state it lacks;
// cards that lack them in other ways (no year in BDAY, a blank GENDER) are
// saved incomplete, the others as they come.
TEST_F(CommandTransferTest, PhoneCardsNeverBlankWhatIsStored) {
  // Gives Ann Lee a complete record first, so that the phone's card meets stored values it could
  // blank.
  const std::string whole = home_.Path("whole.vcf");
  home_.Write("whole.vcf",
              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nGENDER:F\r\nBDAY:19851123\r\n"
              "ADR;TYPE=home:;;12 Oak St;Davis;CA;95616;\r\nEND:VCARD\r\n");
  ASSERT_EQ(Command("import", {"--vcard", whole}), 0) << err;
  const std::string phone = home_.Path("phone.vcf");
  // Ann's second card brings just a mobile number. Tom's is new, with a birthday that has no year
  // and an empty GENDER, but with a state.
  home_.Write("phone.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL;TYPE=CELL:(530) 555-0142\r\n"
              "END:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Tom Ray\r\nBDAY:--0315\r\nGENDER:\r\n"
              "ADR;TYPE=home:;;1 Elm St;Reno;NV;89501;\r\nEND:VCARD\r\n");
  EXPECT_EQ(Command("import", {"--vcard", phone}), 0) << err;
  // Both cards are saved, yet one client is reported: Ann's card lacks the same fields, but her
  // record still has them.
  EXPECT_EQ(out, "2 clients imported from " + phone +
                     "; 1 client lacks Sex and Age: it is marked (complete it on the record "
                     "screen)\n");
  EXPECT_EQ(err, phone + ":6: Tom Ray: saved without Sex and Age (the card has no GENDER of M or "
                         "F, a BDAY without a year)\n");
  EXPECT_EQ(Command("export", {"--csv", "-", "--all"}), 0) << err;
  // The birthday 19851123 is stored as month, day and year, 112385. No card states the age, so 41
  // has to come from the date. The new number on the next line shows that her record was still
  // updated.
  EXPECT_NE(out.find("\r\nAnn Lee,Ann,Female,112385,41,"), std::string::npos) << out;
  EXPECT_NE(out.find(",(530) 555-0142,"), std::string::npos) << out;
  // A day and month without a year are not stored in part: sex, birth date and age all stay blank
  // for Tom.
  EXPECT_NE(out.find("\r\nTom Ray,Tom,,,,"), std::string::npos) << out;
  ExpectSoundFiles();
}

TEST_F(CommandTransferTest, StandardOutputAndInput) {
  AddClient("John Doe");
  EXPECT_EQ(Command("export", {"--csv", "-", "--all"}), 0) << err;
  // When the file goes to the standard output, the summary moves to the error stream, so that it
  // cannot end up inside the CSV data.
  EXPECT_TRUE(out.starts_with("Name,")) << out;  // the file itself
  EXPECT_EQ(err, "1 client exported to the standard output\n");
  // A copy is needed because the next command overwrites out, and the input stream below reads
  // straight from this string, which has to live until the stream is closed.
  const std::string csv = out;

  std::filesystem::remove(home_.Path("MASTER.KEY"));
  std::filesystem::remove(home_.Path("MASTER.DTA"));
  // The cast is needed because fmemopen takes a pointer to changeable memory. The stream is opened
  // for reading, so the text is not written to.
  FILE* in = fmemopen(const_cast<char*>(csv.data()), csv.size(), "r");
  EXPECT_EQ(Command("import", {"--csv", "-"}, in), 0) << err;
  fclose(in);
  // With the file on the input side the standard output is free again, and the summary goes there
  // as usual.
  EXPECT_EQ(out, "1 client imported from the standard input\n");
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Doe, John"});
}

}  // namespace
}  // namespace clientdb

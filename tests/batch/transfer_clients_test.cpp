/*
 * Drives the client transfer through scripted keys and checks the pages it shows and the files it
 * leaves on the home and transfer drives. The first tests cover the questions and the boxes that
 * stop a transfer early, with no, one or two removable drives. The later ones export, often alter
 * or empty one side, import again and compare. Transfer gives false when the keys run out while a
 * question or box still waits, and that page can then be read; it gives true when the transfer has
 * ended by itself. A home is emptied only between master_.Close() and OpenStorage().
 */
#include "batch/transfer_clients.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/storage_lock.h"
#include "transfer_fixture.h"

namespace clientdb {
namespace {

// Keys through the questions with one removable drive (no drive question).
constexpr char kStandardAlways[] = "{Enter}{Enter}{Enter}";  // format, mode, diskette
// The ASCII export has no write-over question, so it takes one answer fewer than the import below.
constexpr char kAsciiExport[] = "{Down}{Enter}{Enter}";      // format, diskette
// Format, write-over mode, diskette. The first row of the mode menu is taken as it stands; one
// {Down} more would choose Never.
constexpr char kAsciiImportAlways[] = "{Down}{Enter}{Enter}{Enter}";

// Removes the client files of the home, as on a new storage drive.
void EmptyHome(const TempDirectory& root) {
  // Goes by extension and removes only the .KEY and .DTA files; anything else in the home stays.
  // Callers close master_ first and open the storage again afterwards, which gives them empty
  // client files.
  for (const auto& entry : std::filesystem::directory_iterator(root.Path("home"))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".KEY" || ext == ".DTA") std::filesystem::remove(entry.path());
  }
}

class TransferQuestionsTest : public TransferTest {};

TEST_F(TransferQuestionsTest, OneRemovableDriveAsksNoDrive) {
  EXPECT_FALSE(Transfer(TransferDirection::kExport, ""));
  EXPECT_TRUE(Shows("Export Format:")) << Page();
  EXPECT_TRUE(Shows("Standard File"));
  EXPECT_FALSE(Shows("Export to:"));
}

TEST_F(TransferQuestionsTest, StorageOnTheOnlyRemovableDriveEndsAtOnce) {
  // With the storage on A: no other removable drive is left, so the transfer ends with a box
  // instead of a question. The second run answers that box and must report the transfer as
  // cancelled.
  OpenStorage("A:");
  EXPECT_FALSE(Transfer(TransferDirection::kImport, ""));
  EXPECT_TRUE(Shows("The transfer drive must differ from the Client Storage drive.")) << Page();
  bool cancelled = false;
  EXPECT_TRUE(Transfer(TransferDirection::kImport, "{Enter}", &cancelled));
  EXPECT_TRUE(cancelled);
}

TEST_F(TransferQuestionsTest, WriteOverMenusByFormatAndDirection) {
  // Each row stops after a few keys and looks at the page that is waiting then. A null not_shown
  // means there is nothing to rule out.
  const struct {
    TransferDirection direction;
    const char* keys;
    const char* shown;
    const char* not_shown;
  } cases[] = {
      {TransferDirection::kImport, "{Enter}", "Older Files Only", nullptr},
      {TransferDirection::kExport, "{Enter}", "Older Files Only", nullptr},
      {TransferDirection::kImport, "{Down}{Enter}", "Never", "Older Files Only"},
      {TransferDirection::kExport, "{Down}{Enter}",
       "Insert the target diskette in drive A:", "Write-Over Mode"},
      {TransferDirection::kImport, "{F1}", "Select the format of the transfer", nullptr},
      {TransferDirection::kImport, "{Enter}{F1}", "Select what happens when a client file",
       nullptr},
      // [PgUp] on the write-over menu goes back to the format menu, without it.
      {TransferDirection::kImport, "{Enter}{PgUp}", "Import Format:", "Write-Over Mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(Transfer(c.direction, c.keys));
    EXPECT_TRUE(Shows(c.shown)) << Page();
    if (c.not_shown != nullptr) {
      EXPECT_FALSE(Shows(c.not_shown)) << Page();
    }
  }
}

TEST_F(TransferQuestionsTest, MessagesThatEndTheTransferBeforeItStarts) {
  // No import file on the diskette.
  EXPECT_FALSE(Transfer(TransferDirection::kImport, kStandardAlways));
  // The standard import looks for the client files and the ASCII import for its text file. Both
  // answer with the same message when theirs is missing.
  EXPECT_TRUE(Shows("No import file was found on the transfer drive.")) << Page();
  EXPECT_FALSE(Transfer(TransferDirection::kImport, kAsciiImportAlways));
  EXPECT_TRUE(Shows("No import file was found on the transfer drive.")) << Page();

  // Clients on the diskette, none marked.
  DataFile usb;
  ASSERT_EQ(
      usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadWrite, kTransferVersion, MasterLength()),
      kDosOk);
  // The last argument leaves the client unmarked. The files now exist, so the import gets past the
  // message above and stops at the marks.
  AddClient(usb, "John Doe", false);
  usb.Close();
  EXPECT_FALSE(Transfer(TransferDirection::kImport, kStandardAlways));
  EXPECT_TRUE(Shows("No client files are marked.")) << Page();

  // Data files of another record length.
  std::filesystem::remove(root_.Path("usb/MASTER.KEY"));
  std::filesystem::remove(root_.Path("usb/MASTER.DTA"));
  // Makes a new pair of files with 10-byte records in place of MasterLength(), after the old pair
  // has been removed.
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadWrite, kTransferVersion, 10),
            kDosOk);
  usb.Close();
  bool cancelled = false;
  // One more {Enter} answers the box, and the transfer then ends as cancelled. The run after it
  // leaves that key out, so that the wording of the box can still be read.
  EXPECT_TRUE(
      Transfer(TransferDirection::kExport, std::string(kStandardAlways) + "{Enter}", &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(Transfer(TransferDirection::kExport, kStandardAlways));
  EXPECT_TRUE(Shows("belong to another version")) << Page();
}

class NoDriveTest : public TransferTest {
 protected:
  // The argument is the number of removable drives; 0 leaves the transfer without a drive to
  // offer.
  NoDriveTest() : TransferTest(0) {}
};

TEST_F(NoDriveTest, NamesTheSettingToAdd) {
  EXPECT_FALSE(Transfer(TransferDirection::kExport, ""));
  // The box shows the setting the user would have to add, as a line that can be copied.
  EXPECT_TRUE(Shows("A: = /media/usb")) << Page();
  bool cancelled = false;
  EXPECT_TRUE(Transfer(TransferDirection::kImport, "{Enter}", &cancelled));
  EXPECT_TRUE(cancelled);
}

class TwoDrivesTest : public TransferTest {
 protected:
  TwoDrivesTest() : TransferTest(2) {}
};

TEST_F(TwoDrivesTest, DriveQuestionWithTheDrivesAndBack) {
  EXPECT_FALSE(Transfer(TransferDirection::kImport, ""));
  EXPECT_TRUE(Shows("Import from:")) << Page();
  EXPECT_TRUE(Shows("A:"));
  bool cancelled = false;
  // The drive question comes first when there are two drives, so going back from it leaves the
  // transfer altogether.
  EXPECT_TRUE(Transfer(TransferDirection::kImport, "{PgUp}", &cancelled));
  EXPECT_TRUE(cancelled);
  // [Space] takes B:; [PgUp] on the format menu comes back to the question.
  EXPECT_FALSE(Transfer(TransferDirection::kExport, "{Space}{Enter}{Down}{Enter}"));
  EXPECT_TRUE(Shows("Insert the target diskette in drive B:")) << Page();
  EXPECT_FALSE(Transfer(TransferDirection::kExport, "{Enter}{PgUp}"));
  EXPECT_TRUE(Shows("Export to:")) << Page();
}

TEST_F(TwoDrivesTest, StorageDriveChosenAsTransferDriveAsksAgain) {
  OpenStorage("A:");
  // [Enter] takes A:, the drive that is offered first and that holds the storage here. With a
  // second drive to choose from, closing the box leads back to the question, where the test with a
  // single drive ends the transfer.
  EXPECT_FALSE(Transfer(TransferDirection::kExport, "{Enter}"));
  EXPECT_TRUE(Shows("must differ")) << Page();
  EXPECT_FALSE(Transfer(TransferDirection::kExport, "{Enter}{Enter}"));
  EXPECT_TRUE(Shows("Export to:")) << Page();
}

class StandardTransferTest : public TransferTest {};

TEST_F(StandardTransferTest, ExportAndImportIntoAnEmptyHomeGiveTheSameFiles) {
  agent_ = "Ann Agent";
  AddAgent("C:.\\", "Ann Agent", "Acme Agency");
  AddAgent("C:.\\", "Bob Broker", "Other Agency");  // nobody's agent: stays at home
  AddClient(master_, "John Doe", true, {"first note", "second note"}, {"Life 1", "Life 2"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  AddClient(master_, "Zed Zulu", false, {"not exported"}, {"Auto 9"});
  // Starts as true, so the check below proves that Transfer itself has set it to false.
  bool cancelled = true;
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kStandardAlways, &cancelled)) << Page();
  EXPECT_FALSE(cancelled);
  ExpectSound("A:");

  DataFile usb;
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  // Entries are kept by last name, then first name, and only the marked clients are there. Zed has
  // no mark and stays at home.
  EXPECT_EQ(Keys(usb), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  usb.Close();
  // Kept as the reference for the way back. Zed and the second agent never reach the diskette, so
  // the home that is filled from it has to match this dump and not its own earlier state.
  const std::string exported = Dump("A:");
  EXPECT_NE(exported.find("first note/second note/"), std::string::npos);
  EXPECT_NE(exported.find("AGENT|Agent, Ann"), std::string::npos);
  EXPECT_EQ(exported.find("Broker"), std::string::npos);

  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kStandardAlways, &cancelled)) << Page();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(master_.entry_count(), 2);  // MASTER reopened: the new entries are seen
  EXPECT_EQ(Dump("C:.\\"), exported);
  ExpectSound("C:.\\");
  // The source of an import must also be in order afterwards.
  ExpectSound("A:");
}

// A client or policy on the transfer drive that the record screen would not
// store stays there; the others are imported and the box names the refused.
TEST_F(StandardTransferTest, ImportLeavesOutRecordsTheRecordScreenRefuses) {
  AddClient(master_, "John Doe", true, {}, {"Life 1"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kStandardAlways)) << Page();
  // On the stick: Mary's home state becomes "ZZ", John's policy gets a
  // face amount of 0 (as another program might have written them).
  DataFile usb;
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadWrite, kTransferVersion,
                     MasterLength()),
            kDosOk);
  // A copy, so that splitting records and planting bad values does not disturb the fixture's own
  // tables.
  ScreenTables work = tables_;
  std::string record;
  // Mary was exported second, so hers is record 2. The name is checked before anything is changed,
  // so a different order would stop the test here.
  ASSERT_TRUE(usb.ReadRecord(2, record));
  SplitRecord(4, 5, record, work);
  ASSERT_EQ(work.field_values[4][1], "Mary Roe");
  work.field_values[4][23] = "ZZ";
  SaveRequest replace;
  // The client is already on the diskette under the same name, so the save has to be allowed to
  // replace her.
  replace.replace_existing = true;
  int number = 0;
  ASSERT_EQ(SaveClient(*env_, usb, work, replace, number), SaveResult::kSaved);
  // Only marked clients are imported. Without the mark Mary would be passed over silently and
  // never come before the check that is to refuse her.
  EXPECT_TRUE(usb.WriteBatchFlag(2, 1));
  usb.Close();
  const TransferSystem& policy = System("POLICY");
  DataFile usb_policy;
  ASSERT_EQ(usb_policy.Open(*dos_, "A:POLICY", DataFile::Access::kReadWrite, kTransferVersion,
                            RecordSize(policy.first_screen, policy.last_screen, tables_)),
            kDosOk);
  KeyEntry entry;
  ASSERT_TRUE(usb_policy.ReadEntry(1, entry));
  // The entry is found by its place in the key order and leads to the record through its number;
  // the two numbers need not be equal.
  ASSERT_TRUE(usb_policy.ReadRecord(entry.record_number, record));
  SplitRecord(policy.first_screen, policy.last_screen, record, work);
  ASSERT_EQ(work.field_values[policy.first_screen][1], "Life 1");
  work.field_values[policy.first_screen][2] = "0";
  ASSERT_EQ(SaveScreenRecord(*env_, usb_policy, work, policy.first_screen, policy.last_screen, 1,
                             replace),
            SaveResult::kSaved);
  usb_policy.Close();

  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  EXPECT_FALSE(Transfer(TransferDirection::kImport, kStandardAlways));
  EXPECT_TRUE(Shows("2 records were not imported: the record screen refuses")) << Page();
  // The numbers are the screen within the system and the field on it. The value set in field 2 of
  // the first policy screen is reported as 1.2, and Mary's field 23 on master screen 4 as 1.23.
  EXPECT_TRUE(Shows("John Doe, POLICY: field 1.2: The face amount must not be zero.")) << Page();
  EXPECT_TRUE(Shows("Mary Roe: field 1.23: You must enter a valid two-letter state")) << Page();
  // John is stored although his policy is refused. Mary's policy is sound but stays behind with
  // her, which is why the policy file below is empty.
  EXPECT_EQ(Keys(master_), std::vector<std::string>{"Doe, John"});
  DataFile home_policy;
  ASSERT_EQ(home_policy.Open(*dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(home_policy.entry_count(), 0);
}

TEST_F(StandardTransferTest, FullTargetStopsWithMessageAndKeepsWhatWasCopied) {
  for (const char* name : {"Ann Able", "Bob Baker", "Cy Cole"}) AddClient(master_, name);
  int records_left = 1;
  // Stands in for the disk's free space. Drives count from 1 here, so 1 is A:, and the other
  // drives always have room. The first query for A: sees the counter at 1 and reports 100 free
  // clusters; from the second query on it reports 0, so one client fits and the next does not.
  env_->free_space = [&records_left](int drive) {
    if (drive != 1) return DosFreeSpaceInfo{100000, 100000, 512, 8};
    return DosFreeSpaceInfo{records_left-- > 0 ? 100u : 0u, 100000, 512, 8};
  };
  EXPECT_FALSE(Transfer(TransferDirection::kExport, kStandardAlways));
  EXPECT_TRUE(Shows("The transfer was stopped: the target drive is full")) << Page();
  // The function refers to the local counter, so it must not stay in the environment after the
  // test. It would also go on reporting a full drive.
  env_->free_space = nullptr;
  DataFile usb;
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  // Clients are copied in key order, so the one that fitted is Ann. What was written before the
  // stop must still form a sound set of files.
  EXPECT_EQ(Keys(usb), std::vector<std::string>{"Able, Ann"});
  ExpectSound("A:");
}

TEST_F(StandardTransferTest, TransferDriveInUseByAnotherProgram) {
  AddClient(master_, "Ann Able");
  DataFile usb;
  ASSERT_EQ(
      usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadWrite, kTransferVersion, MasterLength()),
      kDosOk);
  usb.Close();
  // Holds the lock on A: until the end of the test, in the place of a second program. The empty
  // MASTER made above shows afterwards that nothing was copied.
  StorageLock other;
  ASSERT_EQ(other.Acquire(*dos_, "A:"), StorageLock::Result::kHeld);
  EXPECT_FALSE(Transfer(TransferDirection::kExport, kStandardAlways));
  EXPECT_TRUE(Shows("The client files on drive A: are in use")) << Page();
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(usb.entry_count(), 0);
}

TEST_F(StandardTransferTest, DamagedTransferDriveIsNamedAndNotWritten) {
  AddClient(master_, "Ann Able");
  DataFile usb;
  ASSERT_EQ(
      usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadWrite, kTransferVersion, MasterLength()),
      kDosOk);
  usb.Close();
  std::string header = root_.Read("usb/MASTER.KEY");
  header[0] = 3;  // three entries that the key file does not hold
  root_.Write("usb/MASTER.KEY", header);
  EXPECT_FALSE(Transfer(TransferDirection::kExport, kStandardAlways));
  EXPECT_TRUE(Shows("The client files on drive A: are damaged:")) << Page();
  // The damaged file must keep every byte, including the wrong count; the export may neither
  // repair it nor add to it.
  EXPECT_EQ(root_.Read("usb/MASTER.KEY"), header);
}

TEST_F(StandardTransferTest, EscStopsAfterTheCurrentClient) {
  for (const char* name : {"Ann Able", "Bob Baker", "Cy Cole"}) AddClient(master_, name);
  // [Esc] is already waiting when the copying begins. The client in hand is finished first, so one
  // complete client arrives and the transfer ends without a box.
  ASSERT_TRUE(Transfer(TransferDirection::kExport, std::string(kStandardAlways) + "{Esc}"))
      << Page();
  DataFile usb;
  ASSERT_EQ(usb.Open(*dos_, "A:MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(Keys(usb), std::vector<std::string>{"Able, Ann"});
}

class AsciiTransferTest : public TransferTest {
 protected:
  std::vector<std::string> FileLines() {
    std::string text = root_.Read("usb/ASCII.DB");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Replaces the whole file and ends every line with CR LF, so lines taken from FileLines can be
  // changed and put back.
  void WriteFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    root_.Write("usb/ASCII.DB", text);
  }
};

TEST_F(AsciiTransferTest, RoundTripThroughAnEmptyHome) {
  AddClient(master_, "John Doe", true, {}, {"Life 1", "Life 2"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  AddClient(master_, "Zed Zulu", false, {}, {"Auto 9"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  const std::vector<std::string> lines = FileLines();
  // John, his two policies, Mary and her policy. A client's policies follow directly behind the
  // client, which puts Mary at index 3.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].starts_with("\"John Doe\",\"Mr. Doe\",\"Male\",\"061587\",39,")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("*POLICY*\"Life 1\",100000,\"Acme Life\"")) << lines[1];
  EXPECT_TRUE(lines[3].starts_with("\"Mary Roe\"")) << lines[3];
  // Taken from the home and not from the diskette: it includes Zed, who is not in the file. He is
  // added again by hand below, before the import, so that the two dumps can match.
  const std::string before = Dump("C:.\\");

  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  AddClient(master_, "Zed Zulu", false, {}, {"Auto 9"});  // not in the file: stays as it is
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kAsciiImportAlways)) << Page();
  EXPECT_EQ(Dump("C:.\\"), before);
  ExpectSound("C:.\\");
}

// Only the marked clients' records are read: a record that cannot be read
// of a client that is not marked stops nothing.
TEST_F(AsciiTransferTest, AnUnreadableUnmarkedRecordDoesNotStopTheExport) {
  // "Adams, Ann" sorts before "Doe, John", so entry 1 is hers and the export comes to her first.
  AddClient(master_, "Ann Adams", false);
  AddClient(master_, "John Doe", true);
  KeyEntry entry;
  ASSERT_TRUE(master_.ReadEntry(1, entry));
  entry.record_number = 0;  // no record can be read for Ann
  ASSERT_TRUE(master_.WriteEntry(1, entry));
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  EXPECT_FALSE(Shows("The transfer was stopped")) << Page();
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("\"John Doe\"")) << lines[0];
}

TEST_F(AsciiTransferTest, InvalidLineEndsTheImportAndBlankLinesCount) {
  AddClient(master_, "John Doe", true, {}, {"Life 1"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 4u);
  master_.Close();
  EmptyHome(root_);
  OpenStorage();

  // John, his policy, two blank lines, a broken line, then Mary.
  WriteFile({lines[0], lines[1], "", "   ", "\"Broken", lines[2], lines[3]});
  EXPECT_FALSE(Transfer(TransferDirection::kImport, kAsciiImportAlways));
  EXPECT_TRUE(Shows("Invalid data on line: 5")) << Page();
  // What was read before the broken line stays stored. Mary comes after it and is never reached.
  EXPECT_EQ(Keys(master_), std::vector<std::string>{"Doe, John"});

  // Blank lines at the end: everything is imported, nothing is reported.
  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  WriteFile({lines[0], lines[1], lines[2], lines[3], "", ""});
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kAsciiImportAlways)) << Page();
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSound("C:.\\");
}

// A line the record screen would not store ends the import like any
// invalid line; the box names the value and the record screen's reason.
TEST_F(AsciiTransferTest, RecordScreenChecksEndTheImportAtTheLine) {
  AddClient(master_, "John Doe", true, {}, {"Life 1"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 4u);
  // Each row spoils one value of a good line. The commas or quotes around the search text keep it
  // from matching inside another value. The second date is 29 February 1987, a day that year did
  // not have.
  const struct {
    std::string from, to;
    int line;          // of lines[2] (Mary) or lines[3] (her policy)
    const char* shown;
  } cases[] = {
      {",\"CA\",", ",\"ZZ\",", 2, "Value 23: You must enter a valid two-letter state"},
      {",\"061587\",", ",\"022987\",", 2, "Value 4: The date entered is not valid."},
      {"\"Sacramento\"", "\"Sacra\tmento\"", 2, "Value 22: a tab cannot be stored"},
      {",100000,", ",0,", 3, "Value 2: The face amount must not be zero."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    master_.Close();
    EmptyHome(root_);
    OpenStorage();
    // Starts from the good lines each time, so only one fault is in the file.
    std::vector<std::string> changed = lines;
    std::string& line = changed[static_cast<size_t>(c.line)];
    const size_t at = line.find(c.from);
    ASSERT_NE(at, std::string::npos);
    line.replace(at, c.from.size(), c.to);
    WriteFile(changed);
    EXPECT_FALSE(Transfer(TransferDirection::kImport, kAsciiImportAlways));
    EXPECT_TRUE(Shows("Invalid data on line: " + std::to_string(c.line + 1))) << Page();
    EXPECT_TRUE(Shows(c.shown)) << Page();
    const std::vector<std::string> keys = Keys(master_);
    // When Mary's own line is bad, only John is stored. When her policy line is bad, she has been
    // stored already by the line before it, so there are two clients.
    EXPECT_EQ(keys.size(), c.line == 2 ? 1u : 2u);  // Mary is kept only with a bad policy
    DataFile policy;
    ASSERT_EQ(policy.Open(*dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
    EXPECT_EQ(policy.entry_count(), 1);  // John's
  }
}

TEST_F(AsciiTransferTest, RequiredFieldsSkipLinesAndTheirRecords) {
  AddClient(master_, "John Doe", true, {}, {"Life 1"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  std::vector<std::string> lines = FileLines();
  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  // Mary without an age (field 5, bare): her line and her policy are skipped.
  const size_t age = lines[2].find(",39,");
  ASSERT_NE(age, std::string::npos);
  // Empties the value but keeps both commas, so the values behind it hold their places. The
  // missing value does not end the import with a box; it passes over Mary and the policy line that
  // belongs to her.
  lines[2].replace(age, 4, ",,");
  WriteFile(lines);
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kAsciiImportAlways)) << Page();
  EXPECT_EQ(Keys(master_), std::vector<std::string>{"Doe, John"});
  DataFile policy;
  ASSERT_EQ(policy.Open(*dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(policy.entry_count(), 1);
}

TEST_F(AsciiTransferTest, LinesOfSystemsNotLoadedAreSkipped) {
  AddClient(master_, "John Doe", true, {}, {"Life 1"});
  AddClient(master_, "Mary Roe", true, {}, {"Home 1"});
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  master_.Close();
  EmptyHome(root_);
  OpenStorage();
  systems_.clear();  // the master system alone
  // The file still holds *POLICY* lines. Their system is known by name but not loaded, so they are
  // passed over instead of being reported as invalid, and no policy file is made.
  unloaded_ = {"POLICY", "AUTO"};
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kAsciiImportAlways)) << Page();
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  EXPECT_FALSE(root_.Exists("home/POLICY.KEY"));
}

TEST_F(AsciiTransferTest, NeverKeepsExistingClients) {
  AddClient(master_, "John Doe", true);
  ASSERT_TRUE(Transfer(TransferDirection::kExport, kAsciiExport)) << Page();
  std::vector<std::string> lines = FileLines();
  const size_t income = lines[0].find(",55000,");
  ASSERT_NE(income, std::string::npos);
  // Changes the income only in the file. The client at home keeps 55000, so the two write-over
  // modes give different results.
  lines[0].replace(income, 7, ",77000,");
  WriteFile(lines);
  const std::string before = Dump("C:.\\");
  // The second {Down} moves the write-over menu to Never. The import runs to its end, but the home
  // must stay the same in every part.
  ASSERT_TRUE(Transfer(TransferDirection::kImport, "{Down}{Enter}{Down}{Enter}{Enter}")) << Page();
  EXPECT_EQ(Dump("C:.\\"), before);
  ASSERT_TRUE(Transfer(TransferDirection::kImport, kAsciiImportAlways)) << Page();
  EXPECT_NE(Dump("C:.\\").find("|"), std::string::npos);
  KeyEntry entry;
  std::string record;
  // John is the only client, so he is entry 1. His record is split into the fixture's tables,
  // where the income is field 10 of master screen 4.
  master_.ReadEntry(1, entry);
  master_.ReadRecord(entry.record_number, record);
  SplitRecord(4, 5, record, tables_);
  EXPECT_EQ(tables_.field_values[4][10], "77000");
}

}  // namespace
}  // namespace clientdb

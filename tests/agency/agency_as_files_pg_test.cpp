// The tables against the files: the same operations on a data file or
// NOTES.DTA through the store and on the tables leave the same bytes.
#include <gtest/gtest.h>

#include "agency/agency_drive.h"
#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "store/key_file.h"
#include "store/notes_file.h"
#include "store/store_fixture.h"
#include "support/pg_test_database.h"

namespace clientdb {
namespace {

// Gives a test both sides: the files and clock that come from StoreTest, and a test database with
// the agency tables. The connection is declared after the database, so it is destroyed first.
class AgencyAsFilesTest : public StoreTest {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    sql_ = db_.Connect();
    ASSERT_NE(sql_, nullptr);
    ASSERT_TRUE(EnsureAgencySchema(*sql_).ok());
  }
  static std::vector<std::string> Lines(int count, const std::string& stem) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(stem + std::to_string(i));
    return lines;
  }
  testing::PgTestDatabase db_;
  std::unique_ptr<SqlConnection> sql_;
};

// The chains of three clients written, replaced, shortened and removed, in
// NOTES.DTA through the store and in the tables: the same bytes at each step.
TEST_F(AgencyAsFilesTest, ChainsAreKeptAsNotesDtaKeepsThem) {
  AgencyDrive drive(*sql_, "anna");
  struct Step {
    int client;
    std::vector<std::string> lines;
  } steps[] = {
      {0, Lines(3, "anna ")},
      {1, Lines(2, "ben ")},
      {0, Lines(5, "anna, longer ")},
      {2, Lines(1, "cy ")},
      {1, {}},
      {0, Lines(1, "anna, short ")},
      {1, {"ben again", std::string(70, 'x'), "soft\xff"}},
  };
  // The link of each client's chain, kept apart for files and tables; 0 means no notes yet. A
  // replacement needs the link the previous one returned, or the old chain could not be found.
  int file_links[3] = {0, 0, 0};
  int table_links[3] = {0, 0, 0};
  for (const Step& step : steps) {
    int file_link = 0;
    ASSERT_TRUE(ReplaceNotes(env_, kHome, file_links[step.client], step.lines, file_link));
    file_links[step.client] = file_link;
    // Starts at -1 while file_link starts at 0, so a call that never sets the link fails the
    // comparison below even if the file's link is 0.
    int table_link = -1;
    AgencyStatus status = drive.ReplaceNotes(table_links[step.client], step.lines, table_link);
    ASSERT_TRUE(status.ok()) << status.message;
    table_links[step.client] = table_link;
    EXPECT_EQ(table_link, file_link);
    std::string bytes;
    bool present = false;
    // Compared after each step, because free records reused in another order would put the text in
    // other places while the lines still read back the same.
    ASSERT_TRUE(LoadNotesImage(*sql_, bytes, present).ok());
    EXPECT_EQ(bytes, root_.Read("home/NOTES.DTA")) << "after client " << step.client;
  }
  for (int client = 0; client < 3; ++client) {
    std::vector<std::string> from_file, from_table;
    if (file_links[client] != 0)
      ReadNotes(dos_, kHome, file_links[client], kMaxNoteLines, from_file);
    ASSERT_TRUE(drive.ReadNotes(table_links[client], kMaxNoteLines, from_table).ok());
    EXPECT_EQ(from_table, from_file) << client;
  }
}

TEST_F(AgencyAsFilesTest, AChainInACircleEndsAndADamagedHeaderHandsOutNothing) {
  AgencyDrive drive(*sql_, "anna");
  // Records 1 -> 2 -> 1: read once each.
  const std::string circle =
      EncodeNotesHeader({2, 0, 3}) + EncodeNotesRecord(2, "one") + EncodeNotesRecord(1, "two");
  ASSERT_TRUE(StoreNotesImage(*sql_, circle).ok());
  std::vector<std::string> lines;
  ASSERT_TRUE(drive.ReadNotes(1, kMaxNoteLines, lines).ok());
  // Following the links without a check would give one, two, one and so on up to kMaxNoteLines;
  // two lines show that the read stops on coming back to record 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  // nextRecord among the records in use: writing would overwrite them.
  ASSERT_TRUE(StoreNotesImage(*sql_, EncodeNotesHeader({2, 0, 1}) + EncodeNotesRecord(2, "one") +
                                         EncodeNotesRecord(0, "two"))
                  .ok());
  int link = 0;
  // nextRecord is 1 while record 1 heads the chain 1 -> 2, so the new line would land on "one".
  // The call has to fail before it writes anything.
  EXPECT_EQ(drive.ReplaceNotes(0, {"new"}, link).code, AgencyCode::kFailed);
  ASSERT_TRUE(drive.ReadNotes(1, kMaxNoteLines, lines).ok());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

// Clients added and deleted in a data file through DataFile and in the
// tables: the header, the entries and the records (freed ones with their
// chain links) are the same bytes at each step.
TEST_F(AgencyAsFilesTest, EntriesAndTheFreeChainAreKeptAsTheKeyFileKeepsThem) {
  AgencyDrive drive(*sql_, "anna");
  DataFile file;
  ASSERT_EQ(file.Open(dos_, "C:.\\TRIAL", DataFile::Access::kReadWrite, 3.4, 10), kDosOk);
  AgencyFile table;
  ASSERT_TRUE(drive.OpenDataFile("TRIAL", 3.4, 10, dos_.clock().Now(), table).ok());
  // The file's fresh header goes into the tables as an image, so both sides start from the same
  // bytes, creation stamp included. TRIAL is then opened again so that table describes what was
  // just stored.
  DataFileImage start{std::string(file.key_file().Image()), ""};
  ASSERT_TRUE(StoreDataFileImage(*sql_, "TRIAL", start).ok());
  ASSERT_TRUE(drive.OpenDataFile("TRIAL", 3.4, 10, dos_.clock().Now(), table).ok());
  // The steps fill and drain the free chain: Moss, Adams and Ng take records 1 to 3, Adams frees 2
  // and Moss frees 1, then Zed takes 1, Bo takes 2 and Cy, with the chain empty, the new record 4.
  struct Step {
    const char* name;
    bool add;  // else delete
    bool clear;
  } steps[] = {
      {"Moss", true, false},  {"Adams", true, false}, {"Ng", true, false},
      {"Adams", false, true}, {"Moss", false, false}, {"Zed", true, false},
      {"Bo", true, false},    {"Cy", true, false},    {"Ng", false, true},
  };
  for (const Step& step : steps) {
    KeyEntry entry;
    entry.key_text = PaddedKeyText(step.name);
    entry.updated = StampFromDateTime(dos_.clock().Now());
    const std::string record = std::string("rec ") + step.name;
    bool equal = false;
    int position = file.FindKey(entry.key_text, equal);
    if (step.add) {
      ASSERT_TRUE(file.InsertEntry(position, entry));
      // The file is given all 10 bytes, but the drive gets the bare text and must fill it up
      // itself: "rec Ng" needs four zeros.
      std::string padded = record;
      padded.resize(10, '\0');
      ASSERT_TRUE(file.WriteRecord(entry.record_number, padded));
      KeyEntry same = entry;
      ASSERT_TRUE(drive.InsertEntry(table, same, record).ok());
      EXPECT_EQ(same.record_number, entry.record_number) << step.name;
    } else {
      ASSERT_TRUE(equal);
      KeyEntry held;
      // The file deletes by position and the drive by record number, so the number is read first;
      // after the deletion the position no longer leads to this entry.
      ASSERT_TRUE(file.ReadEntry(position, held));
      ASSERT_TRUE(file.DeleteEntry(position, step.clear));
      ASSERT_TRUE(drive.DeleteEntry(table, held.record_number, step.clear).ok());
    }
    DataFileImage image;
    ASSERT_TRUE(LoadDataFileImage(*sql_, "TRIAL", image).ok());
    // The header takes the room of one entry, hence the + 1: with three entries, four lengths are
    // compared. Bytes after the counted entries are left out.
    const size_t used = (static_cast<size_t>(file.entry_count()) + 1) * kKeyRecordLength;
    EXPECT_EQ(image.key_file.substr(0, used), std::string(file.key_file().Image()).substr(0, used))
        << step.name;
    // Sized to the whole record file, so freed records are compared too, with the old text that
    // stays behind the link when clear is false.
    std::string records(static_cast<size_t>(file.record_file().Size()), '\0');
    ASSERT_TRUE(file.record_file().ReadAt(0, records));
    EXPECT_EQ(image.record_file, records) << step.name;
  }
}

}  // namespace
}  // namespace clientdb

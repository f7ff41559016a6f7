/*
 * Stores whole file images in the tables and loads them back, expecting the same bytes, and then
 * works on a stored file through AgencyDrive. Entry and KeyFile build the images with the format's
 * own encoders, so a case can combine counts, links and left-over bytes freely. Images that break
 * the rules must be refused with the file stored before left as it was. The last test builds a
 * record from screen fields and reads it back through the view clientdb.master_fields.
 */
#include <gtest/gtest.h>

#include "agency/agency_drive.h"
#include "agency/agency_image.h"
#include "agency/agency_schema.h"
#include "agency/master_view.h"
#include "dos/coding.h"
#include "screens/record_layout.h"
#include "store/notes_file.h"
#include "support/pg_test_database.h"

namespace clientdb {
namespace {

const DateTime kNow{2026, 3, 14, 9, 30, 0};

// The default stamp ends in a zero byte, so the view made from it is only 5 long; the six bytes
// are therefore taken from data(). A stamp passed in must have six bytes there.
std::string Entry(std::string_view name, int record, int flag,
                  std::string_view stamp = "\3\16\32\11\36\0") {
  KeyEntry entry;
  entry.key_text = PaddedKeyText(name);
  entry.record_number = record;
  entry.batch_flag = flag;
  entry.updated = DecodeStamp(std::string(stamp.data(), 6));
  return EncodeKeyEntry(entry);
}

// A key file: header (with the given counts, record length 8 and some
// reserved bytes set), the entries, then what follows them.
std::string KeyFile(int entries, int free, int next, std::string_view body, bool reserved = false) {
  KeyHeader header = NewKeyHeader(3.4, 8, kNow);
  header.entry_count = entries;
  header.free_count = free;
  header.next_record = next;
  header.current_client = 2;
  std::string bytes = EncodeKeyHeader(header);
  if (reserved) bytes[20] = '\x7f';
  return bytes + std::string(body);
}

class AgencyImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLIENTDB_REQUIRE_PG(db_);
    sql_ = db_.Connect();
    ASSERT_NE(sql_, nullptr);
    ASSERT_TRUE(EnsureAgencySchema(*sql_).ok());
  }
  testing::PgTestDatabase db_;
  std::unique_ptr<SqlConnection> sql_;
};

TEST_F(AgencyImageTest, DataFilesComeBackByteForByte) {
  // The second case, in records of 8 bytes: 1 and 3 are in use, 2 is free and links to 4, and
  // "tor" is too short for a record. Its header counts two entries, so Zed is the left-over one.
  // It is stored over the first case's MASTER and must replace it.
  struct Case {
    const char* what;
    const char* base;
    DataFileImage image;
  } cases[] = {
      {"a new file: the header alone", "MASTER", {KeyFile(0, 0, 1, ""), ""}},
      {"entries, a left-over entry, a freed record, a torn last record",
       "MASTER",
       {KeyFile(2, 1, 2,
                Entry("Adams, Kim", 3, 1) + Entry("smith, john", 1, 0) + Entry("Zed", 2, 0),
                /*reserved=*/true),
        std::string("client-1") + std::string("\4\0\0\0\0\0\0\0", 8) + "client-3" + "tor"}},
      {"a screen-system file in client order",
       "POLICY",
       {KeyFile(2, 0, 3,
                Entry(ClientRecordKey(1, "Life").substr(0, 26), 2, 0) +
                    Entry(ClientRecordKey(258, "auto").substr(0, 26), 1, 0)),
        std::string("policy-1policy-2")}},
  };
  for (const Case& c : cases) {
    AgencyStatus stored = StoreDataFileImage(*sql_, c.base, c.image);
    ASSERT_TRUE(stored.ok()) << c.what << ": " << stored.message;
    DataFileImage back;
    ASSERT_TRUE(LoadDataFileImage(*sql_, c.base, back).ok()) << c.what;
    EXPECT_EQ(back.key_file, c.image.key_file) << c.what;
    EXPECT_EQ(back.record_file, c.image.record_file) << c.what;
  }
  // The stored file is a live one: its free chain and entries are used.
  AgencyDrive drive(*sql_, "anna");
  AgencyFile master;
  ASSERT_TRUE(drive.OpenDataFile("MASTER", 3.4, 8, kNow, master).ok());
  EXPECT_EQ(master.header.entry_count, 2);
  KeyEntry added;
  added.key_text = PaddedKeyText("Brooks, Emma");
  // A free count of 1 and a next_record of 2 in the stored header send the new entry to record 2,
  // while its key puts it between Adams and smith.
  ASSERT_TRUE(drive.InsertEntry(master, added, "client-2").ok());
  EXPECT_EQ(added.record_number, 2);
  ASSERT_TRUE(drive.ReadHeader(master).ok());
  EXPECT_EQ(master.header.next_record, 4);  // the link in the freed record
  std::vector<KeyEntry> entries;
  ASSERT_TRUE(drive.ReadEntries(master, entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].key_text, PaddedKeyText("Brooks, Emma"));
  // A missing file is named.
  DataFileImage none;
  EXPECT_EQ(LoadDataFileImage(*sql_, "NOSUCH", none).code, AgencyCode::kNotFound);
}

TEST_F(AgencyImageTest, AFileTheTablesCannotHoldAsItIsIsRefusedWhole) {
  ASSERT_TRUE(
      StoreDataFileImage(*sql_, "MASTER", {KeyFile(1, 0, 2, Entry("Keep", 1, 0)), "12345678"})
          .ok());
  // The last four cases break two rules: keys must rise strictly with blanks and case ignored, so
  // "B" before "a" fails and so does "a" before " A"; and an entry needs a record of its own,
  // numbered from 1. named is a piece of the expected message.
  struct Case {
    const char* what;
    DataFileImage image;
    const char* named;
  } cases[] = {
      {"no header", {"short", ""}, "no header"},
      {"fewer entries than counted", {KeyFile(2, 0, 3, Entry("A", 1, 0)), ""}, "fewer entries"},
      {"out of key order",
       {KeyFile(2, 0, 3, Entry("B", 1, 0) + Entry("a", 2, 0)), ""},
       "key order"},
      {"equal keys", {KeyFile(2, 0, 3, Entry("a", 1, 0) + Entry(" A", 2, 0)), ""}, "key order"},
      {"a record twice",
       {KeyFile(2, 0, 3, Entry("A", 1, 0) + Entry("B", 1, 0)), ""},
       "two entries"},
      {"record 0", {KeyFile(1, 0, 2, Entry("A", 0, 0)), ""}, "outside"},
  };
  for (const Case& c : cases) {
    AgencyStatus status = StoreDataFileImage(*sql_, "MASTER", c.image);
    EXPECT_EQ(status.code, AgencyCode::kFailed) << c.what;
    EXPECT_NE(status.message.find(c.named), std::string::npos) << c.what << ": " << status.message;
  }
  // After six refusals MASTER is still the file stored first; a refusal that had already replaced
  // some of it would show here.
  DataFileImage kept;
  ASSERT_TRUE(LoadDataFileImage(*sql_, "MASTER", kept).ok());
  EXPECT_EQ(kept.record_file, "12345678");
}

TEST_F(AgencyImageTest, TheNotesFileComesBackByteForByte) {
  std::string bytes;
  // Starts as true, so the check below proves that the load itself reports the absent file.
  bool present = true;
  ASSERT_TRUE(LoadNotesImage(*sql_, bytes, present).ok());
  EXPECT_FALSE(present);
  const std::string full = EncodeNotesHeader({2, 1, 3}) + EncodeNotesRecord(2, "first line") +
                           EncodeNotesRecord(0, "second\xff") + EncodeNotesRecord(4, "") + "torn";
  // An empty file is not the same as no file: it loads as zero bytes with present true. Each
  // content replaces the one before it, which is longer.
  for (const std::string& notes : {full, std::string("short"), std::string()}) {
    ASSERT_TRUE(StoreNotesImage(*sql_, notes).ok());
    ASSERT_TRUE(LoadNotesImage(*sql_, bytes, present).ok());
    EXPECT_TRUE(present);
    EXPECT_EQ(bytes, notes);
  }
}

TEST_F(AgencyImageTest, TheMasterViewDecodesTheFieldsForReports) {
  ScreenTables tables;
  struct Field {
    int type;
    int length;
    int decimals;
    const char* value;
  } fields[] = {
      {kAlphanumeric, 12, 0, "Brooks, Emma"},
      {kNumeric, 6, 2, "1234.5"},
      {kToggle, 1, 0, "Female"},
      {kDashedDate, 8, 0, "03-14-26"},
      {kTime, 5, 0, "09:30"},
      {kConcealed, 4, 0, "1234"},
      {kDateOrAge, 6, 0, "45"},
      {kAlphanumeric, 5, 0, "Zo\x84"},
  };
  // Screens and fields count from 1, so entry i of the list above becomes column s4_f(i+1). The
  // concealed field is the sixth; leaving it out does not renumber s4_f7 and s4_f8.
  tables.screen_count = 4;
  tables.screen_table[4].field_count = static_cast<int>(std::size(fields));
  tables.toggle_lists[1] = "Male,Female";
  for (size_t i = 0; i < std::size(fields); ++i) {
    FieldDef def;
    def.type_code = fields[i].type;
    def.length = fields[i].length;
    def.decimals = fields[i].decimals;
    tables.field_defs[4][i + 1] = EncodeFieldDef(def);
    tables.field_values[4][i + 1] = fields[i].value;
  }
  std::string record(static_cast<size_t>(RecordSize(4, 4, tables)) + 2, '\0');
  ASSERT_TRUE(BuildRecord(4, 4, tables, record));

  const std::vector<ViewField> columns = MasterViewFields(4, 4, tables);
  ASSERT_EQ(columns.size(), 7u);  // the concealed field is left out
  ASSERT_TRUE(CreateMasterFieldsView(*sql_, columns).ok());
  AgencyDrive drive(*sql_, "anna");
  AgencyFile master;
  ASSERT_TRUE(
      drive.OpenDataFile("MASTER", 3.4, static_cast<int>(record.size()), kNow, master).ok());
  KeyEntry entry;
  entry.key_text = PaddedKeyText("Brooks, Emma");
  ASSERT_TRUE(drive.InsertEntry(master, entry, record).ok());
  // s4_f2 is cast to text to compare the value as written: it comes back as 1234.5, though the
  // field is defined with two decimals.
  SqlResult rows = sql_->Execute(
      "SELECT client_number, name, s4_f1, s4_f2::text, s4_f3, s4_f4, s4_f5, s4_f7, s4_f8 "
      "FROM clientdb.master_fields");
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows.rows(), 1);
  EXPECT_EQ(rows.Int(0, 0), 1);
  EXPECT_EQ(rows.Bytes(0, 1), "Brooks, Emma");
  EXPECT_EQ(rows.Bytes(0, 2), "Brooks, Emma");
  EXPECT_EQ(rows.Bytes(0, 3), "1234.5");
  EXPECT_EQ(rows.Bytes(0, 4), "Female");
  EXPECT_EQ(rows.Bytes(0, 5), "03-14-26");
  EXPECT_EQ(rows.Bytes(0, 6), "09:30");
  // This field can hold a date or an age; the view puts "age" before the stored 45, so it cannot
  // be read as part of a date.
  EXPECT_EQ(rows.Bytes(0, 7), "age 45");
  EXPECT_EQ(rows.Bytes(0, 8), "Zo\xC3\xA4");  // code page 437 0x84 is a-umlaut
  // Built again after the fields changed, the view has the new columns.
  ASSERT_TRUE(CreateMasterFieldsView(*sql_, {columns[0]}).ok());
  EXPECT_FALSE(sql_->Execute("SELECT s4_f2 FROM clientdb.master_fields").ok());
}

}  // namespace
}  // namespace clientdb

/*
 * Checks the key file of a data file, first as bytes in memory and then through DataFile on real
 * files. The format tests encode and decode headers and entries and compare keys and stamps
 * without touching the disk. The others keep files in the fixture's home directory and follow one
 * path: FindKey gives a position counted from 1, InsertEntry puts the entry there and fills in its
 * record number, and WriteRecord stores the record under that number. Freed records form a chain
 * that starts at next_record, so counts, chain and key order are checked together after changes.
 */
#include "store/key_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace clientdb {
namespace {

// The values are ints so that bytes above 127, such as 0x9A, can be listed without a cast; the
// cast here keeps their low eight bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(KeyFileFormatTest, HeaderAndEntryBytes) {
  const KeyHeader header = NewKeyHeader(3.4, 0x0159, DateTime{2026, 12, 22, 9, 5, 7});
  std::string bytes = EncodeKeyHeader(header);
  ASSERT_EQ(bytes.size(), 36u);
  // Words are stored low byte first: next_record 1 is at offset 4 as 01 00, and the record length
  // 0x0159 at offset 10 as 59 01. The four bytes between them are the version number in MBF form,
  // exponent last.
  EXPECT_EQ(bytes.substr(0, 14), Bytes({0, 0, 0, 0, 1, 0, 0x9A, 0x99, 0x59, 0x82, 0x59, 1, 0, 0}));
  EXPECT_EQ(bytes.substr(14, 16), std::string(16, '\0'));
  // The creation stamp fills the last six bytes, month before day, with the year as two digits:
  // 2026 is stored as 26.
  EXPECT_EQ(bytes.substr(30), Bytes({12, 22, 26, 9, 5, 7}));
  const KeyHeader back = DecodeKeyHeader(bytes);
  EXPECT_EQ(back.next_record, 1);
  EXPECT_EQ(back.record_length, 0x159);
  EXPECT_TRUE(VersionMatches(back.file_version, 3.4));
  EXPECT_FALSE(VersionMatches(back.file_version, 3.3));
  EXPECT_EQ(VersionText(back.version()), "3.40");
  // A damaged version number that reads 3.40 with two decimals is shown
  // with the digits that tell it from 3.40.
  EXPECT_EQ(ExactVersionText(back.version()), "3.40");
  EXPECT_EQ(ExactVersionText(3.3), "3.30");
  // Byte 6 is the lowest byte of the version's mantissa. Adding one to it moves the number by
  // about 0.00000024, too little for two decimals to show.
  bytes[6] = static_cast<char>(0x9B);
  EXPECT_EQ(VersionText(DecodeKeyHeader(bytes).version()), "3.40");
  EXPECT_EQ(ExactVersionText(DecodeKeyHeader(bytes).version()), "3.4000003");

  KeyEntry entry;
  entry.key_text = "Smith, John";
  entry.record_number = 300;
  entry.batch_flag = 1;
  entry.updated = Stamp{6, 5, 87, 14, 30, 59};
  bytes = EncodeKeyEntry(entry);
  // Record number 300 is stored as 44, 1, since 1 * 256 + 44 = 300. The key text takes the 26
  // bytes before it, and the flag word and the stamp follow.
  EXPECT_EQ(bytes, PaddedKeyText("Smith, John") + Bytes({44, 1, 1, 0, 6, 5, 87, 14, 30, 59}));
  const KeyEntry decoded = DecodeKeyEntry(bytes);
  // Decoding leaves the padding on the key text, so code that compares it byte for byte needs a
  // padded text on the other side.
  EXPECT_EQ(decoded.key_text, PaddedKeyText("Smith, John"));
  EXPECT_EQ(decoded.record_number, 300);
  EXPECT_EQ(decoded.batch_flag, 1);
  EXPECT_EQ(decoded.updated, entry.updated);
}

TEST(KeyFileFormatTest, KeyOrderOfBothKinds) {
  const struct {
    std::string a;
    std::string b;
    KeyOrder order;
    int expected;
  } cases[] = {
      {"smith, john", "  SMITH, JOHN   ", KeyOrder::kName, 0},
      {"Smith", "Smith, John", KeyOrder::kName, -1},  // a prefix comes first
      {"Smithe", "Smith, John", KeyOrder::kName, 1},  // 'E' after ','
      {"\x84hler", "Zeta", KeyOrder::kName, 1},       // bytes compare unsigned
      {"abc", "ABD", KeyOrder::kName, -1},
      {ClientRecordKey(1, "auto"), ClientRecordKey(1, "AUTO"), KeyOrder::kClientRecord, 0},
      {ClientRecordKey(1, "zeta"), ClientRecordKey(2, "alpha"), KeyOrder::kClientRecord, -1},
      // Low byte first: client 256 (00 01) sorts before client 1 (01 00).
      {ClientRecordKey(256, "a"), ClientRecordKey(1, "a"), KeyOrder::kClientRecord, -1},
      // No blanks removed in a record key: " a" sorts before "a".
      {std::string("\x01\x00 a", 4),
       std::string("\x01\x00"
                   "a",
                   3),
       KeyOrder::kClientRecord, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareKeys(c.a, c.b, c.order), c.expected) << c.a << " | " << c.b;
    // Swapping the two keys must turn the sign exactly. An order that answered differently by side
    // would send a search to the wrong half of the file.
    EXPECT_EQ(CompareKeys(c.b, c.a, c.order), -c.expected) << c.a << " | " << c.b;
  }
  // The lower case name shows that the choice of order ignores case.
  EXPECT_EQ(KeyOrderFor("master"), KeyOrder::kName);
  EXPECT_EQ(KeyOrderFor("AGENT"), KeyOrder::kName);
  EXPECT_EQ(KeyOrderFor("_LIST"), KeyOrder::kName);
  EXPECT_EQ(KeyOrderFor("POLICY"), KeyOrder::kClientRecord);
}

// A stamp has only two year digits, so the current year passed in decides the century. With 2026
// the window runs from 1937 to 2036: 87 reads as 1987, 37 as 1937 and 36 as 2036, which is why
// year 36 counts as later than the base.
TEST(KeyFileFormatTest, StampsCompareThroughTheCenturyWindow) {
  const Stamp base{6, 5, 87, 14, 30, 0};
  const struct {
    Stamp other;
    int expected;
  } cases[] = {
      {Stamp{6, 5, 87, 14, 30, 0}, 0},     {Stamp{6, 5, 87, 14, 30, 1}, 1},
      {Stamp{1, 1, 88, 0, 0, 0}, 1},  // a later year, whatever its month and day
      {Stamp{12, 31, 86, 23, 59, 59}, -1}, {Stamp{1, 1, 1, 0, 0, 0}, 1},  // 2001: the next century
      {Stamp{1, 1, 37, 0, 0, 0}, -1},  // 1937, the window's first year
      {Stamp{1, 1, 36, 0, 0, 0}, 1},   // 2036, its last
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareStamps(c.other, base, 2026), c.expected) << int(c.other.year);
  }
}

class KeyFileTest : public StoreTest {};

TEST_F(KeyFileTest, EmptyKeyFileGetsAFreshHeader) {
  root_.Write("home/MASTER.KEY", "");
  // The clock is set before the file is opened, because opening writes the header and takes the
  // creation stamp from the clock.
  h_.clock.Set(DateTime{2026, 3, 4, 10, 11, 12});
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(master.entry_count(), 0);
  EXPECT_EQ(master.free_count(), 0);
  EXPECT_EQ(master.next_record(), 1);
  EXPECT_EQ(master.record_length(), MasterLength());
  const KeyHeader expected =
      NewKeyHeader(kVersion, MasterLength(), DateTime{2026, 3, 4, 10, 11, 12});
  // The file is read while master is still open and before anything is saved, so this holds only
  // if opening itself writes the header.
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), EncodeKeyHeader(expected));
  ExpectFilesSound();
}

TEST_F(KeyFileTest, StoredRecordLengthWinsOverTheLayout) {
  // 200 differs from the length that the screen layout gives, so the two sources cannot be
  // confused in the checks below.
  root_.Write("home/MASTER.KEY", EncodeKeyHeader(NewKeyHeader(kVersion, 200, DateTime{})));
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(master.record_length(), 200);
  tables_.field_values[4][1] = "Ann Lee";
  int client = 0;
  ASSERT_EQ(SaveClient(env_, master, tables_, SaveRequest{}, client), SaveResult::kSaved);
  // One saved client makes one record, so the size of the record file is the record length that
  // was really used.
  EXPECT_EQ(root_.Read("home/MASTER.DTA").size(), 200u);
}

TEST_F(KeyFileTest, DeleteTheOnlyClientThenAddOneReusesTheRecord) {
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(SaveNamed(master, "John Smith"), 1);
  ASSERT_TRUE(master.DeleteEntry(1, true));
  EXPECT_EQ(master.entry_count(), 0);
  EXPECT_EQ(master.free_count(), 1);
  // next_record now names the freed record 1, not the lowest record never used. That number, 2, is
  // kept in the link of the freed record.
  EXPECT_EQ(master.next_record(), 1);
  // The freed record links to the old head (2) and is otherwise cleared.
  std::string record;
  ASSERT_TRUE(master.ReadRecord(1, record));
  EXPECT_EQ(record, Bytes({2, 0}) + std::string(MasterLength() - 2, '\0'));
  ExpectFilesSound();

  EXPECT_EQ(SaveNamed(master, "Mary Jones"), 1);
  EXPECT_EQ(master.entry_count(), 1);
  EXPECT_EQ(master.free_count(), 0);
  // Reusing record 1 takes it off the chain and puts its link, 2, back into next_record.
  EXPECT_EQ(master.next_record(), 2);
  // The header on disk is read with master still open, so the counts must be written with each
  // change and not held back until the file is closed.
  const KeyHeader on_disk = DecodeKeyHeader(root_.Read("home/MASTER.KEY").substr(0, 36));
  EXPECT_EQ(on_disk.entry_count, 1);
  EXPECT_EQ(on_disk.next_record, 2);
}

TEST_F(KeyFileTest, InsertsAndDeletesKeepOrderAndTheFreeChain) {
  DataFile master;
  ASSERT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadWrite, kVersion, 40), 0);
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 300 remainders all differ. No name comes up twice, and
  // the look-up below must never report an equal key.
  for (int i = 0; i < 300; ++i) names.push_back("Name " + std::to_string(i * 7919 % 1000));
  // A fixed seed keeps the shuffled order the same from run to run, so a failure can be repeated.
  std::mt19937 random(7);
  std::shuffle(names.begin(), names.end(), random);
  for (const std::string& name : names) {
    bool equal = true;
    int position = master.FindKey(name, equal);
    ASSERT_FALSE(equal);
    KeyEntry entry;
    entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
    entry.key_text = PaddedKeyText(name);
    // The position is good only until the next insert or delete, so each name is looked up just
    // before it goes in. InsertEntry also sets entry.record_number, which the write below depends
    // on.
    ASSERT_TRUE(master.InsertEntry(position, entry));
    ASSERT_TRUE(master.WriteRecord(entry.record_number, name));
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Keys(master), sorted);
  ExpectFilesSound();

  // Delete every third entry from the back, then add new names into the
  // freed records.
  for (int index = master.entry_count(); index >= 1; index -= 3) {
    ASSERT_TRUE(master.DeleteEntry(index, true));
  }
  EXPECT_EQ(master.free_count(), 100);
  ExpectFilesSound();
  for (int i = 0; i < 120; ++i) {
    bool equal = true;
    const std::string name = "Added " + std::to_string(i);
    KeyEntry entry;
    entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
    entry.key_text = PaddedKeyText(name);
    ASSERT_TRUE(master.InsertEntry(master.FindKey(name, equal), entry));
    // The first 100 of the 120 names use up the freed records and the other 20 take 301 to 320. A
    // higher number would mean that the file grew while freed records were left.
    ASSERT_LE(entry.record_number, 320);
    ASSERT_TRUE(master.WriteRecord(entry.record_number, name));
  }
  EXPECT_EQ(master.free_count(), 0);
  EXPECT_EQ(master.next_record(), 321);
  ExpectFilesSound();

  // What was written is what a fresh descriptor reads.
  ASSERT_EQ(master.Reopen(), 0);
  EXPECT_EQ(master.entry_count(), 320);
  KeyEntry first;
  ASSERT_TRUE(master.ReadEntry(1, first));
  EXPECT_EQ(first.key_text, PaddedKeyText("Added 0"));
}

// A file filled in key order (an import of an export) takes each new key
// past the last one; the look-up must still find a key equal to the last
// one (in any case) and place keys that belong before it.
TEST_F(KeyFileTest, FindKeyAtAndPastTheLastEntry) {
  DataFile master;
  ASSERT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadWrite, kVersion, 40), 0);
  for (const char* name : {"Adams", "Baker", "Clark"}) {
    bool equal = true;
    const int position = master.FindKey(PaddedKeyText(name), equal);
    ASSERT_FALSE(equal);
    // Each name sorts after those before it, so the place to insert is one past the last entry.
    ASSERT_EQ(position, master.entry_count() + 1) << name;
    KeyEntry entry;
    entry.key_text = PaddedKeyText(name);
    ASSERT_TRUE(master.InsertEntry(position, entry));
  }
  const struct {
    const char* key;
    int position;
    bool equal;
  } cases[] = {
      {"Clark", 3, true}, {"CLARK", 3, true},   {"Davis", 4, false},
      {"Clar", 3, false}, {"Bakers", 3, false}, {"Aaron", 1, false},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of what is expected, so a look-up that never sets it fails
    // the test.
    bool equal = !c.equal;
    EXPECT_EQ(master.FindKey(PaddedKeyText(c.key), equal), c.position) << c.key;
    EXPECT_EQ(equal, c.equal) << c.key;
  }
}

TEST_F(KeyFileTest, ClientRunsAndFlags) {
  DataFile policy;
  OpenPolicy(policy);
  // Client 258 is stored as 02 01 and client 2 as 02 00, so their runs lie next to each other. A
  // search that looked at the low byte alone would count six entries for client 2, not three.
  for (int client : {3, 1, 2, 258}) {
    for (const char* name : {"home", "auto", "life"}) SavePolicy(policy, client, name);
  }
  int count = 0;
  const int first = policy.FindClientRun(2, count);
  EXPECT_EQ(count, 3);
  KeyEntry entry;
  entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
  ASSERT_TRUE(policy.ReadEntry(first, entry));
  EXPECT_EQ(entry.key_text, ClientRecordKey(2, "auto"));
  // Positions start at 1, so 0 can stand for a client without entries.
  EXPECT_EQ(policy.FindClientRun(4, count), 0);
  EXPECT_EQ(count, 0);

  // The names went in as home, auto, life but sort as auto, home, life, so first + 1 is the entry
  // of "home". Its key must come through the flag write unchanged.
  ASSERT_TRUE(policy.WriteBatchFlag(first + 1, 1));
  ASSERT_TRUE(policy.ReadEntry(first + 1, entry));
  EXPECT_EQ(entry.batch_flag, 1);
  EXPECT_EQ(entry.key_text, ClientRecordKey(2, "home"));

  EXPECT_EQ(policy.ReadCurrentClient(), 0);
  ASSERT_TRUE(policy.WriteCurrentClient(7));
  // The current client is a word of the header at offset 12, and it must be on disk while the file
  // is still open.
  EXPECT_EQ(GetWord(root_.Read("home/POLICY.KEY"), 12), 7);
}

}  // namespace
}  // namespace clientdb

namespace clientdb {
namespace {

// A renamed entry moves to its new place in one block, keeping its record;
// the counts and the free chain stay as they were.
TEST_F(KeyFileTest, MoveEntryTakesItToItsNewKeyInOneBlock) {
  // The index is the entry's position before the move, and keys is the whole order expected after
  // it. Moving down closes the entry's old place: "Dora" would go in at 5 while Bea is still
  // counted, but ends up at 4.
  struct Case {
    int index;
    const char* key;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {1, "Zed", {"Bea", "Cy", "Dan", "Eve", "Zed"}},      // first to last
      {5, "Aaron", {"Aaron", "Ann", "Bea", "Cy", "Dan"}},  // last to first
      {2, "Dora", {"Ann", "Cy", "Dan", "Dora", "Eve"}},    // down between two
      {4, "Bob", {"Ann", "Bea", "Bob", "Cy", "Eve"}},      // up between two
      {3, "Cyd", {"Ann", "Bea", "Cyd", "Dan", "Eve"}},     // the same place
  };
  for (const Case& c : cases) {
    // Every case needs the same five clients at positions 1 to 5, so the files of the case before
    // are removed. Removing a file that does not exist is no error here.
    std::filesystem::remove(root_.Path("home/MASTER.KEY"));
    std::filesystem::remove(root_.Path("home/MASTER.DTA"));
    DataFile master;
    OpenMaster(master);
    for (const char* name : {"Ann", "Bea", "Cy", "Dan", "Eve"}) SaveNamed(master, name);
    KeyEntry entry;
    entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
    ASSERT_TRUE(master.ReadEntry(c.index, entry));
    const int record = entry.record_number;
    // The header is kept as bytes, so the comparison after the move covers all its fields at once.
    const std::string header = EncodeKeyHeader(master.header());
    ASSERT_TRUE(master.MoveEntry(c.index, c.key)) << c.key;
    EXPECT_EQ(Keys(master), c.keys) << c.key;
    bool equal = false;
    ASSERT_TRUE(master.ReadEntry(master.FindKey(PaddedKeyText(c.key), equal), entry));
    EXPECT_EQ(entry.record_number, record) << c.key;
    EXPECT_EQ(EncodeKeyHeader(master.header()), header) << c.key;
    // Counted from 0, keys[1] is the name of the second entry, so the first one asks for a name in
    // use and must be refused. The check after closing then also covers the files as the refusal
    // left them.
    EXPECT_FALSE(master.MoveEntry(1, c.keys[1])) << "a name that another entry has";
    master.Close();
    ExpectFilesSound();
  }
}

}  // namespace
}  // namespace clientdb

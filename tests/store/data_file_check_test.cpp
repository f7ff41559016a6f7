#include "store/data_file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/mbf.h"
#include "store/client_delete.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

// MASTER holds Berg, Anna (record 2, one note line), Dahl, Carl (record 3,
// no notes) and Smith, John (record 1, two lines); Eck, Dora (record 4,
// three lines) was deleted, so MASTER's free chain holds record 4 and the
// notes free chain records 4 to 6. POLICY holds two records of John and
// one of Anna.
class DataFileCheckTest : public StoreTest {
 protected:
  void SetUp() override {
    DataFile master;
    OpenMaster(master);
    const std::vector<std::string> two = {"a", "b"};
    const std::vector<std::string> one = {"c"};
    const std::vector<std::string> three = {"d", "e", "f"};
    SaveNamed(master, "John Smith", &two);
    SaveNamed(master, "Anna Berg", &one);
    SaveNamed(master, "Carl Dahl");
    SaveNamed(master, "Dora Eck", &three);
    DataFile policy;
    OpenPolicy(policy);
    SavePolicy(policy, 1, "auto");
    SavePolicy(policy, 1, "home");
    SavePolicy(policy, 2, "life");
    policy.Close();
    bool equal = false;
    ASSERT_TRUE(DeleteClient(env_, master, master.FindKey("Eck, Dora", equal), kVersion));
    ASSERT_EQ(Problems(), std::vector<std::string>{});
  }
  void Patch(const std::string& name, size_t offset, std::string_view bytes) {
    std::string file = root_.Read("home/" + name);
    ASSERT_LE(offset + bytes.size(), file.size()) << name;
    file.replace(offset, bytes.size(), bytes);
    root_.Write("home/" + name, file);
  }
  void PatchWord(const std::string& name, size_t offset, int value) {
    std::string bytes;
    PutWord(bytes, 0, value);
    Patch(name, offset, bytes);
  }
  TempDirectory outside_;  // beside the drive
  static size_t NotesLinkAt(int record) {
    const int length = 30 + 4 + 3 + 20 + 2;
    return static_cast<size_t>(record) * length - 2;
  }
};

TEST_F(DataFileCheckTest, NamesHandMadeDamage) {
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* problem;
  } cases[] = {
      {"order", [this] { Patch("MASTER.KEY", 36, PaddedKeyText("Dahl, Carl")); },
       "MASTER.KEY: entry 2 \"Dahl, Carl\" has the same key as the entry before it"},
      {"swapped", [this] { Patch("MASTER.KEY", 72, PaddedKeyText("Abel, Zoe")); },
       "MASTER.KEY: entry 2 \"Abel, Zoe\" is not in key order after the entry before it"},
      {"range", [this] { PatchWord("MASTER.KEY", 36 + 26, 99); },
       "MASTER.KEY: entry 1 \"Berg, Anna\" has recordNumber 99, outside 1..4"},
      {"twice", [this] { PatchWord("MASTER.KEY", 72 + 26, 2); },
       "MASTER.KEY: entry 2 \"Dahl, Carl\" uses record 2 of another entry"},
      {"count", [this] { PatchWord("MASTER.KEY", 0, 9); },
       "MASTER.KEY: entryCount is 9 but the file holds 4 entries"},
      {"flag", [this] { PatchWord("MASTER.KEY", 108 + 28, 5); },
       "MASTER.KEY: entry 3 \"Smith, John\" has batchFlag 5"},
      {"free link", [this] { PatchWord("MASTER.DTA", 3 * 59, 4); },
       "MASTER.KEY: the free chain ends at 4, not at the lowest record never used (5)"},
      {"next record",
       [this] {
         PatchWord("MASTER.KEY", 2, 0);
         PatchWord("MASTER.KEY", 4, 7);
       },
       "MASTER.KEY: nextRecord is 7, not at the lowest record never used (4)"},
      {"free in use", [this] { PatchWord("MASTER.KEY", 4, 3); },
       "MASTER.KEY: freed record 3 is in use"},
      {"version", [this] { Patch("MASTER.KEY", 6, MbfBytes(3.3)); },
       "MASTER.KEY: version 3.30, expected 3.40"},
      {"orphan",
       [this] {
         DataFile policy;
         OpenPolicy(policy);
         KeyEntry entry;
         entry.key_text = ClientRecordKey(9, "boat");
         ASSERT_TRUE(policy.InsertEntry(policy.entry_count() + 1, entry));
         ASSERT_TRUE(policy.WriteRecord(entry.record_number, "boat"));
       },
       "POLICY.KEY: entry 4 of client 9 \"boat\" belongs to no client of MASTER"},
      {"record file", [this] { dos_.DosDelete("C:POLICY.DTA"); }, "POLICY.DTA: is missing"},
      {"notes file", [this] { dos_.DosDelete("C:NOTES.DTA"); },
       "NOTES.DTA: is missing, but clients link to notes"},
      {"shared chain", [this] { PatchWord("MASTER.DTA", NotesLinkAt(3), 1); },
       "NOTES.DTA: the notes of \"Smith, John\" start in record 1, which another chain holds"},
      {"into the free chain", [this] { PatchWord("MASTER.DTA", NotesLinkAt(3), 4); },
       "NOTES.DTA: the notes of \"Dahl, Carl\" reach record 7, outside 1..6"},
      {"used count", [this] { PatchWord("NOTES.DTA", 0, 5); },
       "NOTES.DTA: usedCount is 5 but the clients' chains hold 3 records"},
      {"notes free chain", [this] { PatchWord("NOTES.DTA", 4, 2); },
       "NOTES.DTA: freed record 2 is in use"},
      {"notes link past the end", [this] { PatchWord("NOTES.DTA", 68 * 2, 40); },
       "NOTES.DTA: the notes of \"Smith, John\" reach record 40, outside 1..6"},
      {"key file cut",
       [this] { root_.Write("home/MASTER.KEY", root_.Read("home/MASTER.KEY") + "xy"); },
       "MASTER.KEY: is cut short: 182 bytes are not whole 36-byte records"},
      {"key file missing", [this] { dos_.DosDelete("C:POLICY.KEY"); },
       "POLICY.KEY: is missing, but POLICY.DTA holds 84 bytes of records"},
      {"key file empty", [this] { root_.Write("home/POLICY.KEY", ""); },
       "POLICY.KEY: is empty, but POLICY.DTA holds 84 bytes of records"},
      {"record length", [this] { PatchWord("MASTER.KEY", 10, 60); },
       "MASTER.DTA: its 236 bytes are not whole records of recordLength 60 (cut short, or a "
       "wrong recordLength)"},
      // Records of one byte: no room for the notes link, and nothing to read past.
      {"record length 1", [this] { PatchWord("MASTER.KEY", 10, 1); },
       "MASTER.KEY: recordLength is 1, too short for the notes link"},
      // A key file far larger than 32,768 records (sparse): named, not read whole.
      {"key file huge",
       [this] { std::filesystem::resize_file(root_.Path("home/MASTER.KEY"), uint64_t{1} << 40); },
       "MASTER.KEY: holds 1099511627776 bytes, more than a key file can (4194304)"},
      {"entry at a freed record", [this] { PatchWord("MASTER.KEY", 36 + 26, 4); },
       "MASTER.DTA: record 4 of entry 1 \"Berg, Anna\" is cleared, as a freed record is"},
      {"notes cut short", [this] { Patch("NOTES.DTA", 68 + 2, std::string(66, '\0')); },
       "NOTES.DTA: the notes of \"Smith, John\" begin with 1 cleared record: a deletion of them "
       "was cut short"},
      // Impossible stamps: month 0 of an entry, hour 24 of the key file's creation.
      {"stamp", [this] { Patch("MASTER.KEY", 36 + 30, std::string(1, '\0')); },
       "MASTER.KEY: entry 1 \"Berg, Anna\" has the stamp 00/22/26 09:00:00, not a real date and "
       "time"},
      {"stamp of a policy", [this] { Patch("POLICY.KEY", 36 + 31, std::string(1, '\x20')); },
       "POLICY.KEY: entry 1 of client 1 \"auto\" has the stamp 12/32/26 09:00:00, not a real date "
       "and time"},
      {"created stamp", [this] { Patch("MASTER.KEY", 33, std::string(1, '\x18')); },
       "MASTER.KEY: createdDate and createdTime 12/22/26 24:00:00 are not a real date and time"},
      // A file of the drive that is a link leading out of it is named as one.
      {"notes linked out",
       [this] {
         outside_.Write("NOTES.DTA", root_.Read("home/NOTES.DTA"));
         std::filesystem::remove(root_.Path("home/NOTES.DTA"));
         std::filesystem::create_symlink(outside_.Path("NOTES.DTA"), root_.Path("home/NOTES.DTA"));
       },
       "NOTES.DTA: is reached through a symbolic link that leads outside the drive, but clients "
       "link to notes"},
      {"records linked out",
       [this] {
         outside_.Write("POLICY.DTA", root_.Read("home/POLICY.DTA"));
         std::filesystem::remove(root_.Path("home/POLICY.DTA"));
         std::filesystem::create_symlink(outside_.Path("POLICY.DTA"),
                                         root_.Path("home/POLICY.DTA"));
       },
       "POLICY.DTA: is reached through a symbolic link that leads outside the drive"},
  };
  for (const auto& c : cases) {
    // Each case starts from the sound files of SetUp.
    const std::vector<std::string> names = {"MASTER.KEY", "MASTER.DTA", "POLICY.KEY", "POLICY.DTA",
                                            "NOTES.DTA"};
    std::vector<std::string> saved;
    for (const std::string& name : names) saved.push_back(root_.Read("home/" + name));
    c.damage();
    const std::vector<std::string> problems = Problems();
    EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
        << c.what << ":\n"
        << testing::PrintToString(problems);
    for (size_t i = 0; i < names.size(); ++i) {
      std::filesystem::remove(root_.Path("home/" + names[i]));  // a link goes, not its target
      root_.Write("home/" + names[i], saved[i]);
    }
    EXPECT_EQ(Problems(), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(DataFileCheckTest, RecordLengthsAreTheScreens) {
  const std::map<std::string, int> lengths = {{"MASTER", MasterLength()}, {"AGENT", 50}};
  EXPECT_TRUE(CheckDataFiles(dos_, kHome, kVersion, &lengths).ok());
  // Whole records of a wrong length: only the screens tell.
  PatchWord("MASTER.KEY", 10, MasterLength() * 2);
  // At a length of 118 the old 236 bytes would be only two records, too few for record 3. Another
  // 4 * 59 bytes make 472, which is four whole records.
  root_.Write("home/MASTER.DTA",
              root_.Read("home/MASTER.DTA") + std::string(MasterLength() * 4, '\0'));
  EXPECT_EQ(CheckDataFiles(dos_, kHome, kVersion, &lengths).problems.front(),
            "MASTER.KEY: recordLength is 118, but the screens of MASTER give 59");
}

// With the screens, each entry's key text is checked against the name its
// record holds, as a save makes it: a key that still sorts in its place
// but names another person ("Smith, Johx" for John Smith) is found.
TEST_F(DataFileCheckTest, KeyTextsAgainstTheNamesOfTheirRecords) {
  DataFileScreens screens;
  screens.tables = std::make_shared<ScreenTables>(tables_);
  screens.ranges = {{"MASTER", {kClientFirstScreen, kClientLastScreen}},
                    {"POLICY", {kPolicyScreen, kPolicyScreen}}};
  const auto problems = [&] { return CheckDataFiles(dos_, kHome, kVersion, nullptr, &screens); };
  EXPECT_TRUE(problems().ok()) << testing::PrintToString(problems().problems);
  // Only the case differs: the key order takes them as equal, as a save does.
  Patch("MASTER.KEY", 36, PaddedKeyText("BERG, anna"));
  EXPECT_TRUE(problems().ok()) << testing::PrintToString(problems().problems);

  Patch("MASTER.KEY", 108, PaddedKeyText("Smith, Johx"));
  Patch("POLICY.KEY", 36 + 2, "autx");
  EXPECT_EQ(problems().problems,
            (std::vector<std::string>{
                "MASTER.KEY: entry 3 \"Smith, Johx\" does not match its record, whose name "
                "\"John Smith\" gives the key \"Smith, John\"",
                "POLICY.KEY: entry 1 of client 1 \"autx\" does not match its record, whose name "
                "\"auto\" gives the key \"auto\""}));
  EXPECT_TRUE(CheckDataFiles(dos_, kHome, kVersion).ok());  // without the screens none can tell
}

TEST_F(DataFileCheckTest, ListsWhatItChecked) {
  const DataCheckReport report = CheckDataFiles(dos_, kHome, kVersion);
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.checked, (std::vector<std::string>{"MASTER.KEY", "POLICY.KEY", "NOTES.DTA"}));
  // An empty key file is sound: it gets a fresh header when opened.
  root_.Write("home/EMPTY.KEY", "");
  // EMPTY.KEY has no record file beside it; the empty POLICY.KEY in the cases above is a problem
  // because POLICY.DTA still holds records.
  EXPECT_TRUE(CheckDataFiles(dos_, kHome, kVersion).ok());
}

}  // namespace
}  // namespace clientdb

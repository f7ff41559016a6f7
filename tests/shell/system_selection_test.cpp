#include "shell/system_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/record_layout.h"
#include "shell_fixture.h"

namespace clientdb {
namespace {

class SystemSelectionTest : public ShellTest {
 protected:
  void OnlyPolicy() { home_.Write("CLIENT.SUB", "POLICY,POLICY\r\n"); }

  // John Doe with records of the given names in POLICY; his client number.
  int JohnWithPolicies(const std::vector<std::string>& names) {
    shell_.reset();
    StoreSetup setup(drives_);
    const int john = setup.AddClient("John Doe");
    if (!names.empty()) setup.AddRecords("POLICY", john, names);
    return john;
  }

  // The page row that shows the item whose text begins with name, 0 if none.
  int ItemRow(std::string_view name) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.RowBytes(row).substr(22, name.size()) == name) return row;
    }
    return 0;
  }

  std::vector<std::string> PolicyNames() {
    std::vector<std::string> names;
    for (const KeyEntry& entry : Entries("POLICY")) {
      std::string name = entry.key_text.substr(2);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(SystemSelectionTest, OneSystemSkipsTheMenuAndPgUpReturnsToTheClientList) {
  OnlyPolicy();
  JohnWithPolicies({"P-1"});
  EXPECT_FALSE(Run("{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION")) << Page();
  EXPECT_EQ(h_.Row(5), std::string(31, ' ') + "Client: John Doe");  // from column 40 - 16 / 2
  EXPECT_NE(ItemRow("P-1"), 0) << Page();
  EXPECT_EQ(h_.Row(25),
            "[F1]Help [F2]Create [F3]Delete       [F9]Map [↑↓]Select [Space]Mark [PgUp]Cancel");
  EXPECT_FALSE(Run("{PgDn}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
}

TEST_F(SystemSelectionTest, WithTwoSystemsTheMenuComesFirstAndPgUpOnTheListGoesBackToIt) {
  JohnWithPolicies({"P-1"});
  EXPECT_FALSE(Run("{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("SCREEN SYSTEM SELECTION")) << Page();
  EXPECT_TRUE(Shows("Systems Available:"));
  EXPECT_FALSE(Run("{PgDn}{Enter}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("SCREEN SYSTEM SELECTION")) << Page();
  EXPECT_FALSE(Run("{PgDn}{Enter}{PgDn}"));  // [PgDn] on the list: straight to the clients
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
  EXPECT_FALSE(Run("{PgDn}{PgUp}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
}

TEST_F(SystemSelectionTest, NoRecordWithOneSystemAsksBeforeCreatingTheFirst) {
  OnlyPolicy();
  JohnWithPolicies({});
  EXPECT_FALSE(Run("{PgDn}"));
  EXPECT_TRUE(Shows("This client has no record in this screen system yet.")) << Page();
  EXPECT_FALSE(Run("{PgDn}{Esc}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();

  // [Enter]: the record screen of a new record; its leaving checks name the
  // fields still to fill. Stored, it is the list's first item.
  EXPECT_FALSE(
      Run("{PgDn}{Enter}P-9{PgDn}{Enter}5000{PgDn}{Enter}Acme{PgDn}{Enter}Term"
          "{PgDn}{Enter}John Doe{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION")) << Page();
  EXPECT_NE(ItemRow("P-9"), 0) << Page();
  EXPECT_EQ(PolicyNames(), std::vector<std::string>{"P-9"});
  ExpectSoundFiles();
}

// Seen: a record created on the list and then opened with [Enter] was named
// as lying past the end of the key file, and the file went read-only.
TEST_F(SystemSelectionTest, ARecordCreatedOnTheListOpensAsAnyOther) {
  OnlyPolicy();
  JohnWithPolicies({"P-1"});
  const std::string create_p2 =
      "{PgDn}{F2}P-2{PgDn}{Enter}5000{PgDn}{Enter}Acme{PgDn}{Enter}Term{PgDn}{Enter}John Doe"
      "{PgDn}";
  EXPECT_FALSE(Run(create_p2 + "{Down}{Enter}"));
  EXPECT_FALSE(Shows("damaged")) << Page();
  EXPECT_EQ(h_.Row(2).substr(0, 43), Centred("POLICY")) << Page();  // the record screen
  EXPECT_NE(Page().find("P-2"), std::string::npos) << Page();
  EXPECT_EQ(PolicyNames(), (std::vector<std::string>{"P-1", "P-2"}));
  ExpectSoundFiles();
}

TEST_F(SystemSelectionTest, WithTwoSystemsANewClientGoesStraightIntoItsFirstRecord) {
  JohnWithPolicies({});
  EXPECT_FALSE(Run("{PgDn}{Enter}"));
  EXPECT_EQ(h_.Row(2).substr(0, 43), Centred("POLICY")) << Page();  // the record screen
  EXPECT_FALSE(Run("{PgDn}{Enter}{PgUp}"));  // cancelled: back on the system menu
  EXPECT_EQ(h_.Row(2), Centred("SCREEN SYSTEM SELECTION")) << Page();
  EXPECT_TRUE(Entries("POLICY").empty());
}

TEST_F(SystemSelectionTest, TheListShowsThirtyRecordsAndRefusesAThirtyFirst) {
  OnlyPolicy();
  std::vector<std::string> names;
  for (int i = 1; i <= 31; ++i)
    names.push_back("P-" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  JohnWithPolicies(names);
  EXPECT_FALSE(Run("{PgDn}{End}"));
  EXPECT_NE(ItemRow("P-30"), 0) << Page();
  EXPECT_EQ(ItemRow("P-31"), 0) << Page();
  EXPECT_FALSE(Run("{PgDn}{F2}"));
  EXPECT_TRUE(Shows("A client can hold at most 30 records in one screen system.")) << Page();
  EXPECT_FALSE(Run("{PgDn}{F2}{Enter}"));  // back on the list, nothing created
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION"));
  EXPECT_EQ(Entries("POLICY").size(), 31u);
}

TEST_F(SystemSelectionTest, SpaceWritesTheMarkAtOnce) {
  OnlyPolicy();
  JohnWithPolicies({"P-1", "P-2"});
  EXPECT_FALSE(Run("{PgDn}{Down}{Space}"));
  const int row = ItemRow("P-2");
  ASSERT_NE(row, 0) << Page();
  EXPECT_EQ(h_.Char(row, 22 + 34), 17) << Page();
  EXPECT_EQ(h_.Char(ItemRow("P-1"), 22 + 34), ' ');
  const std::vector<KeyEntry> entries = Entries("POLICY");
  EXPECT_EQ(entries[0].batch_flag, 0);
  EXPECT_EQ(entries[1].batch_flag, 1);  // on the disk while the list still waits
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION"));

  EXPECT_FALSE(Run("{PgDn}{Down}{Space}"));  // the mark comes off again
  EXPECT_EQ(Entries("POLICY")[1].batch_flag, 0);
  EXPECT_EQ(h_.Char(ItemRow("P-2"), 22 + 34), ' ');
}

TEST_F(SystemSelectionTest, F3DeletesTheHighlightedRecordAfterTheQuestion) {
  OnlyPolicy();
  JohnWithPolicies({"P-1", "P-2"});
  EXPECT_FALSE(Run("{PgDn}{F3}{Esc}"));
  EXPECT_EQ(PolicyNames(), (std::vector<std::string>{"P-1", "P-2"}));
  EXPECT_FALSE(Run("{PgDn}{F3}{F3}"));
  EXPECT_EQ(PolicyNames(), std::vector<std::string>{"P-2"});
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION")) << Page();
  EXPECT_NE(ItemRow("P-2"), 0);
  EXPECT_EQ(ItemRow("P-1"), 0);
  ExpectSoundFiles();
}

TEST_F(SystemSelectionTest, EnterOpensTheRecordWithItsUpdateDateAndStoresIt) {
  OnlyPolicy();
  JohnWithPolicies({"P-1"});
  EXPECT_FALSE(Run("{PgDn}{Enter}"));
  EXPECT_NE(h_.Row(1).find("Last Update: 12-22-26"), std::string::npos) << Page();
  EXPECT_NE(h_.Row(4).find("P-1"), std::string::npos) << Page();

  // A new face amount stored, back on the list.
  EXPECT_FALSE(Run("{PgDn}{Enter}{Enter}{Esc}250000{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION")) << Page();
  Shell& shell = *shell_;
  DataFile policies;
  ASSERT_EQ(policies.Open(dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  std::string record;
  ASSERT_TRUE(policies.ReadRecord(Entries("POLICY")[0].record_number, record));
  SplitRecord(6, 6, record, shell.tables);
  EXPECT_EQ(shell.tables.field_values[6][2], "250000");
  ExpectSoundFiles();
}

// A POLICY entry on the record of another: the list names the fault when
// POLICY is opened, never opens the entry as the other policy, and refuses
// new records.
TEST_F(SystemSelectionTest, ADamagedSystemFileIsNamedAndUsedReadOnly) {
  OnlyPolicy();
  JohnWithPolicies({"P-1", "P-2"});
  shell_.reset();
  std::string key = home_.Read("POLICY.KEY");
  key.replace(2 * 36 + 26, 2, key.substr(36 + 26, 2));
  home_.Write("POLICY.KEY", key);

  EXPECT_FALSE(Run("{PgDn}"));
  EXPECT_TRUE(Shows("are damaged")) << Page();
  EXPECT_TRUE(Shows("POLICY.KEY: entry 2 of client 1 \"P-2\" uses record 1")) << Page();
  EXPECT_FALSE(Run("{PgDn}{Enter}{Down}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("POLICY FILE SELECTION")) << Page();
  EXPECT_TRUE(Shows("uses record 1 of another entry")) << Page();
  EXPECT_FALSE(Run("{PgDn}{Enter}{F2}"));
  EXPECT_TRUE(Shows("opened for reading only")) << Page();
  shell_.reset();
  EXPECT_EQ(home_.Read("POLICY.KEY"), key);
}

TEST(RecordItemTextTest, NameBlanksAndMark) {
  KeyEntry entry;
  entry.key_text = ClientRecordKey(3, "P-1");
  EXPECT_EQ(RecordItemText(entry), "P-1" + std::string(31, ' '));
  entry.batch_flag = 1;
  EXPECT_EQ(RecordItemText(entry), "P-1" + std::string(30, ' ') + "\x11");
}

}  // namespace
}  // namespace clientdb

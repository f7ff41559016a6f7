/*
 * Writes small merge field files into a temporary home, loads them and checks the table, the
 * status and the reported file and line. CLIENT.PC is read first and a system's .PCX file after
 * it, so both share one table and one limit. The same table_ goes through several loads in a row,
 * so the checks also show that old fields do not survive a later load, even a failed one.
 */
#include "output/merge_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "output/document_text.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

class MergeFieldsTest : public ::testing::Test {
 protected:
  // Settings() already uses home_ while drives_ is being built, so home_ must stay declared before
  // drives_, and drives_ and clock_ before dos_.
  MergeFieldsTest() : drives_(home_.path(), Settings()), dos_(drives_, clock_) {}
  HostSettings Settings() {
    home_.MakeDirectory("usb");
    HostSettings settings;
    settings.drives[1] = DriveSetting{home_.Path("usb"), false};
    return settings;
  }

  TempDirectory home_;
  DriveMap drives_;
  VirtualClock clock_;
  Dos dos_;
  MergeFieldTable table_;
};

TEST_F(MergeFieldsTest, ClientFieldsThenTheSystemsMovedToItsFirstScreen) {
  // The 3 in the first line is the field count, so the fourth line after it is ignored. Quotes
  // keep the comma inside a name, and blanks around unquoted values are dropped.
  home_.Write("CLIENT.PC", JoinTextLines({"1,3", "\"Name\",4,1", " Spouse Name , 4 , 11",
                                          "\"Notes, all\",0,0", "not read"}));
  home_.Write("POLICY.PCX", JoinTextLines({"1,2", "\"Policy Number\",1,1", "\"File Date\",0,5"}));
  ASSERT_EQ(LoadMergeFields(dos_, "", "POLICY", 6, table_).status, MergeFieldsStatus::kLoaded);
  ASSERT_EQ(table_.fields.size(), 5u);
  EXPECT_EQ(table_.names, (std::vector<std::string>{"Name", "Spouse Name", "Notes, all",
                                                    "Policy Number", "File Date"}));
  EXPECT_EQ(table_.fields[1].screen, 4);
  EXPECT_EQ(table_.fields[1].field, 11);
  EXPECT_TRUE(table_.fields[2].IsNotes());
  EXPECT_EQ(table_.fields[3].screen, 6);  // screen 1 of the system
  EXPECT_EQ(table_.fields[4].screen, 0);  // screen 0 stays
  EXPECT_EQ(table_.fields[4].field, 5);

  // Data mode 0 reads CLIENT.PC alone; the storage drive's copy comes first.
  home_.Write("usb/CLIENT.PC", JoinTextLines({"0,1", "Client,4,1"}));
  ASSERT_EQ(LoadMergeFields(dos_, "B:", "", 0, table_).status, MergeFieldsStatus::kLoaded);
  EXPECT_EQ(table_.names, std::vector<std::string>{"Client"});
}

TEST_F(MergeFieldsTest, MissingMalformedAndTooManyFields) {
  MergeFieldsResult result = LoadMergeFields(dos_, "", "", 0, table_);
  EXPECT_EQ(result.status, MergeFieldsStatus::kMissing);
  EXPECT_EQ(result.file, "CLIENT.PC");

  home_.Write("CLIENT.PC", JoinTextLines({"1,2", "Name,4,1", "Broken,4"}));
  result = LoadMergeFields(dos_, "", "", 0, table_);
  EXPECT_EQ(result.status, MergeFieldsStatus::kMalformed);
  EXPECT_EQ(result.line, 3);
  EXPECT_TRUE(table_.fields.empty());

  std::vector<std::string> lines = {"1,100"};
  for (int n = 1; n <= 100; ++n)
    lines.push_back("F" + std::to_string(n) + ",4," + std::to_string(n % 40 + 1));
  home_.Write("CLIENT.PC", JoinTextLines(lines));
  std::vector<std::string> system = {"1,28"};
  for (int n = 1; n <= 28; ++n) system.push_back("P" + std::to_string(n) + ",1,1");
  home_.Write("AUTO.PCX", JoinTextLines(system));
  // 100 client fields plus 28 of the system make exactly 128, which still fits. The 129th, added
  // below, fails the whole load and names the file that went over.
  ASSERT_EQ(LoadMergeFields(dos_, "", "AUTO", 7, table_).status, MergeFieldsStatus::kLoaded);
  EXPECT_EQ(table_.fields.size(), 128u);
  system[0] = "1,29";
  system.push_back("P29,1,2");
  home_.Write("AUTO.PCX", JoinTextLines(system));
  result = LoadMergeFields(dos_, "", "AUTO", 7, table_);
  EXPECT_EQ(result.status, MergeFieldsStatus::kTooMany);
  EXPECT_EQ(result.file, "AUTO.PCX");
  EXPECT_TRUE(table_.fields.empty());
}

TEST(ScreenTableValuesTest, ValuesOfTheTablesAndNothingOutside) {
  ScreenTables tables;
  tables.field_values[4][1] = "John Smith";
  tables.field_values[0][12] = "(217) 555-0143";
  const ScreenTableValues values(tables);
  EXPECT_EQ(values.Value(4, 1), "John Smith");
  EXPECT_EQ(values.Value(0, 12), "(217) 555-0143");
  // Screen 9 and field 65 lie outside the tables and give an empty text.
  EXPECT_EQ(values.Value(9, 1), "");
  EXPECT_EQ(values.Value(4, 65), "");
}

}  // namespace
}  // namespace clientdb

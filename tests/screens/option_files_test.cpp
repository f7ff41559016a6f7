/*
 * Builds option files byte by byte in a temporary home, loads them with LoadOptionFiles and checks
 * the three tables filled from .SRC, .DFT and .SRT. A load with screen offset 0 starts the tables
 * afresh, while a later one appends and adds its offset to each screen number, so the first system
 * has to be loaded first. A missing file is no error. Too many entries or a file that ends early
 * make the load return false with a message, yet the entries that fit or were present stay in the
 * tables.
 */
#include "screens/option_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

struct Entry {
  int screen;
  int field;
  std::string label;
};

// An option file as stored: the count record, then one record per entry,
// each padded with NULs to the record length and scrambled.
std::string OptionFile(int record_bytes, const std::vector<Entry>& entries,
                       int count_override = -1) {
  // Padding comes before scrambling, so the NULs are scrambled along with the text. The resize
  // also cuts: in a 14-byte record, two bytes go to screen and field and 12 are left for the
  // label.
  auto record = [&](std::string bytes) {
    bytes.resize(static_cast<size_t>(record_bytes), '\0');
    Scramble(bytes);
    return bytes;
  };
  const int count = count_override >= 0 ? count_override : static_cast<int>(entries.size());
  // The count is stored low byte first, and its record is as long as the others, so entry records
  // start at record_bytes.
  std::string file = record({static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)});
  for (const Entry& e : entries) {
    // The braces matter: they make a string of these two bytes, where parentheses would repeat the
    // second one as often as the first says.
    file += record(std::string{static_cast<char>(e.screen), static_cast<char>(e.field)} + e.label);
  }
  return file;
}

// The field number equals the entry's position in its file, so a test can tell which entry ended
// up where.
std::vector<Entry> Numbered(int count, int screen) {
  std::vector<Entry> entries;
  for (int i = 1; i <= count; ++i) entries.push_back({screen, i, "Field " + std::to_string(i)});
  return entries;
}

// The members are declared in the order they depend on each other: drives_ needs the path of
// home_, and dos_ refers to drives_ and clock_.
class OptionFilesTest : public ::testing::Test {
 protected:
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  VirtualClock clock_;
  Dos dos_{drives_, clock_};
  OptionTables tables_;
};

TEST_F(OptionFilesTest, LoadsTheThreeFilesOfASystem) {
  home_.Write("CLIENT.SRC", OptionFile(32, {{1, 1, "Last Name"}, {3, 12, "Zip Code"}}));
  home_.Write("CLIENT.DFT", OptionFile(14, {{2, 4, "Carrier"}}));
  home_.Write("CLIENT.SRT", OptionFile(32, {{1, 3, "City"}}));
  std::string error = "untouched";
  ASSERT_TRUE(LoadOptionFiles(dos_, "CLIENT", tables_, 0, &error));
  EXPECT_EQ(error, "untouched");

  ASSERT_EQ(tables_.search.count(), 2);
  EXPECT_EQ(tables_.search.entries[1].screen, 3);
  EXPECT_EQ(tables_.search.entries[1].field, 12);
  EXPECT_EQ(tables_.search.entries[1].label, "Zip Code");
  // Element counts from 1 for entries, since element 0 is the count as two bytes; Element(1) is
  // therefore entries[0]. Past the last entry it returns an empty string.
  EXPECT_EQ(tables_.search.Element(0), "\x02\x00"s);
  EXPECT_EQ(tables_.search.Element(1), "\x01\x01Last Name"s);
  EXPECT_EQ(tables_.search.Element(3), "");
  ASSERT_EQ(tables_.defaults.count(), 1);
  // The literal is split because a hex escape takes in every hex digit that follows, and the C and
  // a of Carrier are such digits.
  EXPECT_EQ(tables_.defaults.Element(1),
            "\x02\x04"
            "Carrier"s);
  ASSERT_EQ(tables_.sort.count(), 1);
  EXPECT_EQ(tables_.sort.entries[0].label, "City");
}

TEST_F(OptionFilesTest, LaterSystemsAppendWithTheirScreenOffset) {
  home_.Write("CLIENT.SRC", OptionFile(32, {{1, 1, "Last Name"}}));
  home_.Write("CLIENT.SRT", OptionFile(32, {{1, 2, "First Name"}, {2, 5, "State"}}));
  home_.Write("POLICY.SRT", OptionFile(32, {{1, 3, "Policy Type"}}));
  ASSERT_TRUE(LoadOptionFiles(dos_, "CLIENT", tables_, 0, nullptr));
  ASSERT_TRUE(LoadOptionFiles(dos_, "POLICY", tables_, 5, nullptr));

  ASSERT_EQ(tables_.sort.count(), 3);
  EXPECT_EQ(tables_.sort.entries[0].screen, 1);
  EXPECT_EQ(tables_.sort.entries[2].screen, 6);
  EXPECT_EQ(tables_.sort.entries[2].field, 3);
  EXPECT_EQ(tables_.sort.Element(3), "\x06\x03Policy Type"s);
  // POLICY has no .SRC and no .DFT: those tables stay as they were.
  ASSERT_EQ(tables_.search.count(), 1);
  EXPECT_EQ(tables_.search.entries[0].label, "Last Name");
  EXPECT_EQ(tables_.defaults.count(), 0);

  // Loading a first system again empties all three tables first.
  home_.Write("OTHER.DFT", OptionFile(14, {{1, 1, "Agent"}}));
  ASSERT_TRUE(LoadOptionFiles(dos_, "OTHER", tables_, 0, nullptr));
  EXPECT_EQ(tables_.search.count(), 0);
  EXPECT_EQ(tables_.sort.count(), 0);
  EXPECT_EQ(tables_.defaults.count(), 1);
}

TEST_F(OptionFilesTest, LabelsEndAtTheFirstNulOrTheRecordEnd) {
  // 12 label bytes fill a 14-byte record; a NUL in the field byte does not
  // end the label, which is searched from the third byte on.
  home_.Write("CLIENT.DFT", OptionFile(14, {{1, 0, "Beneficiary1"},
                                            {2, 7, "Spouse\0Name"s},
                                            {3, 8, "Beneficiary1 and more"}}));
  ASSERT_TRUE(LoadOptionFiles(dos_, "CLIENT", tables_, 0, nullptr));
  ASSERT_EQ(tables_.defaults.count(), 3);
  EXPECT_EQ(tables_.defaults.entries[0].field, 0);
  EXPECT_EQ(tables_.defaults.entries[0].label, "Beneficiary1");
  EXPECT_EQ(tables_.defaults.entries[1].label, "Spouse");
  EXPECT_EQ(tables_.defaults.entries[2].label, "Beneficiary1");  // cut by the record
}

TEST_F(OptionFilesTest, EntriesBeyondTheCapacityAreRefused) {
  home_.Write("CLIENT.SRC", OptionFile(32, Numbered(60, 1)));
  home_.Write("CLIENT.SRT", OptionFile(32, Numbered(3, 1)));
  home_.Write("POLICY.SRC", OptionFile(32, Numbered(6, 1)));
  home_.Write("POLICY.SRT", OptionFile(32, Numbered(2, 1)));
  ASSERT_TRUE(LoadOptionFiles(dos_, "CLIENT", tables_, 0, nullptr));
  std::string error;
  EXPECT_FALSE(LoadOptionFiles(dos_, "POLICY", tables_, 4, &error));
  EXPECT_EQ(error, "POLICY.SRC holds more search fields than fit (64).");
  // The table keeps the entries that fit; the other files load in full.
  ASSERT_EQ(tables_.search.count(), 64);
  // The first load left 60 entries, so four of POLICY's six fit. The last is its field 4, on
  // screen 1 + 4 = 5.
  EXPECT_EQ(tables_.search.entries[63].screen, 5);
  EXPECT_EQ(tables_.search.entries[63].field, 4);
  EXPECT_EQ(tables_.sort.count(), 5);

  OptionTables fresh;
  home_.Write("BIG.DFT", OptionFile(14, Numbered(49, 1)));
  EXPECT_FALSE(LoadOptionFiles(dos_, "BIG", fresh, 0, &error));
  EXPECT_EQ(error, "BIG.DFT holds more fields with defaults than fit (48).");
  EXPECT_EQ(fresh.defaults.count(), 48);
}

TEST_F(OptionFilesTest, FilesShorterThanTheirCountKeepWhatTheyHold) {
  home_.Write("CLIENT.SRT", OptionFile(32, {{1, 1, "Name"}, {1, 2, "City"}}, 5));
  home_.Write("CLIENT.SRC", "");  // an empty file holds no entries
  std::string error;
  EXPECT_FALSE(LoadOptionFiles(dos_, "CLIENT", tables_, 0, &error));
  // The count record promises five entries but two follow. The message names only the .SRT file,
  // as the empty .SRC is accepted.
  EXPECT_EQ(error, "CLIENT.SRT ends before its 5 entries.");
  EXPECT_EQ(tables_.sort.count(), 2);
  EXPECT_EQ(tables_.search.count(), 0);
}

}  // namespace
}  // namespace clientdb

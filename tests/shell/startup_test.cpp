/*
 * Checks how start-up turns the files of a home directory into settings, and when it stops to wait
 * for a key. A fixture test writes the files it needs, queues its keys and then calls Run, which
 * builds a drive map and DOS layer over the home and leaves the results in shared_ and shell_. The
 * script must hold a key for each expected wait, because a wait on an empty script throws
 * EmergencyExit out of Run. The choice of storage drive is also tested alone, from a table.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// One row of the table: the first three fields are the arguments in call order, and the fixed
// drive is "C:" in each call.
struct StorageCase {
  std::string text;
  int current_kind;
  std::string last_diskette;
  std::string expected;
};

TEST(DecideStorageDriveTest, DefaultFollowsTheCurrentDrive) {
  const StorageCase cases[] = {
      {"Default", 0, "B:", "B:"},  // started from a diskette on a two-drive machine
      {"Default", 0, "A:", "A:"},
      {"Default", 1, "B:", "C:"},  // started from the fixed disk
      {"B:", 1, "A:", "B:"},
      {"default", 1, "A:", "default"},  // only "Default" itself is the word
  };
  for (const StorageCase& c : cases) {
    EXPECT_EQ(DecideStorageDrive(c.text, c.current_kind, c.last_diskette, "C:"), c.expected)
        << c.text << " kind " << c.current_kind;
  }
}

class StartupTest : public testing::Test {
 protected:
  explicit StartupTest(int colors = 16) : h_(colors) {}

  // Files and keys must be in place before the call. The drive map and DOS layer end with it, but
  // shared_ and shell_ are members, so a test can inspect them afterwards.
  StartupOutcome Run(HostSettings settings = {}) {
    DriveMap drives(home_.path(), settings);
    Dos dos(drives, h_.clock);
    return RunStartup(h_.ui, dos, h_.clock, shared_, shell_);
  }

  TempDirectory home_;
  HeadlessUi h_;
  SharedState shared_;
  ShellState shell_;
};

TEST_F(StartupTest, WithoutSettingsFileAllDefaultsApplyAndNoLogoMeansNoWait) {
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_FALSE(h_.terminal.script_overrun());  // nothing waited for a key
  EXPECT_EQ(shared_.storage_drive, "");
  EXPECT_EQ(shared_.home_drive, "C:");
  EXPECT_EQ(shared_.port_devices[3], "OUTPUT.FIL");
  EXPECT_EQ(shared_.printer_codes[0][kCodePageEject], "\x0c");
  EXPECT_EQ(shared_.printer_codes[2][kCodePageEject], "");
  EXPECT_FLOAT_EQ(shared_.file_version, 3.4f);
  EXPECT_EQ(shared_.color_table[1], 11);
  EXPECT_EQ(shared_.color_table[8], 30);
  EXPECT_EQ(shared_.color_table[0], 0);
  EXPECT_EQ(shared_.today_text, "December 22, 2026");
  EXPECT_EQ(shell_.today_year, 26);
  // The explicit length 3 keeps the zero byte inside the key code; without it the string would end
  // after the first byte.
  EXPECT_EQ(shared_.key_table[30], std::string("\xff\x00\x3b", 3));
}

TEST_F(StartupTest, DefaultStorageDriveOnTheFixedDiskIsTheHome) {
  // The second line of the file is the storage drive. Nothing follows it, so reading stops there
  // with a box, yet "Default" has already been taken and resolves to the home's drive.
  home_.Write("CONTROL.FIL", "x\r\nDefault\r\n");
  h_.Keys("{Enter}");  // the box naming the line that could not be read
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(shared_.storage_drive, "C:");
}

TEST_F(StartupTest, TruncatedSettingsFileIsNamedInABoxAndDefaultsStay) {
  home_.Write("CONTROL.FIL", "Agency\r\nB:\r\nLPT2:\r\n");
  h_.Keys("x{Esc}");                   // ignored by the box, which waits for [Enter]
  // Run does not catch EmergencyExit, so the exception itself proves that neither "x" nor [Esc]
  // closed the box.
  EXPECT_THROW(Run(), EmergencyExit);  // the script ran out inside the box
  EXPECT_NE(h_.Row(10).find("CONTROL.FIL could not be read at line 4."), std::string::npos)
      << h_.Row(10);
}

TEST_F(StartupTest, TruncatedSettingsFileKeepsWhatWasRead) {
  home_.Write("CONTROL.FIL", "Agency\r\nB:\r\nLPT2:\r\n");
  h_.Keys("{Enter}");
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(shared_.storage_drive, "B:");
  // The third line fills the first port. "LPT2:" differs from what that port would hold by its
  // number, so the value must come from the file.
  EXPECT_EQ(shared_.port_devices[0], "LPT2:");
  EXPECT_EQ(shared_.port_devices[1], "LPT2:");  // its default
}

TEST_F(StartupTest, ColourLogoWaitsForEnterIgnoringOtherKeys) {
  home_.Write("CLOGO.BIN", std::string("\xff\x10\xff\x3f", 4));  // a page of lit bytes
  // One [Enter] closes the logo, and no keys are left afterwards, so "a" and [F1] were read and
  // dropped while it was showing.
  h_.Keys("a{F1}{Enter}");
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_EQ(h_.video.mode(), VideoMode::kText);
  EXPECT_EQ(h_.Row(1), "");  // cleared after the logo
}

TEST_F(StartupTest, EscAtTheLogoQuits) {
  home_.Write("CLOGO.BIN", std::string("\xff\x10\xff\x3f", 4));
  h_.Keys("{Esc}");
  EXPECT_EQ(Run(), StartupOutcome::kQuit);
}

// Binary mode keeps the line ends as they are on disk, which matters to ReplaceLine. A file that
// cannot be opened gives an empty string.
std::string ShippedControlFile() {
  std::ifstream in(std::string(CLIENTDB_SOURCE_DIR) + "/data/CONTROL.FIL", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Swaps the first match of from that stands directly before a line feed, and keeps the line feed.
// Only the end is anchored, so a longer line ending in from matches too. A failed assertion leaves
// just this helper, and the calling test runs on.
void ReplaceLine(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST_F(StartupTest, ShippedSettingsFileIsReadWhole) {
  home_.Write("CONTROL.FIL", ShippedControlFile());
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_FALSE(h_.terminal.script_overrun());  // no box about an unreadable line
  EXPECT_EQ(shared_.storage_drive, "C:");
  EXPECT_EQ(shared_.color_table[9], 31);
}

TEST_F(StartupTest, ChangedColoursPortsAndPrinterCodesAreHonoured) {
  std::string text = ShippedControlFile();
  ReplaceLine(text, "11,14,10,15,7,112,14,30,31,31,11,14,10,112,15",
              "78,14,10,15,7,112,14,30,31,31,11,14,10,112,15");
  ReplaceLine(text, "LPT2:", "|lp -d back-office");
  ReplaceLine(text, "27,64", "27,_E,300");
  ReplaceLine(text, "No", "Yes");
  home_.Write("CONTROL.FIL", text);
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(shared_.color_table[1], 78);
  EXPECT_EQ(shared_.color_table[0], 1);
  EXPECT_EQ(shared_.port_devices[1], "|lp -d back-office");
  // 27 is sent as a byte, "_E" as the letter E, and 300 wraps to 300 - 256 = 44, the comma. The
  // literal is split because "\x1bE" would be read as one longer hex escape.
  EXPECT_EQ(shared_.printer_codes[0][kCodeInitialise],
            "\x1b"
            "E,");
}

class MonochromeStartupTest : public StartupTest {
 protected:
  MonochromeStartupTest() : StartupTest(0) {}
};

TEST_F(MonochromeStartupTest, ShowsTheTextLogoAndNeverTheColourOne) {
  std::string cells;
  // 80 columns by 25 rows make 2000 cells, each a character byte followed by its attribute byte.
  for (int i = 0; i < 2000; ++i) cells += std::string("M\x70", 2);
  home_.Write("MLOGO.BIN", cells);
  home_.Write("CLOGO.BIN", std::string("\xff\x10\xff\x3f", 4));
  // Both logo files exist but only one key is queued, so a second logo that waited would run the
  // script out and throw.
  h_.Keys("{Enter}");
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_EQ(shared_.color_adapter, 0);
  EXPECT_EQ(shared_.color_table[8], 112);  // the monochrome set
  // The page shown while waiting for the key was the text logo.
  EXPECT_EQ(h_.terminal.CharAt(25, 80), 'M');
  EXPECT_EQ(h_.terminal.AttrAt(1, 1), 0x70);
}

TEST_F(MonochromeStartupTest, WithoutTheTextLogoThereIsNoWait) {
  home_.Write("CLOGO.BIN", std::string("\xff\x10\xff\x3f", 4));
  ASSERT_EQ(Run(), StartupOutcome::kContinue);
  EXPECT_FALSE(h_.terminal.script_overrun());
}

}  // namespace
}  // namespace clientdb

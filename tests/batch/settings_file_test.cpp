/*
 * Checks how a settings text is read into the field values of one screen and written back from
 * them, one line to a field. The tests use screen 2 with four fields, the second of them a toggle.
 * Writing goes through a temporary MODEM.$$$ that takes the place of the old file, so the failure
 * cases check that the old content survives and that the DOS error code comes back.
 */
#include "batch/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "platform/drives.h"
#include "platform/headless_terminal.h"
#include "screens/field_def.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

class SettingsFileTest : public testing::Test {
 protected:
  SettingsFileTest() : drives_(home_.path(), HostSettings{}), dos_(drives_, clock_) {
    tables_.screen_count = 2;
    tables_.screen_table[2].field_count = 4;
    FieldDef toggle;
    toggle.type_code = kToggle;
    toggle.length = 1;
    tables_.field_defs[2][2] = EncodeFieldDef(toggle);
    // Options are separated by commas; the first, COM1:, is what an emptied toggle falls back to.
    tables_.toggle_lists[1] = "COM1:,COM2:";
  }

  const std::string& Value(int field) const { return tables_.field_values[2][field]; }

  TempDirectory home_;
  VirtualClock clock_;
  DriveMap drives_;
  Dos dos_;
  ScreenTables tables_;
};

TEST_F(SettingsFileTest, LinesBecomeFieldValues) {
  struct Case {
    const char* text;
    const char* values[4];
  };
  // CR LF and a bare LF both end a line. The text with byte 26 is written as two literals because
  // a d directly after \x1a would be read as part of the hex number.
  const Case cases[] = {
      {"a\r\nb\r\nc\r\nd\r\n", {"a", "b", "c", "d"}},
      {"a\nb\n", {"a", "b", "", ""}},  // short file: the rest is empty
      {"a\r\n\r\nc\x1a"
       "d\r\n",
       {"a", "", "c", ""}},                       // byte 26 ends the text
      {"a\nb\nc\nd\ne\n", {"a", "b", "c", "d"}},  // lines past the fields are not read
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    home_.Write("MODEM.DAT", c.text);
    // Old values in the whole row show that fields 1 to 4 are overwritten even when the text is
    // short, and that field 5, past the field count, is left alone.
    tables_.field_values[2].fill("old");
    ASSERT_EQ(ReadSettingsFile(dos_, "MODEM.DAT", tables_, 2), 0);
    for (int field = 1; field <= 4; ++field) EXPECT_EQ(Value(field), c.values[field - 1]);
    EXPECT_EQ(tables_.field_values[2][5], "old");
  }
  std::filesystem::remove(home_.Path("MODEM.DAT"));
  tables_.field_values[2].fill("old");
  // DOS error 2 is file not found; the values must then stay as they were.
  EXPECT_EQ(ReadSettingsFile(dos_, "MODEM.DAT", tables_, 2), 2);
  EXPECT_EQ(Value(1), "old");
}

TEST_F(SettingsFileTest, EmptyValuesPutTogglesOnTheirFirstOption) {
  tables_.field_values[2].fill("old");
  EmptySettingsValues(tables_, 2);
  EXPECT_EQ(Value(1), "");
  EXPECT_EQ(Value(2), "COM1:");
  EXPECT_EQ(Value(4), "");
}

TEST_F(SettingsFileTest, WritingReplacesTheFileWhole) {
  home_.Write("modem.dat", "old settings\r\n");
  // A leftover temporary file must not stop the write or leak into the result.
  home_.Write("MODEM.$$$", "left by a crash");
  tables_.field_values[2][1] = "COM2:";
  // Fields 2 and 4 stay empty and are written as empty lines, so that each later value keeps its
  // line number.
  tables_.field_values[2][3] = "ATZ";
  ASSERT_EQ(WriteSettingsFile(dos_, "MODEM.DAT", tables_, 2), 0);
  // The existing file keeps its name; the temporary file is gone.
  EXPECT_EQ(home_.Read("modem.dat"), "COM2:\r\n\r\nATZ\r\n\r\n");
  EXPECT_FALSE(home_.Exists("MODEM.$$$"));
  EXPECT_FALSE(home_.Exists("MODEM.DAT"));

  ASSERT_EQ(WriteSettingsFile(dos_, "NEW.DAT", tables_, 2), 0);
  EXPECT_EQ(home_.Read("NEW.DAT"), "COM2:\r\n\r\nATZ\r\n\r\n");
}

TEST_F(SettingsFileTest, FailuresLeaveTheOldSettings) {
  home_.Write("MODEM.DAT", "old\r\n");
  tables_.field_values[2][1] = "new";
  chmod(home_.Path("MODEM.DAT").c_str(), 0444);  // read-only
  // DOS error 5 is access denied.
  EXPECT_EQ(WriteSettingsFile(dos_, "MODEM.DAT", tables_, 2), 5);
  EXPECT_EQ(home_.Read("MODEM.DAT"), "old\r\n");
  // Writable again, so that the next failure can come from the temporary file alone.
  chmod(home_.Path("MODEM.DAT").c_str(), 0644);

  // The temporary file cannot be written.
  home_.MakeDirectory("MODEM.$$$");
  EXPECT_EQ(WriteSettingsFile(dos_, "MODEM.DAT", tables_, 2), 5);
  EXPECT_EQ(home_.Read("MODEM.DAT"), "old\r\n");
  std::filesystem::remove(home_.Path("MODEM.$$$"));

  if (geteuid() != 0) {                 // root writes anywhere
    chmod(home_.path().c_str(), 0555);  // no new file can be made beside it
    EXPECT_EQ(WriteSettingsFile(dos_, "MODEM.DAT", tables_, 2), 5);
    // The permissions are put back before the checks, and so that the temporary directory can be
    // removed afterwards.
    chmod(home_.path().c_str(), 0755);
    EXPECT_EQ(home_.Read("MODEM.DAT"), "old\r\n");
    EXPECT_FALSE(home_.Exists("MODEM.$$$"));
  }
}

}  // namespace
}  // namespace clientdb

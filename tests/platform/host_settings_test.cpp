/*
 * Feeds small configuration texts to ParseHostSettings and compares the returned settings and the
 * collected warnings with fixed expectations. A bad line adds a warning to the caller's vector and
 * is skipped, while the lines around it still take effect. The second argument is the home
 * directory, the base for relative paths. Arrays count from zero: A: is drives[0], LPT1: is
 * printers[0], COM1: is serial_ports[0]. The last test goes through LoadHostSettings, which reads
 * clientdb.conf in a home directory and puts the file's path in front of the warning.
 */
#include "platform/host_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(HostSettingsTest, ReadsEveryKindOfSetting) {
  std::vector<std::string> warnings;
  // Names match in either case, and blanks around the name, the "=" and the value are dropped.
  // Just the last word can be the "fixed" mark: "/srv/Fixed Stuff FIXED" gives the directory
  // "/srv/Fixed Stuff" with fixed set. The "\r" of a DOS line end must go first, or that last word
  // would not match.
  HostSettings settings = ParseHostSettings(
      "# drives\n"
      "A: = /media/usb\n"
      "  b:=floppy  \n"
      "D: = /srv/agency files fixed\n"
      "E: = /srv/Fixed Stuff FIXED\r\n"
      "\n"
      "LPT1: = |lp -d office\n"
      "LPT2: = /dev/usb/lp1\n"
      "COM1: = /dev/ttyUSB0\n"
      "com2: = /dev/ttyS1\n"
      "display = Mono\n",
      "/home/agent", warnings);
  // The streamed part is evaluated when the expectation fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // ASSERT leaves the test here if the drive is unset, before the lines below dereference it.
  ASSERT_TRUE(settings.drives[0]);
  EXPECT_EQ(settings.drives[0]->directory, "/media/usb");
  EXPECT_FALSE(settings.drives[0]->fixed);
  ASSERT_TRUE(settings.drives[1]);
  EXPECT_EQ(settings.drives[1]->directory, "/home/agent/floppy");  // relative: from the home
  ASSERT_TRUE(settings.drives[3]);
  EXPECT_EQ(settings.drives[3]->directory, "/srv/agency files");
  EXPECT_TRUE(settings.drives[3]->fixed);
  ASSERT_TRUE(settings.drives[4]);
  EXPECT_EQ(settings.drives[4]->directory, "/srv/Fixed Stuff");
  EXPECT_TRUE(settings.drives[4]->fixed);
  // C: has no line in the text, and the parser does not fill it in from the home directory.
  EXPECT_FALSE(settings.drives[2]);
  EXPECT_EQ(settings.printers[0], "|lp -d office");
  EXPECT_EQ(settings.printers[1], "/dev/usb/lp1");
  EXPECT_EQ(settings.serial_ports[0], "/dev/ttyUSB0");
  EXPECT_EQ(settings.serial_ports[1], "/dev/ttyS1");
  EXPECT_EQ(settings.display, DisplayMode::kMono);
}

// The lines as docs/configuration.md shows them: a "#" after blanks ends the setting.
TEST(HostSettingsTest, CommentsFollowSettingsAfterBlanks) {
  std::vector<std::string> warnings;
  // A tab before the "#" counts as a blank too, as the COM1: line shows.
  HostSettings settings = ParseHostSettings(
      "A: = /media/usb          # a removable drive: behaves as a diskette drive\n"
      "D: = /srv/agency fixed   # a further fixed disk\n"
      "LPT1: = |lp              # a printer\n"
      "COM1: = /dev/ttyUSB0\t# the modem's serial port\n"
      "B: = /srv/a#b\n"  // a "#" inside a word is part of it
      "display = auto           # auto, color or mono\n",
      "/home/agent", warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_TRUE(settings.drives[0]);
  EXPECT_EQ(settings.drives[0]->directory, "/media/usb");
  ASSERT_TRUE(settings.drives[3]);
  // The comment has to be cut off before the last word is examined; otherwise "fixed" would not be
  // last and would stay in the directory.
  EXPECT_EQ(settings.drives[3]->directory, "/srv/agency");
  EXPECT_TRUE(settings.drives[3]->fixed);
  ASSERT_TRUE(settings.drives[1]);
  EXPECT_EQ(settings.drives[1]->directory, "/srv/a#b");
  EXPECT_EQ(settings.printers[0], "|lp");
  EXPECT_EQ(settings.serial_ports[0], "/dev/ttyUSB0");
  EXPECT_EQ(settings.display, DisplayMode::kAuto);
}

TEST(HostSettingsTest, BadLinesAreWarnedWithTheirNumberAndIgnored) {
  std::vector<std::string> warnings;
  HostSettings settings = ParseHostSettings(
      "A: = /media/usb\n"   // 1
      "PRINTER = |lp\n"     // 2 unknown
      "just words\n"        // 3 no "="
      "C: = /elsewhere\n"   // 4 the home cannot move
      "LPT1: = |   \n"      // 5 empty command
      "display = sepia\n"   // 6
      "B: =\n"              // 7 no value
      "D: = fixed\n"        // 8 no directory
      "# A: = /not/read\n"  // comment
      "AB: = /x\n",         // 10 unknown
      "/h", warnings);
  const std::vector<std::string> expected = {
      "line 2: unknown setting \"PRINTER\"",
      "line 3: expected NAME = value",
      "line 4: C: is the home directory and cannot be set",
      "line 5: LPT1: needs a command after \"|\"",
      "line 6: display must be auto, color or mono",
      "line 7: B: has no value",
      "line 8: D: needs a directory before \"fixed\"",
      "line 10: unknown setting \"AB:\"",
  };
  EXPECT_EQ(warnings, expected);
  // The valid first line stays in force although eight later lines are rejected.
  EXPECT_EQ(settings.drives[0]->directory, "/media/usb");
  EXPECT_FALSE(settings.drives[1]);
  EXPECT_FALSE(settings.drives[2]);
  // A lone "fixed" is read as the mark, not as a relative directory of that name.
  EXPECT_FALSE(settings.drives[3]);
  EXPECT_FALSE(settings.printers[0]);
  EXPECT_EQ(settings.display, DisplayMode::kAuto);
}

TEST(HostSettingsTest, PdfPrintersAndPaper) {
  std::vector<std::string> warnings;
  HostSettings settings = ParseHostSettings(
      "LPT1: = pdf|lp -d office   # today's printers\n"
      "LPT2: = PDF: letters/job.pdf\n"
      "paper = A4\n"
      "paper = legal\n"  // 4
      "LPT1: = pdf|\n"   // 5
      "LPT2: = pdf:\n",  // 6
      "/h", warnings);
  // The rejected fifth line does not clear the value that the first line set; the same holds for
  // paper below.
  EXPECT_EQ(settings.printers[0], "pdf|lp -d office");
  // The prefix is stored in lower case, the blank after it is dropped, and the relative name is
  // put under the home "/h".
  EXPECT_EQ(settings.printers[1], "pdf:/h/letters/job.pdf");
  EXPECT_EQ(settings.paper, Paper::kA4);
  const std::vector<std::string> expected = {
      "line 4: paper must be letter or a4",
      "line 5: LPT1: needs a command after \"pdf|\"",
      "line 6: LPT2: needs a file name after \"pdf:\"",
  };
  EXPECT_EQ(warnings, expected);
  EXPECT_EQ(ParseHostSettings("", "/h", warnings).paper, Paper::kLetter);
}

TEST(HostSettingsTest, DrivesInADatabaseAndTheAgentsName) {
  std::vector<std::string> warnings;
  // The first "=" alone parts the name from the value, so the ones inside a connection string stay
  // in it.
  HostSettings settings = ParseHostSettings(
      "D: = postgresql:///clientdb\n"
      "E: = service=agency\n"
      "F: = host=/run/pg dbname=agency user=emma\n"
      "G: = /srv/plain\n"
      "agent = Emma Brooks\n",
      "/home/agent", warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  struct Case {
    int drive;
    std::string database;  // empty: a directory
    std::string directory;
  };
  // A value that names a database goes to databases, and the drive gets a directory of its own
  // under the home: D: becomes "/home/agent/D-DRIVE". A plain path leaves the database empty.
  for (const Case& c : std::vector<Case>{
           {3, "postgresql:///clientdb", "/home/agent/D-DRIVE"},
           {4, "service=agency", "/home/agent/E-DRIVE"},
           {5, "host=/run/pg dbname=agency user=emma", "/home/agent/F-DRIVE"},
           {6, "", "/srv/plain"},
       }) {
    SCOPED_TRACE(c.drive);
    EXPECT_EQ(settings.databases[static_cast<size_t>(c.drive)], c.database);
    ASSERT_TRUE(settings.drives[static_cast<size_t>(c.drive)]);
    EXPECT_EQ(settings.drives[static_cast<size_t>(c.drive)]->directory, c.directory);
    // Database drives must be fixed. For G: the first half is already true, so its fixed flag is
    // not checked.
    EXPECT_TRUE(c.database.empty() || settings.drives[static_cast<size_t>(c.drive)]->fixed);
  }
  EXPECT_EQ(settings.agent, "Emma Brooks");
  EXPECT_EQ(ParseHostSettings("", "/home/agent", warnings).agent, "");  // the login name then
}

TEST(HostSettingsTest, LoadsTheFileOfTheHome) {
  TempDirectory home;
  std::vector<std::string> warnings;
  // A home without the file is no error: there are no warnings and nothing is set.
  HostSettings none = LoadHostSettings(home.path(), warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(none.printers[0]);

  home.Write("clientdb.conf", "LPT2: = out/print.txt\nbogus = 1\n");
  HostSettings settings = LoadHostSettings(home.path(), warnings);
  EXPECT_EQ(settings.printers[1], home.Path("out/print.txt"));
  ASSERT_EQ(warnings.size(), 1u);
  // The warning shows the name in upper case, although the file has "bogus".
  EXPECT_EQ(warnings[0], home.Path("clientdb.conf") + ", line 2: unknown setting \"BOGUS\"");
}

}  // namespace
}  // namespace clientdb

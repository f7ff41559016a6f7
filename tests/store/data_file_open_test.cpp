/*
 * Opens data files in the drive situations a user can meet: a fixed disk, a removable drive with
 * or without a disk in it, a drive letter that is not valid, missing files and a file of another
 * version. The tests script the keys the message boxes will read, call OpenDataFile through one
 * helper, and then check the result, the screen and the host directories. The host directory usb
 * stands for drive A:, so making it is what turns that drive ready, while home stands for C:. The
 * last test checks the drive queries and the file search directly.
 */
#include "store/data_file_open.h"

#include <gtest/gtest.h>

#include <string>

#include "store/drive_check.h"
#include "store/store_messages.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

class DataFileOpenTest : public StoreTest {
 protected:
  // The key script has to be used up exactly: keys left over mean that a box asked less than
  // expected, an overrun that it asked more. Comparing the result with is_open() also shows that a
  // failed open leaves file_ closed, which matters because a test may open the same object several
  // times.
  bool Open(std::string_view drive, std::string_view name, std::string_view keys,
            double version = kVersion) {
    h_.Keys(keys);
    const bool opened = OpenDataFile(env_, drive, ".", name, version, 40, file_);
    EXPECT_EQ(h_.terminal.keys_left(), 0u) << keys;
    EXPECT_FALSE(h_.terminal.script_overrun()) << keys;
    EXPECT_EQ(opened, file_.is_open());
    return opened;
  }
  bool ShownLines(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
      if (!line.empty() && !Shown(line)) return false;
    }
    return true;
  }
  DataFile file_;
};

TEST_F(DataFileOpenTest, SilentOpenOnAnUnreadyRemovableDriveFailsWithoutAMessage) {
  // The count is taken before the open, so a box that was drawn and removed again would be noticed
  // too.
  const int presents = h_.terminal.presents();
  EXPECT_FALSE(Open("A:", std::string(1, kSilentOpen) + "MASTER", ""));
  EXPECT_EQ(h_.terminal.presents(), presents);
  EXPECT_FALSE(root_.Exists("usb"));
}

TEST_F(DataFileOpenTest, SilentOpenOnAReadyRemovableDriveCreatesTheFiles) {
  root_.MakeDirectory("usb");
  EXPECT_TRUE(Open("A:", std::string(1, kSilentOpen) + "MASTER", ""));
  EXPECT_EQ(file_.base(), "A:MASTER");
  EXPECT_EQ(file_.location(), "A:");
  EXPECT_TRUE(root_.Exists("usb/MASTER.KEY"));
  EXPECT_TRUE(root_.Exists("usb/MASTER.DTA"));
}

TEST_F(DataFileOpenTest, FixedDiskOpensInTheDirectoryWithoutAsking) {
  EXPECT_TRUE(Open("C:", "MASTER", ""));
  EXPECT_EQ(file_.base(), "C:.\\MASTER");
  EXPECT_EQ(file_.location(), "C:.\\");
  // Drives are numbered from 1 for A:, which makes C: number 3.
  EXPECT_EQ(file_.drive_number(), 3);
  EXPECT_TRUE(root_.Exists("home/MASTER.KEY"));
}

TEST_F(DataFileOpenTest, InvalidDriveShowsTheMessageAndFails) {
  EXPECT_FALSE(Open("Q:", "MASTER", "{Esc}{Enter}"));
  EXPECT_TRUE(ShownLines(InvalidDriveLines()));
  // Silent: no message at all.
  EXPECT_FALSE(Open("Q:", std::string(1, kSilentOpen) + "MASTER", ""));
}

TEST_F(DataFileOpenTest, MissingFilesOnARemovableDriveAskWhatToDo) {
  root_.MakeDirectory("usb");
  // Other keys are ignored; [Enter] looks again; [Esc] gives up.
  EXPECT_FALSE(Open("A:", "MASTER", "x{F1}{Enter}{Esc}"));
  EXPECT_TRUE(ShownLines(FilesNotFoundLines("A:")));
  EXPECT_TRUE(Shown("Press the [Space] key to create new files on drive A:"));
  EXPECT_FALSE(root_.Exists("usb/MASTER.KEY"));

  // [Space] on a ready drive creates the files.
  EXPECT_TRUE(Open("A:", "MASTER", "{Space}"));
  EXPECT_TRUE(root_.Exists("usb/MASTER.KEY"));
  file_.Close();
  // Found now: no question.
  EXPECT_TRUE(Open("A:", "MASTER", ""));
}

TEST_F(DataFileOpenTest, CreatingOnAnUnreadyDriveWaitsForADiskette) {
  // [Space], then the no-diskette box until [Esc].
  EXPECT_FALSE(Open("A:", "MASTER", "{Space}{Space}{Enter}{Esc}"));
  EXPECT_TRUE(ShownLines(NoDisketteLines("A:")));
}

TEST_F(DataFileOpenTest, WrongVersionAsksForAnotherDisk) {
  // A header alone makes a file that can be opened. Its length 40 agrees with the one the helper
  // passes, so the version is what differs.
  root_.Write("home/MASTER.KEY", EncodeKeyHeader(NewKeyHeader(3.3, 40, DateTime{})));
  EXPECT_FALSE(Open("C:", "MASTER", "{Enter}{Esc}"));
  EXPECT_TRUE(Shown("A version 3.30 data file has been found."));
  EXPECT_TRUE(Shown("Please insert a version 3.40 data file."));
  EXPECT_FALSE(Open("C:", std::string(1, kSilentOpen) + "MASTER", ""));
  // The version is compared as a stored single: 3.4 and 3.4f are the same.
  EXPECT_TRUE(Open("C:", "MASTER", "", 3.3f));
}

TEST_F(DataFileOpenTest, EmptyDriveMeansTheCurrentDrive) {
  EXPECT_TRUE(Open("", "MASTER", ""));
  EXPECT_EQ(file_.base(), ".\\MASTER");
  EXPECT_TRUE(root_.Exists("home/MASTER.KEY"));
  EXPECT_EQ(FilesNotFoundLines("C:")[1], "Please insert the Client Storage disk in drive C:");
}

TEST_F(DataFileOpenTest, DriveChecksAndTheFileSearch) {
  int ready = -1;
  int kind = -2;
  CheckDrive(dos_, 3, ready, kind);
  EXPECT_EQ(std::make_pair(ready, kind), std::make_pair(1, 1));
  CheckDrive(dos_, 1, ready, kind);
  EXPECT_EQ(std::make_pair(ready, kind), std::make_pair(0, 0));
  CheckDrive(dos_, 17, ready, kind);
  EXPECT_EQ(kind, -1);
  root_.MakeDirectory("usb");
  CheckDrive(dos_, 1, ready, kind);
  EXPECT_EQ(std::make_pair(ready, kind), std::make_pair(1, 0));

  root_.Write("usb/PROPOSAL.EXE", "x");
  root_.Write("home/CLIENT.SCN", "x");
  std::string drive;
  // The drive comes back through the last argument. The second search starts with A: in it and
  // still ends on C:, where the matching file is.
  EXPECT_TRUE(FindFileOnDrives(dos_, "PROPOSAL.EXE", drive));
  EXPECT_EQ(drive, "A:");
  drive = "A:";
  EXPECT_TRUE(FindFileOnDrives(dos_, "*.SCN", drive));
  EXPECT_EQ(drive, "C:");
  EXPECT_FALSE(FindFileOnDrives(dos_, "NOWHERE.EXE", drive));
}

}  // namespace
}  // namespace clientdb

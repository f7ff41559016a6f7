/*
 * Checks CopyFile through a Dos whose home drive is a temporary directory: the bytes, date and
 * attributes of a good copy, and the status of each kind of failure. After a failure the directory
 * itself is inspected as well, because a target that could not be completed must not stay behind.
 */
#include "dos/file_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

class FileCopyTest : public ::testing::Test {
 protected:
  // Looks up one file by a search, since the date, time and attributes come from the transfer
  // area. The hidden attribute is included so that a hidden file would be found as well.
  FoundFile Found(std::string_view name) {
    std::string area;
    EXPECT_EQ(dos_.DosFindFirst(kAttrHidden | kAttrArchive, name, area), 0) << name;
    return ReadFindArea(area);
  }

  TempDirectory home_;
  HostSettings settings_;
  DriveMap drives_{home_.path(), settings_};
  VirtualClock clock_;
  Dos dos_{drives_, clock_};
};

TEST_F(FileCopyTest, CopiesTheBytesWithTheSourcesDateAndTimeAndTheArchiveBit) {
  std::string letter;
  // The lines add up to 53890 bytes.
  for (int n = 0; n < 5000; ++n) letter += "Line " + std::to_string(n) + "\r\n";  // > one buffer
  home_.Write("CLIENT.MRG", letter);
  // A date far in the past tells a copied date from one set at the moment of copying.
  dos_.DosSetFileTime("CLIENT.MRG", 3, 14, 1991, 16, 45);
  home_.Write("ED0000AA.MRG", "an older copy that is replaced");

  ASSERT_EQ(CopyFile(dos_, "client.mrg", "ED0000AA.MRG"), kCopyDone);
  EXPECT_EQ(home_.Read("ED0000AA.MRG"), letter);
  const FoundFile source = Found("CLIENT.MRG");
  const FoundFile copy = Found("ED0000AA.MRG");
  EXPECT_EQ(copy.date, PackDosDate(1991, 3, 14));
  EXPECT_EQ(copy.time, PackDosTime(16, 45, 0));
  EXPECT_EQ(copy.date, source.date);
  EXPECT_EQ(copy.attributes & (kAttrArchive | kAttrReadOnly), kAttrArchive);
}

TEST_F(FileCopyTest, StatusesOfTheFailures) {
  EXPECT_EQ(CopyFile(dos_, "NONE.MRG", "X.MRG"), kCopySourceNotFound);
  EXPECT_FALSE(home_.Exists("X.MRG"));

  if (geteuid() != 0) {  // root opens a read-only file for writing too
    home_.Write("LOCKED.MRG", "read only");
    ASSERT_EQ(dos_.DosSetAttr("LOCKED.MRG", kAttrReadOnly), 0);
    EXPECT_EQ(CopyFile(dos_, "LOCKED.MRG", "X.MRG"), kCopySourceNotOpened);
    EXPECT_FALSE(home_.Exists("X.MRG"));
  }

  home_.Write("AUTO.MRG", "template");
  EXPECT_EQ(CopyFile(dos_, "AUTO.MRG", "Q:X.MRG"), kCopyTargetNotCreated);   // no such drive
  // The names differ only in case and mean one file. Creating the target would empty the source,
  // so the contents are read again below.
  EXPECT_EQ(CopyFile(dos_, "AUTO.MRG", "auto.mrg"), kCopyTargetNotCreated);  // itself
  EXPECT_EQ(home_.Read("AUTO.MRG"), "template");
}

TEST_F(FileCopyTest, AFullDiskGivesAShortWriteAndLeavesNoHalfCopy) {
  home_.Write("BIG.MRG", std::string(200000, 'x'));
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Lowering the soft limit alone lets the process raise it again afterwards.
  small.rlim_cur = 100000;  // writes past this size fail as on a full disk
  // By default SIGXFSZ ends the process. When it is ignored, the write returns an error that
  // CopyFile can report.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = CopyFile(dos_, "BIG.MRG", "COPY.MRG");
  // The limit holds for the entire process, so it is restored before the expectations, which may
  // write output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, kCopyWriteShort);
  EXPECT_FALSE(home_.Exists("COPY.MRG"));
}

}  // namespace
}  // namespace clientdb

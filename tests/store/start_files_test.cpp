/*
 * Checks the small files read at program start, the mode flag in CLIENT.DB and the system list in
 * CLIENT.SUB, and the lock that lets one program at a time use a storage drive. A missing flag
 * file reads as 0 and a missing list as empty. The lock needs client files on the drive, so the
 * test opens a master file before it can be held.
 */
#include "store/start_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/storage_lock.h"
#include "store/store_messages.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

class StartFilesTest : public StoreTest {};

std::vector<std::string> Titles(const std::vector<ListedSystem>& systems) {
  std::vector<std::string> items;
  for (const ListedSystem& s : systems) items.push_back(s.title + "=" + s.name);
  return items;
}

TEST_F(StartFilesTest, DbModeFlag) {
  EXPECT_EQ(ReadDbMode(dos_), 0);
  ASSERT_TRUE(WriteDbMode(dos_, 1));
  // The flag is a two-byte word, low byte first; the explicit length keeps the zero byte in the
  // expected string.
  EXPECT_EQ(root_.Read("home/CLIENT.DB"), std::string("\x01\x00", 2));
  EXPECT_EQ(ReadDbMode(dos_), 1);
  ASSERT_TRUE(WriteDbMode(dos_, 0));
  EXPECT_EQ(ReadDbMode(dos_), 0);
}

TEST_F(StartFilesTest, SubSystemList) {
  EXPECT_TRUE(ReadSubSystemList(dos_).empty());
  root_.Write("home/CLIENT.SUB",
              "POLICY,POLICY\r\n \"Auto Fleet\" , FLEET \r\n\r\nno comma\r\nHOME,HOMES\r\n"
              "LIFE,LIFE\r\n\x1A");
  bool more = true;
  // Quotes and outer blanks are dropped, and the empty line and the one without a comma are
  // skipped.
  EXPECT_EQ(
      Titles(ReadSubSystemList(dos_, &more)),
      (std::vector<std::string>{"POLICY=POLICY", "Auto Fleet=FLEET", "HOME=HOMES", "LIFE=LIFE"}));
  // Exactly four systems fill the list without leaving any out; more started as true, so the call
  // itself cleared it.
  EXPECT_FALSE(more);
  // A fifth system is left out and said to be.
  root_.Write("home/CLIENT.SUB", "A,A\nB,B\nC,C\nD,D\nE,E");
  EXPECT_EQ(ReadSubSystemList(dos_, &more).size(), 4u);
  EXPECT_TRUE(more);
}

TEST_F(StartFilesTest, OneWriterPerStorageDrive) {
  StorageLock first;
  EXPECT_EQ(first.Acquire(dos_, "C:"), StorageLock::Result::kNoFiles);
  DataFile master;
  OpenMaster(master);
  EXPECT_EQ(first.Acquire(dos_, "C:"), StorageLock::Result::kHeld);
  // The data file's own descriptors do not disturb the lock.
  ASSERT_EQ(master.Reopen(), 0);
  EXPECT_EQ(first.Acquire(dos_, "C:"), StorageLock::Result::kHeld);

  // A second program on the same drive is told and stops.
  StorageLock second;
  // Both locks live in one process, so the refusal shows that a lock belongs to its StorageLock
  // object.
  EXPECT_EQ(second.Acquire(dos_, "C:"), StorageLock::Result::kInUse);
  const std::string before = root_.Read("home/MASTER.KEY");
  h_.Keys("{Esc}{Enter}");
  EXPECT_FALSE(LockStorageDrive(env_, "C:", second));
  // Had [Esc] closed the message, [Enter] would still be waiting here.
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_TRUE(Shown("The client files on drive C: are in use"));
  EXPECT_TRUE(Shown("by another Client Database program."));
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), before);

  // Another drive is another lock.
  root_.MakeDirectory("usb");
  root_.Write("usb/MASTER.KEY", "");
  EXPECT_TRUE(LockStorageDrive(env_, "A:", second));
  EXPECT_TRUE(second.held());
  first.Release();
  StorageLock third;
  EXPECT_TRUE(LockStorageDrive(env_, "", third));
}

}  // namespace
}  // namespace clientdb

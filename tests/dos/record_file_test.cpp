/*
 * Checks RecordFile, which divides a file opened through Dos into records of equal length,
 * numbered from 1. Get and Put find a record from its number and the current record length, which
 * can be changed while the file is open. ReadAt, WriteAt, Truncate and the lock work on the same
 * open file without regard to records.
 */
#include "dos/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

class RecordFileTest : public ::testing::Test {
 protected:
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  VirtualClock clock_;
  Dos dos_{drives_, clock_};
};

TEST_F(RecordFileTest, RecordsAreNumberedFromOneAndPadded) {
  RecordFile file;
  ASSERT_EQ(file.Open(dos_, "master.dta", 8, RecordFile::Mode::kOpenOrCreate), 0);
  EXPECT_TRUE(home_.Exists("MASTER.DTA"));
  EXPECT_EQ(file.RecordCount(), 0u);
  EXPECT_TRUE(file.Put(1, "first"));
  // Record 3 starts at offset (3 - 1) x 8 = 16 and the text is cut to 8 bytes. Record 2 was
  // skipped, so offsets 8 to 15 become a hole.
  EXPECT_TRUE(file.Put(3, "third record is too long"));
  EXPECT_FALSE(file.Put(0, "none"));
  EXPECT_EQ(home_.Read("MASTER.DTA"), "first\0\0\0"s + std::string(8, '\0') + "third re");
  EXPECT_EQ(file.RecordCount(), 3u);
  EXPECT_EQ(file.SizeBytes(), 24u);

  // Old contents of the buffer must be replaced, not added to.
  std::string buffer = "leftover";
  ASSERT_TRUE(file.Get(3, buffer));
  EXPECT_EQ(buffer, "third re");
  ASSERT_TRUE(file.Get(2, buffer));  // never written: the hole reads as NULs
  EXPECT_EQ(buffer, std::string(8, '\0'));
  EXPECT_FALSE(file.Get(4, buffer));
  EXPECT_FALSE(file.Get(0, buffer));
}

TEST_F(RecordFileTest, PartialLastRecordIsFilledWithNuls) {
  // The literal is split because "\x00a" would be read as one longer hexadecimal escape.
  home_.Write("CLIENT.MSG",
              "\x05\x00"
              "abcdefg"s);
  RecordFile file;
  ASSERT_EQ(file.Open(dos_, "CLIENT.MSG", 2, RecordFile::Mode::kRead), 0);
  std::string header;
  ASSERT_TRUE(file.Get(1, header));
  EXPECT_EQ(header, "\x05\x00"s);
  // The same bytes are now divided anew from the start: record 1 is the two header bytes and
  // "abc", record 2 is "defg" and one NUL of filling.
  file.SetRecordLength(5);
  EXPECT_EQ(file.RecordCount(), 2u);  // 9 bytes: one whole record and a part
  std::string record;
  ASSERT_TRUE(file.Get(2, record));
  EXPECT_EQ(record, "defg\0"s);
  EXPECT_FALSE(file.Get(3, record));
  EXPECT_FALSE(file.Put(1, "read only"));
}

TEST_F(RecordFileTest, OpenModesAndErrors) {
  RecordFile file;
  // Both modes need an existing file and give 2 without one. The check below makes sure that
  // neither created it.
  EXPECT_EQ(file.Open(dos_, "NONE.KEY", 36, RecordFile::Mode::kRead), 2);
  EXPECT_EQ(file.Open(dos_, "NONE.KEY", 36, RecordFile::Mode::kReadWrite), 2);
  EXPECT_FALSE(home_.Exists("NONE.KEY"));
  EXPECT_EQ(file.Open(dos_, "..\\NONE.KEY", 36, RecordFile::Mode::kOpenOrCreate), 3);
  EXPECT_EQ(file.Open(dos_, "E:NONE.KEY", 36, RecordFile::Mode::kOpenOrCreate), 3);
  // A record length of 0 is refused with 87, before any record position could be worked out from
  // it.
  EXPECT_EQ(file.Open(dos_, "X.KEY", 0, RecordFile::Mode::kOpenOrCreate), 87);
  EXPECT_FALSE(file.is_open());

  home_.Write("x.key", "123456");
  ASSERT_EQ(file.Open(dos_, "X.KEY", 4, RecordFile::Mode::kOpenOrCreate), 0);
  EXPECT_EQ(file.SizeBytes(), 6u);  // opening keeps the contents
  // The open file passes to moved, and the rest of the test uses moved alone.
  RecordFile moved = std::move(file);
  EXPECT_TRUE(moved.is_open());
  EXPECT_EQ(moved.record_length(), 4);
  moved.Close();
  EXPECT_FALSE(moved.is_open());
  std::string buffer;
  EXPECT_FALSE(moved.Get(1, buffer));
}

TEST_F(RecordFileTest, ByteAccessTruncateAndLock) {
  RecordFile file;
  ASSERT_EQ(file.Open(dos_, "NOTES.DTA", 68, RecordFile::Mode::kOpenOrCreate), 0);
  // The letters stand at positions 2 to 6, so reading from 3 starts at the "e".
  EXPECT_TRUE(file.WriteAt(2, "hello"));
  std::string buffer(4, '\0');
  EXPECT_TRUE(file.ReadAt(3, buffer));
  EXPECT_EQ(buffer, "ello");
  buffer.assign(10, '\0');
  // Ten bytes are asked for and two are left. The result is false, but the buffer is shortened to
  // the bytes that were read.
  EXPECT_FALSE(file.ReadAt(5, buffer));
  EXPECT_EQ(buffer, "lo");
  EXPECT_TRUE(file.Truncate(3));
  EXPECT_EQ(file.SizeBytes(), 3u);

  EXPECT_EQ(file.TryLockExclusive(), 0);
  RecordFile second;
  ASSERT_EQ(second.Open(dos_, "NOTES.DTA", 68, RecordFile::Mode::kReadWrite), 0);
  // The lock belongs to the open file, not to the process: a second opening in the same process is
  // refused with 33 while the first holds it.
  EXPECT_EQ(second.TryLockExclusive(), 33);
}

}  // namespace
}  // namespace clientdb

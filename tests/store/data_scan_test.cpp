#include "store/data_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/record_file.h"
#include "platform/drives.h"
#include "platform/host_settings.h"
#include "store/notes_file.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

class DataScanTest : public testing::Test {
 protected:
  HeadlessUi h_;
  TempDirectory home_;
  DriveMap drives_{home_.path(), HostSettings{}};
  Dos dos_{drives_, h_.clock};
};

// Held whole or read record by record, the records read the same: one cut
// by the end of the file filled up with NUL bytes, one past it empty.
TEST_F(DataScanTest, RecordImageHeldOrReadRecordByRecord) {
  home_.Write("DATA.DTA", "aaaabbbbcc");
  JournalHandle file;
  ASSERT_EQ(dos_.journals().OpenFile("DATA.DTA", JournalHold::kOnDisk, HostFile::Mode::kRead, file),
            0);
  for (uint64_t max_bytes : {RecordFileImage::kMaxImageBytes, uint64_t{4}}) {
    RecordFileImage image;
    ASSERT_TRUE(image.Load(file, 4, max_bytes));
    EXPECT_EQ(image.Record(2), "bbbb") << max_bytes;
    EXPECT_EQ(image.Record(3), "cc\0\0"s) << max_bytes;
    EXPECT_EQ(image.Record(4), "") << max_bytes;
    EXPECT_EQ(image.Record(0), "") << max_bytes;
  }
}

// Inside an operation that wrote to the file, the pass reads the file with
// that write (not a mapping of the file on disk without it).
TEST_F(DataScanTest, RecordImageSeesTheOpenOperationsWrites) {
  home_.Write("DATA.DTA", "aaaabbbbcccc");
  JournalHandle file;
  ASSERT_EQ(
      dos_.journals().OpenFile("DATA.DTA", JournalHold::kOnDisk, HostFile::Mode::kReadWrite, file),
      0);
  JournalTransaction transaction(&file.journal());
  ASSERT_TRUE(file.WriteAt(4, "BBBB"));
  RecordFileImage image;
  ASSERT_TRUE(image.Load(file, 4));
  EXPECT_EQ(image.Record(2), "BBBB");
  EXPECT_EQ(image.Record(3), "cccc");
  EXPECT_TRUE(transaction.Commit());
  RecordFileImage after;
  ASSERT_TRUE(after.Load(file, 4));
  EXPECT_EQ(after.Record(2), "BBBB");
}

TEST_F(DataScanTest, NotesChainsFollowedInMemory) {
  StoreEnv env{dos_, h_.ui, h_.colors};
  const int first = WriteNotes(env, "C:.\\", {"one", "two\xFF", "three"});
  ASSERT_NE(first, 0);
  const NotesImage notes(dos_, "C:.\\");
  std::vector<std::string_view> lines;
  notes.ReadChain(first, 30, lines);
  EXPECT_EQ(lines, (std::vector<std::string_view>{"one", "two\xFF", "three"}));
  notes.ReadChain(first, 2, lines);
  EXPECT_EQ(lines.size(), 2u);

  // A chain that links back to itself ends when it has visited as many
  // records as the file holds.
  std::string bytes = home_.Read("NOTES.DTA");
  bytes[68 * 3] = static_cast<char>(first);  // the last record links to the first
  home_.Write("NOTES.DTA", bytes);
  const NotesImage looped(dos_, "C:.\\");
  looped.ReadChain(first, 1000, lines);
  EXPECT_EQ(lines.size(), 4u);  // the file holds four records: the header and three lines

  const NotesImage missing(dos_, "B:");
  missing.ReadChain(1, 30, lines);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace clientdb

/*
 * Checks the layer that turns host file calls into DOS results. Most calls return a DOS error code
 * with 0 for success, while reads and writes return an IoResult with a byte count as well.
 * HostFile owns one open file through its modes, moves and locks; the free functions list, copy,
 * rename and remove by path. The tests compare the codes and then look at the directory itself to
 * see what was really changed.
 */
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(HostFilesTest, ErrnoValuesMapToDosCodes) {
  // Several host errors share one DOS code: missing rights, a read-only file system and a
  // directory in place of a file all give 5, and a full disk and a used-up quota both give 39.
  const struct {
    int error_number;
    int dos;
  } cases[] = {
      {0, 0},       {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},
      {EACCES, 5},  {EPERM, 5},   {EROFS, 5},   {EISDIR, 5},       {EBADF, 6},
      {ENOSPC, 39}, {EDQUOT, 39}, {EEXIST, 80}, {EWOULDBLOCK, 33}, {EIO, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error_number), c.dos) << c.error_number;
  }
}

TEST(HostFilesTest, OpenModesAndTheirFailures) {
  TempDirectory dir;
  dir.Write("OLD.DAT", "content");
  dir.MakeDirectory("SUB");
  HostFile file;
  EXPECT_EQ(file.Open(dir.Path("MISSING"), HostFile::Mode::kRead), 2);
  EXPECT_EQ(file.Open(dir.Path("MISSING"), HostFile::Mode::kReadWrite), 2);
  // A missing parent directory gives 2, the same as a missing file. Code 3 comes on the next line,
  // where a regular file is used as a directory.
  EXPECT_EQ(file.Open(dir.Path("NO/SUCH"), HostFile::Mode::kCreateTruncate), 2);
  EXPECT_EQ(file.Open(dir.Path("OLD.DAT/X"), HostFile::Mode::kRead), 3);
  EXPECT_EQ(file.Open(dir.Path("SUB"), HostFile::Mode::kRead), 5);
  EXPECT_EQ(file.Open(dir.Path("OLD.DAT"), HostFile::Mode::kCreateNew), 80);
  EXPECT_FALSE(file.is_open());

  ASSERT_EQ(file.Open(dir.Path("OLD.DAT"), HostFile::Mode::kOpenOrCreate), 0);
  EXPECT_EQ(file.Size(), 7u);  // kept
  // The object still holds the file from the open before; opening again without Close is allowed
  // and replaces it.
  ASSERT_EQ(file.Open(dir.Path("OLD.DAT"), HostFile::Mode::kCreateTruncate), 0);
  EXPECT_EQ(file.Size(), 0u);  // emptied
  ASSERT_EQ(file.Open(dir.Path("NEW.DAT"), HostFile::Mode::kOpenOrCreate), 0);
  EXPECT_TRUE(dir.Exists("NEW.DAT"));
}

TEST(HostFilesTest, PositionedReadsAndWrites) {
  TempDirectory dir;
  HostFile file;
  ASSERT_EQ(file.Open(dir.Path("F"), HostFile::Mode::kCreateTruncate), 0);
  EXPECT_EQ(file.WriteAt(0, "hello").count, 5u);
  // A write past the end leaves a hole of NUL bytes.
  EXPECT_EQ(file.WriteAt(8, "XY").count, 2u);
  EXPECT_EQ(file.Size(), 10u);
  char buffer[16] = {};
  // Ten bytes are stored and the read starts at 3, so 7 of the 16 asked for come back. A short
  // count at the end of the file is not an error.
  IoResult got = file.ReadAt(3, buffer, sizeof buffer);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(std::string(buffer, got.count), std::string("lo\0\0\0XY", 7));
  EXPECT_EQ(file.ReadAt(50, buffer, 4).count, 0u);  // past the end: nothing, no error
  EXPECT_EQ(file.Append("!").count, 1u);
  // Append made the file 11 bytes long, and cutting it to 4 leaves "hell".
  EXPECT_EQ(file.Truncate(4), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(dir.Read("F"), "hell");
  EXPECT_EQ(file.ReadAt(0, buffer, 1).error, 6);  // closed
}

TEST(HostFilesTest, AppendModeWritesAtTheEnd) {
  TempDirectory dir;
  dir.Write("LOG", "ab");
  HostFile file;
  ASSERT_EQ(file.Open(dir.Path("LOG"), HostFile::Mode::kAppend), 0);
  EXPECT_EQ(file.Append("cd").count, 2u);
  file.Close();
  EXPECT_EQ(dir.Read("LOG"), "abcd");
}

TEST(HostFilesTest, MovedFileKeepsItsDescriptor) {
  TempDirectory dir;
  HostFile first;
  ASSERT_EQ(first.Open(dir.Path("F"), HostFile::Mode::kCreateTruncate), 0);
  HostFile second = std::move(first);
  // The source of a move must give up the file, or both objects would close the same descriptor.
  EXPECT_FALSE(first.is_open());
  EXPECT_EQ(second.WriteAt(0, "x").count, 1u);
  HostFile third;
  third = std::move(second);
  EXPECT_EQ(third.Size(), 1u);
}

TEST(HostFilesTest, ExclusiveLockIsRefusedToASecondOpen) {
  TempDirectory dir;
  HostFile first;
  HostFile second;
  // Both opens are in one process, so the lock has to belong to the open file and not to the
  // process; otherwise the second attempt would succeed.
  ASSERT_EQ(first.Open(dir.Path("MASTER.KEY"), HostFile::Mode::kOpenOrCreate), 0);
  ASSERT_EQ(second.Open(dir.Path("MASTER.KEY"), HostFile::Mode::kReadWrite), 0);
  EXPECT_EQ(first.TryLockExclusive(), 0);
  EXPECT_EQ(second.TryLockExclusive(), 33);
  first.Close();
  // Closing the first file gave up its lock, without a separate unlock call.
  EXPECT_EQ(second.TryLockExclusive(), 0);
}

TEST(HostFilesTest, ListingStampsAndReadOnlyBit) {
  TempDirectory dir;
  dir.Write("A.TXT", "12345");
  dir.MakeDirectory("SUB");
  ASSERT_EQ(SetModifiedTime(dir.Path("A.TXT"), DateTime{1991, 7, 4, 13, 45, 30}), 0);
  ASSERT_EQ(SetReadOnly(dir.Path("A.TXT"), true), 0);

  std::vector<HostEntry> entries;
  ASSERT_EQ(ListDirectory(dir.path(), entries), 0);
  // Two entries mean that "." and ".." are not listed. Their order is not fixed, so the entries
  // are picked by name.
  ASSERT_EQ(entries.size(), 2u);
  const HostEntry& file = entries[0].name == "A.TXT" ? entries[0] : entries[1];
  const HostEntry& sub = entries[0].name == "SUB" ? entries[0] : entries[1];
  EXPECT_TRUE(file.is_regular);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.modified, (DateTime{1991, 7, 4, 13, 45, 30}));
  EXPECT_TRUE(file.read_only);
  EXPECT_TRUE(sub.is_directory);
  EXPECT_FALSE(sub.read_only);

  ASSERT_EQ(SetReadOnly(dir.Path("A.TXT"), false), 0);
  HostEntry entry;
  ASSERT_EQ(StatPath(dir.Path("A.TXT"), entry), 0);
  EXPECT_FALSE(entry.read_only);
  EXPECT_EQ(StatPath(dir.Path("NONE"), entry), 2);
  EXPECT_EQ(ListDirectory(dir.Path("NONE"), entries), 2);
  EXPECT_EQ(SetReadOnly(dir.Path("NONE"), true), 2);
}

TEST(HostFilesTest, CopyKeepsBytesAndStampAndNeverOverwritesUnasked) {
  TempDirectory dir;
  std::string bytes(200000, '\0');
  // Cut to a byte, i * 7 goes 0, 7, 14 up to 252, then 3, and passes through all 256 values before
  // it repeats. NUL and line-end bytes are therefore part of the copy.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  dir.Write("SRC", bytes);
  ASSERT_EQ(SetModifiedTime(dir.Path("SRC"), DateTime{1987, 6, 5, 8, 0, 0}), 0);
  dir.Write("DST", "keep me");

  // Without leave to overwrite, an existing target gives 80 and keeps its contents.
  EXPECT_EQ(CopyHostFile(dir.Path("SRC"), dir.Path("DST"), false), 80);
  EXPECT_EQ(dir.Read("DST"), "keep me");
  ASSERT_EQ(CopyHostFile(dir.Path("SRC"), dir.Path("NEW"), false), 0);
  EXPECT_EQ(dir.Read("NEW"), bytes);
  HostEntry entry;
  ASSERT_EQ(StatPath(dir.Path("NEW"), entry), 0);
  EXPECT_EQ(entry.modified, (DateTime{1987, 6, 5, 8, 0, 0}));
  ASSERT_EQ(CopyHostFile(dir.Path("SRC"), dir.Path("DST"), true), 0);
  EXPECT_EQ(dir.Read("DST"), bytes);
  EXPECT_EQ(CopyHostFile(dir.Path("NONE"), dir.Path("X"), true), 2);
  // A failed open of the source must not leave an empty target behind.
  EXPECT_FALSE(dir.Exists("X"));
}

TEST(HostFilesTest, DirectoriesRemoveRenameAndFreeSpace) {
  TempDirectory dir;
  EXPECT_EQ(MakeDirectories(dir.Path("a/b/c")), 0);
  EXPECT_TRUE(IsUsableDirectory(dir.Path("a/b/c")));
  EXPECT_EQ(MakeDirectories(dir.Path("a/b/c")), 0);  // already there
  // Unlike MakeDirectories, which accepts a path that is already there, the single form reports it
  // as 80.
  EXPECT_EQ(MakeDirectory(dir.Path("a")), 80);
  dir.Write("F", "x");
  EXPECT_EQ(MakeDirectories(dir.Path("F/G")), 3);
  EXPECT_EQ(RenameFile(dir.Path("F"), dir.Path("G")), 0);
  EXPECT_EQ(RemoveFile(dir.Path("G")), 0);
  EXPECT_EQ(RemoveFile(dir.Path("G")), 2);

  FreeSpaceInfo space;
  ASSERT_EQ(FreeSpace(dir.path(), space), 0);
  EXPECT_GT(space.block_size, 0u);
  EXPECT_GT(space.total_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
  EXPECT_EQ(FreeSpace(dir.Path("none"), space), 2);
}

TEST(HostFilesTest, JoinPathUsesOneSlash) {
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  // An empty directory adds no slash, since "/b" would point at the root instead of a relative
  // name.
  EXPECT_EQ(JoinPath("", "b"), "b");
}

}  // namespace
}  // namespace clientdb

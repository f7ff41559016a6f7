/*
 * Runs the DOS-style file calls against real files in a temporary directory and compares both the
 * returned error codes and what lies on the host afterwards. Names go through the drive map, so
 * upper and lower case reach the same file. Calls give their results through reference arguments
 * and return 0 on success. The later tests cover drives, free space, weekdays and the packed date
 * words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// C: is home and A: is usb. B: is mapped to a directory that is not made, which gives the tests a
// drive that is known but not ready.
class DosFilesTest : public ::testing::Test {
 protected:
  static HostSettings Settings(const TempDirectory& root) {
    root.MakeDirectory("home");
    root.MakeDirectory("usb");
    HostSettings settings;
    settings.drives[0] = DriveSetting{root.Path("usb"), false};
    settings.drives[1] = DriveSetting{root.Path("gone"), false};
    settings.printers[0] = "|lp";
    return settings;
  }
  std::string Home(std::string_view name) { return root_.Read("home/" + std::string(name)); }

  TempDirectory root_;
  // Settings makes the directories under root_, and drives_, clock_ and dos_ build on what comes
  // before them, so the members must stay in this order.
  HostSettings settings_ = Settings(root_);
  DriveMap drives_{root_.Path("home"), settings_};
  VirtualClock clock_{DateTime{2026, 12, 22, 9, 0, 0}};  // a Tuesday
  Dos dos_{drives_, clock_};
};

TEST_F(DosFilesTest, HandlesReadWriteAndSeek) {
  int handle = 0;
  ASSERT_EQ(dos_.DosCreate("a:..\\x", handle), 3);  // refused names create nothing
  ASSERT_EQ(dos_.DosCreate("data.fil", handle), 0);
  // Numbers 0 to 4 are the standard DOS handles, so the first file gets 5.
  EXPECT_EQ(handle, 5);
  EXPECT_TRUE(root_.Exists("home/DATA.FIL"));
  size_t count = 0;
  ASSERT_EQ(dos_.DosWrite(handle, "0123456789", count), 0);
  EXPECT_EQ(count, 10u);
  uint16_t high = 0, low = 3;
  // The two words go in as the offset and come back as the new position.
  ASSERT_EQ(dos_.DosSeek(handle, high, low), 0);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(low, 3);
  // The size of the buffer is the number of bytes asked for. Four bytes from position 3 leave the
  // position at 7, so the next read finds three and leaves the rest of its buffer untouched.
  std::string buffer(4, '?');
  ASSERT_EQ(dos_.DosRead(handle, buffer, count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(buffer, "3456");
  // Reading on from the position; the end of the file cuts the count.
  std::string rest(8, '?');
  ASSERT_EQ(dos_.DosRead(handle, rest, count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(rest, "789?????");

  int second = 0;
  ASSERT_EQ(dos_.DosOpenOrCreate("DATA.FIL", second), 0);
  EXPECT_EQ(second, 6);
  dos_.DosClose(handle);
  // Closing a standard handle or an unknown one changes nothing: the next open still gets 5, not
  // 0.
  dos_.DosClose(0);
  dos_.DosClose(99);
  int third = 0;
  ASSERT_EQ(dos_.DosOpenOrCreate("OTHER.FIL", third), 0);
  EXPECT_EQ(third, 5);  // the lowest free number again
  // Error 6 is an invalid handle. The count is set to 0, so the 3 of the read before does not
  // linger.
  EXPECT_EQ(dos_.DosRead(handle + 100, buffer, count), 6);
  EXPECT_EQ(count, 0u);
}

TEST_F(DosFilesTest, SeekTakesHighAndLowWords) {
  int handle = 0;
  ASSERT_EQ(dos_.DosCreate("BIG.FIL", handle), 0);
  // The offset is 1 * 65536 + 2 = 65538. One byte written there makes the file 65539 bytes long.
  uint16_t high = 1, low = 2;
  ASSERT_EQ(dos_.DosSeek(handle, high, low), 0);
  size_t count = 0;
  ASSERT_EQ(dos_.DosWrite(handle, "Z", count), 0);
  dos_.DosClose(handle);
  std::string bytes = Home("BIG.FIL");
  ASSERT_EQ(bytes.size(), 65539u);
  EXPECT_EQ(bytes[65538], 'Z');
}

TEST_F(DosFilesTest, OpenOrCreateKeepsContentsAndCreatesOnlyWhatIsMissing) {
  root_.Write("home/master.key", "entries");
  int handle = 0;
  ASSERT_EQ(dos_.DosOpenOrCreate("MASTER.KEY", handle), 0);
  dos_.DosClose(handle);
  // The lower-case host file is the one opened, and no second file appears under the upper-case
  // name.
  EXPECT_EQ(Home("master.key"), "entries");
  EXPECT_FALSE(root_.Exists("home/MASTER.KEY"));

  // An entry that cannot be opened as a file is reported and not replaced.
  root_.MakeDirectory("home/NOTES.DTA");
  // A directory stands under this name, which gives error 5, access denied.
  EXPECT_EQ(dos_.DosOpenOrCreate("NOTES.DTA", handle), 5);
  EXPECT_EQ(dos_.DosCreate("NOTES.DTA", handle), 5);
  EXPECT_EQ(dos_.DosOpen("MISSING.DTA", HostFile::Mode::kRead, handle), 2);
  EXPECT_FALSE(root_.Exists("home/MISSING.DTA"));
  // Error 21, drive not ready, because the directory of B: is absent.
  EXPECT_EQ(dos_.DosOpenOrCreate("B:NEW.DTA", handle), 21);

  // Unlike DosOpenOrCreate, DosCreate empties an existing file, and it too finds it under its
  // lower-case host name.
  ASSERT_EQ(dos_.DosCreate("master.key", handle), 0);
  dos_.DosClose(handle);
  EXPECT_EQ(Home("master.key"), "");
}

TEST_F(DosFilesTest, FillWritesTheByteFromThePosition) {
  root_.Write("home/F.DAT", "abc");
  int handle = 0;
  ASSERT_EQ(dos_.DosOpenOrCreate("F.DAT", handle), 0);
  // Starts on the third byte, so the c is overwritten and the file grows to 2 + 600 bytes. The
  // fill of length 0 after it must not touch the first byte.
  ASSERT_EQ(dos_.DosFill(handle, 2, 600, ' '), 0);
  ASSERT_EQ(dos_.DosFill(handle, 0, 0, 'x'), 0);
  dos_.DosClose(handle);
  EXPECT_EQ(Home("F.DAT"), "ab" + std::string(600, ' '));
  EXPECT_EQ(dos_.DosFill(handle, 0, 1, 'x'), 6);
}

TEST_F(DosFilesTest, CopyRangeMovesBytesBetweenFiles) {
  std::string source(1000, '\0');
  // A repeating alphabet, so that a copy from a slightly wrong offset would show up in the
  // comparison.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 26);
  root_.Write("home/SRC.DTA", source);
  root_.Write("usb/DST.DTA", std::string(100, '.'));
  int from = 0, to = 0;
  ASSERT_EQ(dos_.DosOpenOrCreate("SRC.DTA", from), 0);
  ASSERT_EQ(dos_.DosOpenOrCreate("A:DST.DTA", to), 0);
  // The target holds 100 dots. The copy replaces those from 50 on and ends at 650, which leaves
  // the hole up to 700 for the next copy.
  ASSERT_EQ(dos_.DosCopyRange(from, 100, to, 50, 600), 0);
  // A range running past the end of the source gets NUL bytes for the rest.
  ASSERT_EQ(dos_.DosCopyRange(from, 990, to, 700, 20), 0);
  dos_.DosClose(from);
  dos_.DosClose(to);
  std::string target = root_.Read("usb/DST.DTA");
  ASSERT_EQ(target.size(), 720u);
  EXPECT_EQ(target.substr(0, 50), std::string(50, '.'));
  EXPECT_EQ(target.substr(50, 600), source.substr(100, 600));
  EXPECT_EQ(target.substr(650, 50), std::string(50, '\0'));  // the hole before 700
  EXPECT_EQ(target.substr(700), source.substr(990) + std::string(10, '\0'));
}

TEST_F(DosFilesTest, AttributesAndStamps) {
  root_.Write("home/CLIENT.MRG", "letter");
  EXPECT_EQ(dos_.DosSetAttr("CLIENT.MRG", kAttrReadOnly | kAttrArchive), 0);
  std::vector<FoundFile> found;
  ASSERT_EQ(dos_.FindAll("CLIENT.MRG", 0x20, found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].attributes, kAttrReadOnly | kAttrArchive);
  // Setting replaces the old attributes, so read-only goes away, and the hidden bit is not kept.
  EXPECT_EQ(dos_.DosSetAttr("client.mrg", kAttrArchive | kAttrHidden), 0);
  ASSERT_EQ(dos_.FindAll("CLIENT.MRG", 0x20, found), 0);
  EXPECT_EQ(found[0].attributes, kAttrArchive);
  EXPECT_EQ(dos_.DosSetAttr("NONE.MRG", kAttrArchive), 2);
  // A file cannot be turned into a directory through its attributes.
  EXPECT_EQ(dos_.DosSetAttr("CLIENT.MRG", kAttrDirectory), 5);

  dos_.DosSetFileTime("CLIENT.MRG", 6, 5, 1987, 23, 59);
  dos_.DosSetFileTime("CLIENT.MRG", 2, 30, 1990, 1, 1);  // no such day: nothing happens
  dos_.DosSetFileTime("NONE.MRG", 1, 1, 1990, 1, 1);
  ASSERT_EQ(dos_.FindAll("CLIENT.MRG", 0x20, found), 0);
  int month, day, year, hour, minute;
  UnpackDosDateTime(found[0].date, found[0].time, month, day, year, hour, minute);
  // Still the first stamp, which shows that the impossible February 30 was dropped whole and not
  // moved to a nearby day.
  EXPECT_EQ(std::vector<int>({month, day, year, hour, minute}),
            std::vector<int>({6, 5, 1987, 23, 59}));
  EXPECT_FALSE(root_.Exists("home/NONE.MRG"));
}

TEST_F(DosFilesTest, DeleteAndRename) {
  root_.Write("home/sort.$$$", "work");
  root_.Write("home/KEEP.KEY", "keep");
  // Error 80 says that the target exists, and 87 below refuses a rename to another drive. Neither
  // harms the source, as the third rename still finds it.
  EXPECT_EQ(dos_.DosRename("SORT.$$$", "KEEP.KEY"), 80);
  EXPECT_EQ(dos_.DosRename("SORT.$$$", "A:SORT.$$$"), 87);
  EXPECT_EQ(dos_.DosRename("SORT.$$$", "RESULT.TMP"), 0);
  EXPECT_EQ(Home("RESULT.TMP"), "work");
  EXPECT_EQ(dos_.DosDelete("result.tmp"), 0);
  EXPECT_EQ(dos_.DosDelete("RESULT.TMP"), 2);
  // A path leading out of the directory is refused with 3 and does not fall back to the file of
  // that name in home.
  EXPECT_EQ(dos_.DosDelete("..\\KEEP.KEY"), 3);
  EXPECT_EQ(Home("KEEP.KEY"), "keep");
}

TEST_F(DosFilesTest, DrivesFreeSpaceAndEquipment) {
  // DosGetDrive and DosSelectDrive count from 0 for A:, so C: is 2. DosDriveKind and DosFreeSpace
  // keep 0 for the current drive and count A: as 1, so C: is 3 there.
  EXPECT_EQ(dos_.DosGetDrive(), 2);
  EXPECT_EQ(dos_.DosDriveKind(0).kind, 1);  // current = C:
  EXPECT_EQ(dos_.DosDriveKind(1).kind, 0);  // A:
  EXPECT_TRUE(dos_.DosDriveKind(1).ready);
  EXPECT_FALSE(dos_.DosDriveKind(2).ready);  // B: without its directory
  EXPECT_EQ(dos_.DosDriveKind(5).kind, -1);  // E:
  EXPECT_FALSE(dos_.DosSelectDrive(4));
  ASSERT_TRUE(dos_.DosSelectDrive(0));
  EXPECT_EQ(dos_.DosGetDrive(), 0);
  // Drive 0 follows the selection: it answered 1 for C: above and 0 now that A: is current.
  EXPECT_EQ(dos_.DosDriveKind(0).kind, 0);

  DosFreeSpaceInfo space = dos_.DosFreeSpace(3);  // C:
  FreeSpaceInfo host;
  ASSERT_EQ(FreeSpace(root_.Path("home"), host), 0);
  EXPECT_EQ(space.bytes_per_sector, 512u);
  // Widened before multiplying, so that large clusters or volumes cannot overflow a narrower type.
  uint64_t cluster = uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
  EXPECT_GE(cluster, 512u);
  // The free space of the two calls agrees to a cluster, give or take what
  // other programs (tests running beside this one) wrote or freed meanwhile.
  const uint64_t dos_free = uint64_t{space.free_clusters} * cluster;
  // One cluster for rounding plus 256 * 1048576 bytes for other programs. The lower bound below
  // adds it to the left side, as subtracting it from an unsigned value could wrap.
  const uint64_t slack = cluster + (uint64_t{256} << 20);
  EXPECT_LE(dos_free, host.free_bytes + slack);
  EXPECT_GT(dos_free + slack, host.free_bytes);
  EXPECT_GE(space.total_clusters, space.free_clusters);
  // 0xFFFF sectors per cluster is the sign of failure, both for a drive that is not ready and for
  // one that does not exist.
  EXPECT_EQ(dos_.DosFreeSpace(2).sectors_per_cluster, 0xFFFFu);  // B: not ready
  EXPECT_EQ(dos_.DosFreeSpace(5).sectors_per_cluster, 0xFFFFu);  // E: invalid

  Equipment equipment = dos_.BiosEquipment();
  // Counts the mapped removable drives, B: included although it is not ready.
  EXPECT_EQ(equipment.diskette_drives, 2);
  EXPECT_EQ(equipment.printers, 1);
  EXPECT_EQ(equipment.serial_ports, 0);
  EXPECT_EQ(equipment.memory_kb, 640);
}

TEST_F(DosFilesTest, DayOfWeekByCalendar) {
  const struct {
    int year, month, day, weekday;
  } cases[] = {
      {1987, 6, 5, 5},   {1900, 1, 1, 1},   {1937, 3, 1, 1},   {1980, 1, 1, 2},
      {2000, 2, 29, 2},  {2024, 2, 29, 4},  {2026, 12, 22, 2}, {2036, 12, 31, 3},
      {2099, 12, 31, 4}, {1999, 12, 31, 5}, {2001, 1, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_.DayOfWeek(c.year, c.month, c.day), c.weekday)
        << c.year << "-" << c.month << "-" << c.day;
  }
  // An invalid date gives today's weekday (the clock says Tuesday).
  for (auto [year, month, day] : {std::tuple{2026, 2, 29},
                                  {1900, 2, 29},
                                  {2026, 13, 1},
                                  {2026, 4, 31},
                                  {2026, 0, 10},
                                  {0, 1, 1}}) {
    // 1900 was not a leap year, so its February 29 is among the invalid dates here.
    EXPECT_EQ(dos_.DayOfWeek(year, month, day), 2) << year << "-" << month << "-" << day;
  }
  // Finding a weekday must leave the clock where it was.
  EXPECT_EQ(clock_.Now(), (DateTime{2026, 12, 22, 9, 0, 0}));
}

TEST(DosDatesTest, PackedDateAndTimeWords) {
  // Year since 1980 from bit 9, month from bit 5, day below: 0, 1 and 1 give 32 + 1 = 0x21.
  EXPECT_EQ(PackDosDate(1980, 1, 1), 0x0021);
  EXPECT_EQ(PackDosDate(2026, 12, 22), ((2026 - 1980) << 9) | (12 << 5) | 22);
  EXPECT_EQ(PackDosDate(1970, 5, 5), 0x0021);  // before 1980: the first DOS day
  // Seconds are stored halved, so 59 becomes 29.
  EXPECT_EQ(PackDosTime(23, 59, 59), (23 << 11) | (59 << 5) | 29);
  int month, day, year, hour, minute;
  // The largest date: a year field of 127 gives 1980 + 127 = 2107. The seconds in the time word
  // are not handed back.
  UnpackDosDateTime(0xFF9F, 0xBF7D, month, day, year, hour, minute);
  EXPECT_EQ(std::vector<int>({month, day, year, hour, minute}),
            std::vector<int>({12, 31, 2107, 23, 59}));
}

}  // namespace
}  // namespace clientdb

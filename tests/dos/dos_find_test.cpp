/*
 * Runs searches through Dos against real files in a temporary directory and checks the names,
 * their order, the bytes of the transfer area and the error codes. The home directory serves as
 * drive C: and as the current directory, usb as A:, and B: points at a directory that does not
 * exist. A search is started by DosFindFirst and continued by DosFindNext, and its position
 * travels in the area string the caller passes, so searches with different strings do not disturb
 * each other. FindAll gathers a complete result in one call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

class DosFindTest : public ::testing::Test {
 protected:
  // Runs while the fixture is being constructed, from the initializer of settings_, so it is
  // static and gets the directory as an argument.
  static HostSettings Settings(const TempDirectory& root) {
    root.MakeDirectory("home");
    root.MakeDirectory("usb");
    HostSettings settings;
    settings.drives[0] = DriveSetting{root.Path("usb"), false};
    // This directory is not created, which leaves B: configured but not ready: error 21 rather
    // than the 3 of a drive that is not mapped.
    settings.drives[1] = DriveSetting{root.Path("gone"), false};
    return settings;
  }
  // The default 0x20 is the archive attribute. With it, plain files are found and directories are
  // not.
  std::vector<std::string> Found(std::string_view pattern, uint8_t attributes = 0x20) {
    std::vector<FoundFile> found;
    EXPECT_EQ(dos_.FindAll(pattern, attributes, found), 0) << pattern;
    std::vector<std::string> names;
    for (const FoundFile& file : found) names.push_back(file.name);
    return names;
  }

  // Members are initialized in the order of declaration and each builds on those above it: the
  // directories must exist before the settings name them, and the drive map must exist before Dos
  // uses it. Keep this order.
  TempDirectory root_;
  HostSettings settings_ = Settings(root_);
  DriveMap drives_{root_.Path("home"), settings_};
  VirtualClock clock_;
  Dos dos_{drives_, clock_};
};

using Names = std::vector<std::string>;

// Names that do not fit the eight-dot-three form, such as "two words.key", "X.Y.Z" and "TRAIL.",
// are on the disk but must turn up in no result. Results are in upper case and sorted, whatever
// the spelling on the host.
TEST_F(DosFindTest, WildcardsMatchAsInDos) {
  for (const char* name :
       {"MASTER.KEY", "MASTER.DTA", "agent.key", "POLICY.KEY", "README", "ED0000A1.MRG", "A.B",
        "LONGFILENAME.KEY", "TOO.LONG", "two words.key", ".hidden", "X.Y.Z", "TRAIL."}) {
    root_.Write(std::string("home/") + name, "x");
  }
  root_.MakeDirectory("home/SUBDIR.KEY");
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.KEY", {"AGENT.KEY", "MASTER.KEY", "POLICY.KEY"}},
      {"*.*",
       {"A.B", "AGENT.KEY", "ED0000A1.MRG", "MASTER.DTA", "MASTER.KEY", "POLICY.KEY", "README"}},
      {"*", {"README"}},  // no extension
      {"MASTER.*", {"MASTER.DTA", "MASTER.KEY"}},
      {"master.key", {"MASTER.KEY"}},
      {"?.B", {"A.B"}},
      {"??????.KEY", {"AGENT.KEY", "MASTER.KEY", "POLICY.KEY"}},
      {"M*.K*", {"MASTER.KEY"}},
      {"ED????A?.MRG", {"ED0000A1.MRG"}},
      {"ED0000A1XYZ.MRG", {"ED0000A1.MRG"}},  // the name part is cut to 8
      {"C:.\\*.DTA", {"MASTER.DTA"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.pattern), c.names) << c.pattern;
  // 0x30 adds the directory attribute 0x10 to 0x20, so SUBDIR.KEY now joins the plain files.
  EXPECT_EQ(Found("*.KEY", 0x30), (Names{"AGENT.KEY", "MASTER.KEY", "POLICY.KEY", "SUBDIR.KEY"}));
}

TEST_F(DosFindTest, TransferAreaLayout) {
  // 70000 does not fit in 16 bits: it is 1 x 65536 + 4464, so the third size byte must be 1 and a
  // size cut to two bytes would be noticed.
  root_.Write("home/client.db", std::string(70000, 'x'));
  ASSERT_EQ(SetModifiedTime(root_.Path("home/client.db"), DateTime{1987, 6, 5, 14, 31, 58}), 0);
  ASSERT_EQ(SetReadOnly(root_.Path("home/client.db"), true), 0);
  std::string area(43, ' ');
  ASSERT_EQ(dos_.DosFindFirst(0x20, "CLIENT.DB", area), 0);
  ASSERT_EQ(area.size(), 43u);
  auto byte = [&](int n) { return static_cast<uint8_t>(area[n - 1]); };  // 1-based
  EXPECT_EQ(byte(22), 0x21);                                             // archive + read-only
  uint16_t time = byte(23) | byte(24) << 8;
  uint16_t date = byte(25) | byte(26) << 8;
  // Seconds are kept in units of two, so 58 is stored as 29.
  EXPECT_EQ(time, (14 << 11) | (31 << 5) | 29);
  // The year is counted from 1980, so 1987 is stored as 7.
  EXPECT_EQ(date, (7 << 9) | (6 << 5) | 5);
  EXPECT_EQ(byte(27) | byte(28) << 8 | byte(29) << 16 | byte(30) << 24, 70000);
  // The name fills the last 13 bytes of the 43: nine letters and four NULs, from offset 30 to the
  // end.
  EXPECT_EQ(area.substr(30), std::string("CLIENT.DB\0\0\0\0", 13));
  int month, day, year, hour, minute;
  UnpackDosDateTime(date, time, month, day, year, hour, minute);
  EXPECT_EQ(std::vector<int>({month, day, year, hour, minute}),
            std::vector<int>({6, 5, 1987, 14, 31}));
  FoundFile found = ReadFindArea(area);
  EXPECT_EQ(found.name, "CLIENT.DB");
  EXPECT_EQ(found.size, 70000u);
  EXPECT_EQ(found.date, date);
}

// Error 2 means that nothing matched, 3 that the drive or directory cannot be resolved (a path
// above the drive's root counts as such), 21 that the drive is not ready, and 18 that there are no
// more files.
TEST_F(DosFindTest, ErrorCodes) {
  root_.Write("home/ONE.KEY", "1");
  std::string area;
  EXPECT_EQ(dos_.DosFindFirst(0x20, "*.DTA", area), 2);
  EXPECT_EQ(dos_.DosFindNext(area), 18);  // a failed search leaves nothing to continue
  EXPECT_EQ(dos_.DosFindFirst(0x20, "E:*.*", area), 3);
  EXPECT_EQ(dos_.DosFindFirst(0x20, "NOSUB\\*.*", area), 3);
  EXPECT_EQ(dos_.DosFindFirst(0x20, "..\\*.*", area), 3);
  EXPECT_EQ(dos_.DosFindFirst(0x20, "B:*.*", area), 21);
  EXPECT_EQ(dos_.DosFindFirst(0x20, "A:*.*", area), 2);  // ready, empty
  ASSERT_EQ(dos_.DosFindFirst(0x20, "*.KEY", area), 0);
  EXPECT_EQ(dos_.DosFindNext(area), 18);
  // A finished search stays finished, so calling again is allowed and gives 18 again.
  EXPECT_EQ(dos_.DosFindNext(area), 18);
  // An area of the right size that no search has filled is answered with 18 too.
  std::string never_searched(43, ' ');
  EXPECT_EQ(dos_.DosFindNext(never_searched), 18);
}

TEST_F(DosFindTest, InterleavedSearchesKeepTheirOwnState) {
  for (const char* name : {"A.KEY", "B.KEY", "C.KEY", "X.DTA", "Y.DTA"}) {
    root_.Write(std::string("home/") + name, "x");
  }
  root_.Write("usb/MASTER.KEY", "x");
  std::string keys, data, other;
  ASSERT_EQ(dos_.DosFindFirst(0x20, "*.KEY", keys), 0);
  ASSERT_EQ(dos_.DosFindFirst(0x20, "*.DTA", data), 0);
  ASSERT_EQ(dos_.DosFindFirst(0x20, "A:*.*", other), 0);
  Names seen = {ReadFindArea(keys).name, ReadFindArea(data).name, ReadFindArea(other).name};
  ASSERT_EQ(dos_.DosFindNext(keys), 0);
  seen.push_back(ReadFindArea(keys).name);
  ASSERT_EQ(dos_.DosFindNext(data), 0);
  seen.push_back(ReadFindArea(data).name);
  // A: holds a single file, so this search ends while the other two still have names to give.
  EXPECT_EQ(dos_.DosFindNext(other), 18);
  // A copy of an area continues on its own.
  std::string copy = keys;
  ASSERT_EQ(dos_.DosFindNext(copy), 0);
  seen.push_back(ReadFindArea(copy).name);
  // The copy was taken when keys stood at B.KEY. Moving the copy on did not move keys, so C.KEY is
  // seen twice.
  ASSERT_EQ(dos_.DosFindNext(keys), 0);
  seen.push_back(ReadFindArea(keys).name);
  EXPECT_EQ(seen, (Names{"A.KEY", "X.DTA", "MASTER.KEY", "B.KEY", "Y.DTA", "C.KEY", "C.KEY"}));
}

TEST_F(DosFindTest, SearchSurvivesFilesDeletedAndAddedMeanwhile) {
  for (const char* name : {"A.TMP", "B.TMP", "C.TMP", "D.TMP"}) {
    root_.Write(std::string("home/") + name, "x");
  }
  // The way temporary files are cleared: each file found is deleted.
  std::string area;
  Names deleted;
  int error = dos_.DosFindFirst(0x20, "*.TMP", area);
  while (error == 0) {
    // The name must be taken out before DosFindNext, which puts the next file into the same area.
    std::string name = ReadFindArea(area).name;
    deleted.push_back(name);
    EXPECT_EQ(dos_.DosDelete(name), 0);
    // AA.TMP sorts between A.TMP and B.TMP, which the search has already passed, so it is not
    // returned and is the one file left at the end. Deletions must not shift the position either:
    // a plain index into the directory would skip a file after each delete.
    if (name == "B.TMP") root_.Write("home/AA.TMP", "added before the search position");
    error = dos_.DosFindNext(area);
  }
  EXPECT_EQ(error, 18);
  EXPECT_EQ(deleted, (Names{"A.TMP", "B.TMP", "C.TMP", "D.TMP"}));
  EXPECT_EQ(Found("*.TMP"), (Names{"AA.TMP"}));
}

TEST_F(DosFindTest, NamesDifferingOnlyInCaseAreOneFile) {
  root_.Write("home/notes.dta", "lower");
  // The two texts differ in length, 5 and 6 bytes, so the size shows which spelling was chosen.
  root_.Write("home/NOTES.DTA", "upper!");
  std::vector<FoundFile> found;
  ASSERT_EQ(dos_.FindAll("*.DTA", 0x20, found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 6u);  // the spelling in capitals, as name resolution picks it
}

TEST_F(DosFindTest, SubdirectoriesCanBeSearched) {
  root_.Write("home/Docs/Letter.Mrg", "x");
  EXPECT_EQ(Found("DOCS\\*.MRG"), (Names{"LETTER.MRG"}));
  EXPECT_EQ(Found("C:\\docs\\*.*"), (Names{"LETTER.MRG"}));
}

}  // namespace
}  // namespace clientdb

/*
 * Checks how DOS drive letters and file names are turned into host paths, and which names are
 * refused. The fixture lays out host directories and settings, and the tests build a DriveMap from
 * them with Map(), then ask it for drive status, equipment counts or resolved names. Resolve
 * handles a name for one file, ResolveParent stops at the directory so that the last part may be a
 * pattern, and Inspect tells why a name stands as it does. Results are DOS error codes, with 0 for
 * success.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

// Gives each test a fresh directory tree with a home and two more mapped directories. Files and
// links that a test needs are added under root_ before it resolves names.
class DrivesTest : public ::testing::Test {
 protected:
  // The index into drives is the drive number: 0 is A:, 1 is B: and 3 is D:. Slot 2 stays unset
  // because C: is the home directory passed in Map(). The directory "gone" is not created, which
  // makes B: a mapped drive that is not ready.
  DrivesTest() {
    root_.MakeDirectory("home");
    root_.MakeDirectory("usb");
    root_.MakeDirectory("agency");
    settings_.drives[0] = DriveSetting{root_.Path("usb"), false};
    settings_.drives[1] = DriveSetting{root_.Path("gone"), false};
    settings_.drives[3] = DriveSetting{root_.Path("agency"), true};
    settings_.printers[1] = "/dev/null";
    settings_.serial_ports[0] = "/dev/ttyS0";
    settings_.serial_ports[1] = "/dev/ttyS1";
  }
  DriveMap Map() const { return DriveMap(root_.Path("home"), settings_); }

  TempDirectory root_;
  HostSettings settings_;
};

TEST_F(DrivesTest, KindsAndReadiness) {
  DriveMap drives = Map();
  const struct {
    int drive;
    int kind;
    bool ready;
  } cases[] = {
      {0, 0, true},     // A: removable, its directory exists
      {1, 0, false},    // B: removable, directory missing: no diskette
      {2, 1, true},     // C: the home
      {3, 1, true},     // D: a further fixed disk
      {4, -1, false},   // E: unmapped
      {25, -1, false},  // Z:
      {26, -1, false},  // past Z:
      {-1, -1, false},
  };
  for (const auto& c : cases) {
    DriveStatus status = drives.Status(c.drive);
    EXPECT_EQ(status.kind, c.kind) << c.drive;
    EXPECT_EQ(status.ready, c.ready) << c.drive;
  }
  EXPECT_EQ(drives.current_drive(), kDriveC);
  // A refused selection must leave the current drive unchanged, so C: is checked again after it.
  EXPECT_FALSE(drives.SelectDrive(4));
  EXPECT_EQ(drives.current_drive(), kDriveC);
  EXPECT_TRUE(drives.SelectDrive(0));
  EXPECT_EQ(drives.current_drive(), 0);
}

TEST_F(DrivesTest, EquipmentCountsWhatIsMapped) {
  Equipment equipment = Map().equipment();
  // Both A: and B: count although the directory of B: is missing, because mapping decides here and
  // not readiness. D: is a fixed disk and is left out.
  EXPECT_EQ(equipment.diskette_drives, 2);
  // The one printer sits in the second slot, so the count is of slots in use and not of the
  // highest index.
  EXPECT_EQ(equipment.printers, 1);
  EXPECT_EQ(equipment.serial_ports, 2);
  EXPECT_EQ(equipment.memory_kb, 640);
  EXPECT_TRUE(equipment.color);

  HostSettings plain;
  plain.display = DisplayMode::kMono;
  Equipment bare = DriveMap(root_.Path("home"), plain).equipment();
  EXPECT_EQ(bare.diskette_drives, 0);
  EXPECT_EQ(bare.printers, 0);
  EXPECT_EQ(bare.serial_ports, 0);
  EXPECT_FALSE(bare.color);
}

TEST_F(DrivesTest, NamesResolveInsideTheirDrive) {
  root_.Write("home/master.key", "k");
  root_.Write("home/Sub/Letter.Mrg", "m");
  root_.Write("usb/MASTER.DTA", "d");
  DriveMap drives = Map();
  const std::string home = root_.Path("home");
  // Existing parts match in any case and keep their host spelling, while a part that does not
  // exist yet is put in capitals. So "sub\.\new.mrg" finds Sub, skips the dot and ends as
  // Sub/NEW.MRG.
  const struct {
    std::string name;
    std::string path;
    bool exists;
  } cases[] = {
      {"MASTER.KEY", home + "/master.key", true},  // existing spelling kept
      {"c:.\\Master.Key", home + "/master.key", true},
      {"C:\\MASTER.KEY", home + "/master.key", true},
      {"C:MASTER.KEY\0"s, home + "/master.key", true},  // DOS name with its NUL
      {"  C:MASTER.KEY  ", home + "/master.key", true},
      {"C:new.fil", home + "/NEW.FIL", false},  // new files in capitals
      {"SUB\\LETTER.MRG", home + "/Sub/Letter.Mrg", true},
      {"sub\\.\\new.mrg", home + "/Sub/NEW.MRG", false},
      {"a:master.dta", root_.Path("usb") + "/MASTER.DTA", true},
  };
  for (const auto& c : cases) {
    ResolvedName resolved;
    // A missing file is no error as long as its directory is there; the caller learns of it from
    // the exists field.
    ASSERT_EQ(drives.Resolve(c.name, resolved), 0) << c.name;
    EXPECT_EQ(resolved.path, c.path) << c.name;
    EXPECT_EQ(resolved.exists, c.exists) << c.name;
  }
}

TEST_F(DrivesTest, NamesThatCouldLeaveTheDriveAreRefused) {
  DriveMap drives = Map();
  // Error 3 covers bad syntax, a way out of the drive, a missing directory and an unmapped drive
  // alike. Error 21 is kept for a drive that is mapped but whose directory is missing. The literal
  // with \x01 is split because B is a hex digit and would join the escape.
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"..\\usb\\X", 3},
      {"C:\\..\\X", 3},
      {"SUB\\..\\..\\X", 3},
      {"/etc/passwd", 3},
      {"C:/etc/passwd", 3},
      {"..", 3},
      {"X\0/../../etc"s, 3},  // bytes after the NUL
      {"C:A\x01"
       "B",
       3},
      {"C:A:B", 3},
      {"NOSUB\\X", 3},  // missing directory
      {"E:X", 3},       // unmapped drive
      {"1:X", 3},
      {"B:X", 21},  // mapped, directory missing
      {"C:", 3},    // no file name
      {"C:\\", 3},
      {"*.KEY", 3},     // wildcards name no one file
      {"C:A\\\\B", 3},  // empty part
  };
  for (const auto& c : cases) {
    ResolvedName resolved;
    EXPECT_EQ(drives.Resolve(c.name, resolved), c.error) << c.name;
  }
}

TEST_F(DrivesTest, ParentResolutionKeepsPatternsForSearches) {
  root_.MakeDirectory("home/DOCS");
  DriveMap drives = Map();
  ResolvedName resolved;
  // The directory part must exist and is matched in any case, so docs becomes DOCS. The leaf is
  // put in capitals and may hold wildcards, which Resolve refuses.
  ASSERT_EQ(drives.ResolveParent("docs\\*.mrg", resolved), 0);
  EXPECT_EQ(resolved.directory, root_.Path("home/DOCS"));
  EXPECT_EQ(resolved.leaf, "*.MRG");
  EXPECT_EQ(resolved.drive, kDriveC);
  // A bare drive is accepted here with an empty leaf, while Resolve gives error 3 for "C:".
  ASSERT_EQ(drives.ResolveParent("D:", resolved), 0);
  EXPECT_EQ(resolved.directory, root_.Path("agency"));
  EXPECT_EQ(resolved.leaf, "");
  EXPECT_EQ(resolved.drive, 3);
}

TEST_F(DrivesTest, NamesWithoutDriveUseTheCurrentDrive) {
  DriveMap drives = Map();
  ASSERT_TRUE(drives.SelectDrive(3));
  ResolvedName resolved;
  ASSERT_EQ(drives.Resolve("CLIENT.MSG", resolved), 0);
  EXPECT_EQ(resolved.path, root_.Path("agency") + "/CLIENT.MSG");
  EXPECT_EQ(resolved.drive, 3);
}

// A link inside the home may lead elsewhere inside it, never out of it:
// not as a directory on the way (a storage line C:\OUT\), not as the file
// itself (MASTER.KEY), and a link to nothing is not created through.
TEST_F(DrivesTest, SymbolicLinksNeverLeadOutOfTheDrive) {
  root_.MakeDirectory("elsewhere");
  root_.Write("elsewhere/MASTER.KEY", "outside");
  root_.Write("home/INSIDE/X.DEF", "x");
  const std::string home = root_.Path("home");
  ASSERT_EQ(symlink(root_.Path("elsewhere").c_str(), (home + "/OUT").c_str()), 0);
  ASSERT_EQ(symlink((home + "/INSIDE").c_str(), (home + "/IN").c_str()), 0);
  ASSERT_EQ(symlink(root_.Path("elsewhere/MASTER.KEY").c_str(), (home + "/MASTER.KEY").c_str()), 0);
  ASSERT_EQ(symlink((home + "/INSIDE/X.DEF").c_str(), (home + "/Y.DEF").c_str()), 0);
  // The target is not created, so this link dangles; it is reported as kLinkNowhere although it
  // points outside the home.
  ASSERT_EQ(symlink(root_.Path("elsewhere/NEW.FIL").c_str(), (home + "/NEW.FIL").c_str()), 0);
  // The two links point at each other, so following either of them never reaches a file.
  ASSERT_EQ(symlink((home + "/LOOP.B").c_str(), (home + "/LOOP.A").c_str()), 0);
  ASSERT_EQ(symlink((home + "/LOOP.A").c_str(), (home + "/LOOP.B").c_str()), 0);
  DriveMap drives = Map();
  // Resolve gives the same error 3 for each refused link, and only Inspect tells the causes apart.
  // A directory or a missing name resolves with 0, so success alone does not mean that a file is
  // there.
  const struct {
    const char* name;
    int error;
    HostNameState state;
  } cases[] = {
      {"C:\\OUT\\MASTER.KEY", 3, HostNameState::kLinkOutside},
      {"OUT\\NEW.KEY", 3, HostNameState::kLinkOutside},
      {"MASTER.KEY", 3, HostNameState::kLinkOutside},
      {"NEW.FIL", 3, HostNameState::kLinkNowhere},
      {"LOOP.A", 3, HostNameState::kLinkLoop},
      {"IN\\X.DEF", 0, HostNameState::kRegular},  // links inside the drive are followed
      {"Y.DEF", 0, HostNameState::kRegular},
      {"INSIDE", 0, HostNameState::kDirectory},
      {"GONE.KEY", 0, HostNameState::kMissing},
  };
  for (const auto& c : cases) {
    ResolvedName resolved;
    EXPECT_EQ(drives.Resolve(c.name, resolved), c.error) << c.name;
    EXPECT_EQ(drives.Inspect(c.name).state, c.state) << c.name;
  }
  ResolvedName parent;
  // The pattern itself is allowed, but its directory is a link that leads out of the home, so the
  // search is refused too.
  EXPECT_EQ(drives.ResolveParent("OUT\\*.KEY", parent), 3);
}

}  // namespace
}  // namespace clientdb

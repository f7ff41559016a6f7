/*
 * Checks how a chosen module is started: Launch hands the fixture's shared block, disk map and
 * headless screen to LaunchModule, and the tests compare the outcome, the hand-over steps and the
 * files left on the simulated drives. Module 0 of the table stands for the main program, and
 * further modules are added after it. Records with method 1 or 2 go the batch way, which writes
 * EXEC.BAT to the storage drive. Records with method 0 go the direct way, which writes FAMILY.STA
 * and yields a single start step. Selecting drive A: before the launch turns the fixture into a
 * diskette system.
 */
#include "batch/module_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/state_file.h"
#include "dos/dos.h"
#include "platform/drives.h"
#include "support/headless_ui.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

// Builds a record with the fixed code 7, so a test that checks the code must set its own value.
// The label matters only where a diskette prompt names it.
ModuleRecord Module(const char* name, const char* dir, const char* program, int method,
                    const char* label = "Proposal Disk") {
  ModuleRecord record;
  record.module_code = 7;
  record.disk_label = label;
  record.module_name = name;
  record.module_dir = dir;
  record.program_name = program;
  record.launch_method = method;
  return record;
}

// Holds one temporary directory for the home and one for each diskette, with the drive map and DOS
// layer built over them. The members are constructed in the order they are declared: drives_ takes
// the paths of the three directories and dos_ takes drives_ and the clock of h_, so those must
// stay above their users.
class ModuleLauncherTest : public testing::Test {
 protected:
  ModuleLauncherTest() : drives_(home_.path(), Settings()), dos_(drives_, h_.clock) {
    shared_.key_table = h_.keys;
    shared_.color_table = h_.colors;
    shared_.storage_drive = "C:";
    shared_.home_drive = "C:";
    shared_.entered_from_companion = 1;
    // Slot 0 supplies both the closing COMPANIO line of EXEC.BAT and the label in the last
    // diskette prompt. Tests that cut the table back therefore resize it to 1, not to 0.
    shared_.module_table = {
        EncodeModuleRecord(Module("Proposal System", "", "COMPANIO", 0, "Proposal System Disk"))};
  }

  // Runs inside the constructor's initializer list, before drives_ exists, so it may use only
  // members declared above drives_. Index 0 is drive A: and index 1 is drive B:.
  HostSettings Settings() {
    HostSettings settings;
    std::filesystem::create_directories(diskette_a_.path());
    settings.drives[0] = DriveSetting{diskette_a_.path(), false};
    settings.drives[1] = DriveSetting{diskette_b_.path(), false};
    return settings;
  }

  // Returns the index of the new record, which is what Launch expects. With only the main program
  // in the table the result is 1.
  int Add(const ModuleRecord& record) {
    shared_.module_table.push_back(EncodeModuleRecord(record));
    return static_cast<int>(shared_.module_table.size()) - 1;
  }

  // A program file; executable unless it is a .BAT file.
  static void Program(const TempDirectory& dir, const std::string& name,
                      const std::string& text = "exit 0\n") {
    dir.Write(name, text);
    // The execute bit is what separates a program that may run from one that may not, so a plain
    // Write without it serves as the negative case further down. The suffix test knows .BAT and
    // .bat but no mixed case.
    if (!name.ends_with(".BAT") && !name.ends_with(".bat")) {
      chmod(dir.Path(name).c_str(), 0755);
    }
  }

  // The base directory is ".", which is why EXEC.BAT says "CD .\SALES" for a module directory
  // SALES. The last context value is the command processor that appears in front of .BAT programs.
  // The same steps_ vector goes into each call, and tests that launch repeatedly expect it to hold
  // the steps of the latest launch alone.
  LaunchOutcome Launch(int index) {
    LaunchContext context{h_.ui, dos_, home_.path(), home_.Path("FAMILY.STA"), "C:\\COMMAND.COM"};
    return LaunchModule(context, ".", shared_, index, steps_);
  }

  std::vector<std::string> ExecLines(const TempDirectory& dir, const char* name = "EXEC.BAT") {
    std::string text = dir.Read(name);
    std::vector<std::string> lines;
    size_t start = 0;
    // Each round moves start past one CR LF. For "ECHO OFF\r\nPROP\r\n" it goes from 0 to 10 to
    // 16, the size of the text. Text after the last CR LF would leave start short of the size and
    // fail the check below.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
  }

  // Looks at each of the 25 rows by itself, so a text that wraps onto a second row is not found.
  // Search for a piece that fits on one row.
  bool Shows(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (h_.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempDirectory home_;
  TempDirectory diskette_a_;
  TempDirectory diskette_b_;
  HeadlessUi h_;
  DriveMap drives_;
  Dos dos_;
  SharedState shared_;
  std::vector<HandOverStep> steps_;
};

using Kind = HandOverStep::Kind;

TEST_F(ModuleLauncherTest, BatchWayOnTheFixedDiskWritesExecBat) {
  struct Case {
    const char* what;
    ModuleRecord module;
    std::vector<std::string> files;
    std::vector<std::string> lines;
    std::string run_directory;  // below the home
  };
  const Case cases[] = {
      {"a .BAT program in the base directory",
       Module("Proposals", "", "PROP", 1),
       {"PROP.BAT"},
       {"ECHO OFF", "C:\\COMMAND.COM /C PROP", "COMPANIO"},
       ""},
      {"an .EXE program in a module directory",
       Module("Sales", "SALES", "PROP", 1),
       {"SALES/PROP.EXE"},
       {"ECHO OFF", "CD .\\SALES", "PROP", "CD ..", "COMPANIO"},
       "SALES"},
      {".COM before .EXE and .BAT",
       Module("Both", "", "PROP", 1),
       {"PROP.BAT", "PROP.EXE", "PROP.COM"},
       {"ECHO OFF", "PROP", "COMPANIO"},
       ""},
      {"names matched without regard to case",
       Module("Lower", "sales", "prop", 2),
       {"Sales/prop.bat"},
       {"ECHO OFF", "CD .\\sales", "C:\\COMMAND.COM /C prop", "CD ..", "COMPANIO"},
       "Sales"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Program files of the round before must go, or a leftover could win the search: a PROP.COM
    // would be taken ahead of the .BAT file a case is about. The old EXEC.BAT goes with them.
    std::filesystem::remove_all(home_.path());
    std::filesystem::create_directories(home_.path());
    for (const std::string& file : c.files) Program(home_, file);
    shared_.module_table.resize(1);
    const int index = Add(c.module);
    ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
    EXPECT_EQ(ExecLines(home_), c.lines);
    ASSERT_EQ(steps_.size(), 2u);
    // The directory of the run step carries the spelling found on the disk, while EXEC.BAT keeps
    // the spelling of the record. In the last case the batch line says ".\sales" and the step
    // points to "Sales".
    const std::string run_directory =
        c.run_directory.empty() ? home_.path() : home_.Path(c.run_directory);
    EXPECT_EQ(steps_[0].kind, Kind::kRun);
    EXPECT_EQ(steps_[0].directory, run_directory);
    // The step names the program as the record does, without an extension, even where the search
    // has settled on a .COM, .EXE or .BAT file.
    EXPECT_EQ(steps_[0].program, c.module.program_name);
    EXPECT_TRUE(steps_[0].args.empty());
    EXPECT_EQ(steps_[1].kind, Kind::kStart);
    EXPECT_EQ(steps_[1].directory, home_.path());
    EXPECT_EQ(steps_[1].program, "COMPANIO");
    EXPECT_EQ(steps_[1].boundary, home_.path());
  }
}

// EXEC.BAT ends with "CD .." and the main program: the launcher starts it in
// the base directory too, even when module 0 names a module directory.
TEST_F(ModuleLauncherTest, TheBatchWayStartsTheMainProgramWhereExecBatDoes) {
  // The directory FAMILY is never created. The launch still succeeds, and the second step points
  // to the home and not to a FAMILY below it.
  shared_.module_table[0] =
      EncodeModuleRecord(Module("Proposal System", "FAMILY", "COMPANIO", 0, "Disk"));
  Program(home_, "SALES/PROP.EXE");
  const int index = Add(Module("Sales", "SALES", "PROP", 1));
  ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
  EXPECT_EQ(ExecLines(home_),
            (std::vector<std::string>{"ECHO OFF", "CD .\\SALES", "PROP", "CD ..", "COMPANIO"}));
  ASSERT_EQ(steps_.size(), 2u);
  EXPECT_EQ(steps_[1].directory, home_.path());
}

// EXEC.BAT is written only inside its drive: one planted as a link that
// leads out of it (on the fixed disk or the storage drive of a diskette
// system) is refused with a box, and what it leads to stays as it was.
TEST_F(ModuleLauncherTest, AnExecBatLinkedOutOfItsDriveIsNotWrittenThrough) {
  TempDirectory outside;
  outside.Write("victim", "keep me");
  Program(home_, "PROP.BAT");
  // The name EXEC.BAT itself is taken by a link in both possible places, the home for C: and the
  // second diskette for B:. A plain open for writing would follow it and overwrite the victim.
  std::filesystem::create_symlink(outside.Path("victim"), home_.Path("EXEC.BAT"));
  std::filesystem::create_symlink(outside.Path("victim"), diskette_b_.Path("EXEC.BAT"));
  // Selecting drive A: in the second round is not undone, so the fixed-disk round has to come
  // first.
  for (const char* storage : {"C:", "B:"}) {
    SCOPED_TRACE(storage);
    shared_.storage_drive = storage;
    if (std::string_view(storage) == "B:") dos_.DosSelectDrive(kDriveA);  // a diskette system
    shared_.module_table.resize(1);
    const int index = Add(Module("Proposals", "", "PROP", 1));
    // The key answers the box that reports the refusal. Without it the script would run out and
    // Launch would throw instead of returning kFailed.
    h_.Keys("{Enter}");
    EXPECT_EQ(Launch(index), LaunchOutcome::kFailed);
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(outside.Read("victim"), "keep me");
  }
}

TEST_F(ModuleLauncherTest, TheCompanionThroughTheBatchWayIsNamedTwice) {
  ModuleRecord companion = Module("Proposal System", "", "COMPANIO", 1, "Proposal System Disk");
  shared_.module_table[0] = EncodeModuleRecord(companion);
  Program(home_, "COMPANIO.EXE");
  // Index 0 launches the main program itself. It is then both the module to run and the program to
  // come back to, and the two lines are kept although they are equal.
  ASSERT_EQ(Launch(0), LaunchOutcome::kStarted);
  EXPECT_EQ(ExecLines(home_), (std::vector<std::string>{"ECHO OFF", "COMPANIO", "COMPANIO"}));

  // On a diskette system the five lines name its diskette and program twice.
  EXPECT_EQ(DisketteExecLines(companion, companion, "A:"),
            (std::vector<std::string>{
                "ECHO OFF", "PAUSE  Please insert the Proposal System Disk in drive A:", "COMPANIO",
                "PAUSE  Please insert the Proposal System Disk in drive A:", "COMPANIO"}));
}

TEST_F(ModuleLauncherTest, BatchWayOnADisketteSystemPromptsForTheDiskettes) {
  ASSERT_TRUE(dos_.DosSelectDrive(0));  // started from drive A:
  shared_.storage_drive = "B:";
  shared_.home_drive = "A:";
  const int index = Add(Module("Proposals", "", "PROP", 1));
  // No program file is put on either diskette, yet the launch starts. The batch way does not need
  // to find the program here, because the right diskette is asked for only when the steps are
  // carried out. For the same reason the line is plain PROP, with no command processor in front.
  ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
  EXPECT_EQ(ExecLines(diskette_b_),
            (std::vector<std::string>{
                "ECHO OFF", "PAUSE  Please insert the Proposal Disk in drive A:", "PROP",
                "PAUSE  Please insert the Proposal System Disk in drive A:", "COMPANIO"}));
  // The four steps match the four lines after ECHO OFF, one for one. A pause step holds the prompt
  // without the word PAUSE.
  ASSERT_EQ(steps_.size(), 4u);
  EXPECT_EQ(steps_[0].kind, Kind::kPause);
  EXPECT_EQ(steps_[0].text, "Please insert the Proposal Disk in drive A:");
  EXPECT_EQ(steps_[1].kind, Kind::kRun);
  EXPECT_EQ(steps_[1].directory, diskette_a_.path());
  EXPECT_EQ(steps_[2].text, "Please insert the Proposal System Disk in drive A:");
  EXPECT_EQ(steps_[3].kind, Kind::kStart);
  EXPECT_EQ(steps_[3].program, "COMPANIO");
}

TEST_F(ModuleLauncherTest, DirectWayHandsTheStateFileToTheModule) {
  Program(home_, "PROPOSAL/PRINTPRP.EXE");
  ModuleRecord module = Module("Print", "PROPOSAL", "PRINTPRP", 0);
  // Differs from the 7 that Module sets, so the checks below can tell that the code came from this
  // record.
  module.module_code = 1234;
  const int index = Add(module);
  shared_.client_summary.client_name = "John Doe";
  ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
  ASSERT_EQ(steps_.size(), 1u);
  EXPECT_EQ(steps_[0].kind, Kind::kStart);
  EXPECT_EQ(steps_[0].directory, home_.Path("PROPOSAL"));
  EXPECT_EQ(steps_[0].program, "PRINTPRP");
  EXPECT_EQ(steps_[0].args, (std::vector<std::string>{"--companion", home_.Path("FAMILY.STA")}));
  EXPECT_FALSE(home_.Exists("EXEC.BAT"));
  // The launcher stores the module's code in the caller's own shared block, not only in the file
  // it writes.
  EXPECT_EQ(shared_.module_code, 1234);

  // Reads the file back as the started module would. The home directory travels beside the shared
  // block, and the module table must arrive whole.
  SharedState handed;
  std::string home;
  std::string error;
  ASSERT_TRUE(ReadStateFile(home_.Path("FAMILY.STA"), handed, home, error)) << error;
  EXPECT_EQ(home, home_.path());
  EXPECT_EQ(handed.module_code, 1234);
  EXPECT_EQ(handed.client_summary.client_name, "John Doe");
  EXPECT_EQ(handed.module_table, shared_.module_table);
}

TEST_F(ModuleLauncherTest, DirectWayOnADisketteSystemTakesTheDriveThatHoldsTheProgram) {
  ASSERT_TRUE(dos_.DosSelectDrive(0));
  shared_.home_drive = "A:";
  Program(diskette_b_, "PROP.EXE");
  const int index = Add(Module("Proposals", "", "PROP", 0));
  ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
  // The launch leaves the drive that holds the program selected: it goes from 0 (A:) to 1 (B:),
  // where PROP.EXE lies.
  EXPECT_EQ(dos_.DosGetDrive(), 1);
  ASSERT_EQ(steps_.size(), 1u);
  EXPECT_EQ(steps_[0].directory, diskette_b_.path());
}

// The current drive is searched for every kind of program first: its .EXE
// is taken over a .COM on the other diskette drive.
TEST_F(ModuleLauncherTest, DirectWayOnADisketteSystemSearchesTheCurrentDriveFirst) {
  ASSERT_TRUE(dos_.DosSelectDrive(0));
  shared_.home_drive = "A:";
  Program(diskette_a_, "PROP.EXE");
  Program(diskette_b_, "PROP.COM");
  const int index = Add(Module("Proposals", "", "PROP", 0));
  ASSERT_EQ(Launch(index), LaunchOutcome::kStarted);
  // Finding the program on the current drive leaves the selection alone. Had the search tried .COM
  // on both drives before .EXE, B: would be selected here.
  EXPECT_EQ(dos_.DosGetDrive(), 0);
  ASSERT_EQ(steps_.size(), 1u);
  EXPECT_EQ(steps_[0].directory, diskette_a_.path());
}

TEST_F(ModuleLauncherTest, DirectWayOnADisketteSystemAsksForTheDiskette) {
  ASSERT_TRUE(dos_.DosSelectDrive(0));
  shared_.home_drive = "A:";
  const int index = Add(Module("Proposals", "", "PROP", 0));
  // The first [Enter] finds nothing yet; the diskette goes in before the second.
  h_.Keys("{Enter}{Esc}");
  // PROP is on neither diskette, so [Enter] only brings the question back and [Esc] ends it.
  // Giving up has its own outcome, apart from kNotFound, and leaves no steps and no state file.
  EXPECT_EQ(Launch(index), LaunchOutcome::kGaveUp);
  EXPECT_TRUE(steps_.empty());
  EXPECT_FALSE(home_.Exists("FAMILY.STA"));
}

TEST_F(ModuleLauncherTest, AModuleThatCannotBeFoundIsSaid) {
  TempDirectory outside;
  // The program outside is executable, so only its place can be the reason for refusing it.
  Program(outside, "OUT.EXE");
  // LINKED is a real directory inside the home and only the file in it is a link. A check of the
  // directory alone would therefore let this case through.
  std::filesystem::create_directories(home_.Path("LINKED"));
  std::filesystem::create_symlink(outside.Path("OUT.EXE"), home_.Path("LINKED/OUT.EXE"));
  home_.Write("NOTEXEC.EXE", "not executable");
  struct Case {
    const char* what;
    ModuleRecord module;
  };
  const Case cases[] = {
      {"no program file", Module("Missing", "", "MISSING", 1)},
      {"no program file, direct way", Module("Missing", "", "MISSING", 0)},
      {"a directory above the base", Module("Up", "..", "OUT", 1)},
      {"a program name with a path", Module("Up", "", "..\\OUT", 0)},
      {"a link that leads out", Module("Linked", "LINKED", "OUT", 0)},
      {"a program that may not run", Module("Not", "", "NOTEXEC", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shared_.module_table.resize(1);
    const int index = Add(c.module);
    h_.Keys("{Enter}");
    EXPECT_EQ(Launch(index), LaunchOutcome::kNotFound);
    EXPECT_TRUE(steps_.empty());
    // Neither way may leave its file behind when the module is refused: EXEC.BAT belongs to the
    // batch way and FAMILY.STA to the direct way, and both are checked in every case.
    EXPECT_FALSE(home_.Exists("EXEC.BAT"));
    EXPECT_FALSE(home_.Exists("FAMILY.STA"));
  }
  // The loop above answers each box, which takes it off the screen. This last launch gets no keys,
  // so the box is still there when its wording is checked.
  const int index = Add(Module("Missing", "", "MISSING", 1));
  EXPECT_THROW(Launch(index), EmergencyExit);  // the box waits: the script ran out
  EXPECT_TRUE(Shows("The selected module cannot be found."));
  EXPECT_TRUE(Shows("Press the [Enter] key to continue."));
}

}  // namespace
}  // namespace clientdb

/*
 * Writes restore plans into a temporary home directory, as raw text or through WriteRestorePlan,
 * and checks what reading and finishing them does to the files. Two directories are in play: home_
 * holds the live files and the plan, outside_ holds files that no plan may touch. A plan goes from
 * its file through ReadRestorePlan, which only reports a state, or FinishRestorePlan, which acts
 * on it and tells whether it was carried out or refused. The last test reaches the same path
 * through Dos, where opening a file on a drive is what sets off its pending plan.
 */
#include "journal/restore_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "dos/dos.h"
#include "platform/headless_terminal.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// Every entry below a directory: a file's bytes, a link's target.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // The key is the path relative to the directory, so two snapshots of one directory compare
    // entry by entry.
    const std::string name = entry.path().string().substr(directory.size());
    // Links are asked for first because is_regular_file follows them: a link to victim.txt would
    // otherwise be recorded as that file's bytes, and replacing the link by a copy would go
    // unnoticed.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::string bytes;
      ReadWholeFile(entry.path().string(), bytes);
      entries[name] = bytes;
    } else {
      entries[name] = "(directory)";
    }
  }
  return entries;
}

class RestorePlanTest : public testing::Test {
 protected:
  void SetUp() override {
    outside_.Write("victim.txt", "keep me");
    outside_.Write("moved.txt", "stay where I am");
    home_.Write("MASTER.KEY", "the live key file");
    home_.Write("MASTER.DTA", "the live records");
    home_.Write("CONTROL.FIL", "the installation");
  }
  std::string Out(const std::string& name) const { return outside_.Path(name); }
  // Writes the text as it is, past the checks of WriteRestorePlan, so that a test can plant a plan
  // the writer would turn down.
  void Plan(const std::string& text) const { home_.Write(kRestorePlanName, text); }

  TempDirectory home_;
  TempDirectory outside_;
};

// A plan that names anything but the client files of its own directory, or
// leads out of it through a link, is refused whole: nothing of it is done,
// inside or outside, and it stays where it is.
TEST_F(RestorePlanTest, APlantedPlanIsRefusedWholeAndNothingChanges) {
  fs::create_symlink(Out("victim.txt"), home_.Path("LINKED.KEY"));
  fs::create_symlink(Out("victim.txt"), home_.Path("MASTER.DTA.restoring"));
  fs::create_directories(home_.Path("SUB"));
  struct Case {
    const char* what;
    std::string plan;
    const char* reason;  // a part of the reason given
  };
  // A step that is valid by itself, with its copy really present. If steps were done as they are
  // read, the cases that begin with it would change MASTER.KEY before the bad line is reached, and
  // the snapshot of the home would differ.
  const std::string master_move = "M MASTER.KEY.restoring\tMASTER.KEY\n";
  home_.Write("MASTER.KEY.restoring", "a copy");
  const Case cases[] = {
      {"the issue's plan: absolute paths outside",
       "M " + Out("moved.txt") + "\t" + Out("renamed.txt") + "\nR " + Out("victim.txt") + "\nE\n",
       "not a file of its own directory"},
      {"an absolute path to a client file name", "R " + Out("MASTER.KEY") + "\nE\n",
       "not a file of its own directory"},
      {"a way up", "R ../victim.txt\nE\n", "not a file of its own directory"},
      {"a DOS way up", "R ..\\VICTIM.KEY\nE\n", "not a file of its own directory"},
      {"a name below the directory", "R SUB/X.KEY\nE\n", "not a file of its own directory"},
      {"another file of the home", "R CONTROL.FIL\nE\n", "not a client file"},
      {"a copy put over another file", "M MASTER.KEY.restoring\tCLIENT.MSG\nE\n",
       "not a client file"},
      {"a client file put in another's place", "M MASTER.DTA\tMASTER.KEY\nE\n", "not its copy"},
      {"a removal through a link that leads out", "R LINKED.KEY\nE\n", "symbolic link"},
      {"a copy that is a link leading out", "M MASTER.DTA.restoring\tMASTER.DTA\nE\n",
       "symbolic link"},
      {"a sound step before a bad one", master_move + "R " + Out("victim.txt") + "\nE\n",
       "line 2"},
      {"lines after the end", master_move + "E\nR MASTER.DTA\n", "follows its end"},
      {"a line that is no step", master_move + "X whatever\nE\n", "not a step"},
      {"a name with a control byte", "R MASTER\x01.KEY\nE\n", "not a file of its own directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plan(c.plan);
    // Taken after the plan is written, so the plan file is part of the snapshot and the later
    // comparison also proves that it was left in place.
    const auto inside = Snapshot(home_.path());
    const auto outside = Snapshot(outside_.path());
    const RestorePlanFound found = ReadRestorePlan(home_.path());
    EXPECT_EQ(found.state, RestorePlanFound::State::kRefused);
    const RestorePlanOutcome outcome = FinishRestorePlan(home_.path());
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.carried_out);
    // The expected text is only a part of the reason, but it ties the refusal to the intended
    // rule; without it a case could pass by being refused for something else.
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
    EXPECT_EQ(Snapshot(home_.path()), inside);
    EXPECT_EQ(Snapshot(outside_.path()), outside);
  }
}

TEST_F(RestorePlanTest, APlanThatIsALinkOrNoFileIsRefused) {
  // The linked text is a complete plan for a client file, so the link itself is the only ground
  // for refusing it.
  outside_.Write("plan", "R MASTER.DTA\nE\n");
  fs::create_symlink(Out("plan"), home_.Path(kRestorePlanName));
  EXPECT_TRUE(FinishRestorePlan(home_.path()).refused);
  EXPECT_TRUE(home_.Exists("MASTER.DTA"));
  // Removes the link and not its target, which frees the name for the directory of the second
  // half.
  fs::remove(home_.Path(kRestorePlanName));
  fs::create_directories(home_.Path(kRestorePlanName));
  EXPECT_TRUE(FinishRestorePlan(home_.path()).refused);
  EXPECT_TRUE(home_.Exists("MASTER.DTA"));
}

TEST_F(RestorePlanTest, AWholePlanIsCarriedOutAndOneCutShortDropsItsCopies) {
  home_.Write("MASTER.KEY.restoring", "the backup's key file");
  home_.Write("CLIENT.DB.restoring", "\x01");
  home_.Write("old.dta", "a file the backup does not hold");
  RestorePlan plan;
  plan.moves = {{"CLIENT.DB.restoring", "CLIENT.DB"}, {"MASTER.KEY.restoring", "MASTER.KEY"}};
  plan.removals = {"old.dta"};
  // Zero means the plan was written. The rest of the test needs it on disk, hence the assertion
  // that stops here.
  ASSERT_EQ(WriteRestorePlan(home_.path(), plan), 0);
  EXPECT_EQ(ReadRestorePlan(home_.path()).state, RestorePlanFound::State::kPending);
  const RestorePlanOutcome done = FinishRestorePlan(home_.path());
  EXPECT_TRUE(done.carried_out);
  EXPECT_EQ(home_.Read("MASTER.KEY"), "the backup's key file");
  EXPECT_EQ(home_.Read("CLIENT.DB"), "\x01");
  EXPECT_FALSE(home_.Exists("old.dta"));
  // A finished plan takes its own file away, so the next opening finds nothing to repeat.
  EXPECT_FALSE(home_.Exists(kRestorePlanName));

  home_.Write("MASTER.KEY.restoring", "a copy of a restore killed while it wrote its plan");
  // The text breaks off inside its second step and has no closing E line. Such a plan counts as
  // carried out, not refused, but its move is not made: the copy is deleted and MASTER.KEY keeps
  // the contents the first half gave it.
  Plan("M MASTER.KEY.restoring\tMASTER.KEY\nR MAST");
  EXPECT_TRUE(FinishRestorePlan(home_.path()).carried_out);
  EXPECT_FALSE(home_.Exists("MASTER.KEY.restoring"));
  EXPECT_EQ(home_.Read("MASTER.KEY"), "the backup's key file");
}

TEST_F(RestorePlanTest, APlanTheReaderWouldRefuseIsNeverWritten) {
  fs::create_symlink(Out("victim.txt"), home_.Path("MASTER.DTA.restoring"));
  const RestorePlan bad[] = {
      {{{Out("moved.txt"), Out("renamed.txt")}}, {}},
      {{}, {"CONTROL.FIL"}},
      {{{"MASTER.DTA.restoring", "MASTER.DTA"}}, {}},
  };
  // A link planted under the plan's temporary name is replaced, not written through.
  fs::create_symlink(Out("victim.txt"), home_.Path("CLIENTDB.RST.new"));
  home_.Write("MASTER.KEY.restoring", "a copy");
  EXPECT_EQ(WriteRestorePlan(home_.path(), {{{"MASTER.KEY.restoring", "MASTER.KEY"}}, {}}), 0);
  EXPECT_EQ(outside_.Read("victim.txt"), "keep me");
  // Finishing the good plan also removes its file. The loop below depends on that, since it takes
  // the absence of a plan file as proof that a bad plan was not written.
  EXPECT_TRUE(FinishRestorePlan(home_.path()).carried_out);
  EXPECT_EQ(home_.Read("MASTER.KEY"), "a copy");
  for (const RestorePlan& plan : bad) {
    std::string reason;
    EXPECT_NE(WriteRestorePlan(home_.path(), plan, &reason), 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(home_.Exists(kRestorePlanName));
  }
}

// Only the storage drive's plan is carried out when its files are opened;
// a transfer drive's (an A: opened for an import) and the plan of a place
// whose program named no storage drive (a checker) are left alone.
TEST_F(RestorePlanTest, OnlyTheStorageDrivesPlanIsCarriedOut) {
  TempDirectory stick;
  stick.Write("MASTER.KEY", "");
  stick.Write("NOTES.DTA", "the stick's notes");
  stick.Write(kRestorePlanName, "R NOTES.DTA\nE\n");
  Plan("R MASTER.DTA\nE\n");
  HostSettings settings;
  settings.drives[kDriveA] = DriveSetting{stick.path(), false};
  DriveMap drives(home_.path(), settings);
  VirtualClock clock;
  {
    // This first Dos is given no storage place, so both openings succeed and both plans stay
    // pending. The block ends its life before a second Dos works on the same drives.
    Dos dos(drives, clock);
    JournalHandle file;
    EXPECT_EQ(dos.journals().OpenFile("A:MASTER.KEY", JournalHold::kInMemory,
                                      HostFile::Mode::kRead, file),
              0);
    EXPECT_EQ(dos.journals().OpenFile("C:.\\MASTER.KEY", JournalHold::kInMemory,
                                      HostFile::Mode::kRead, file),
              0);
  }
  EXPECT_TRUE(stick.Exists(kRestorePlanName));
  EXPECT_TRUE(stick.Exists("NOTES.DTA"));
  EXPECT_TRUE(home_.Exists(kRestorePlanName));
  EXPECT_TRUE(home_.Exists("MASTER.DTA"));
  {
    Dos dos(drives, clock);
    // Must come before the files are opened, because the opening is the moment at which the plan
    // of the storage place is looked for.
    dos.journals().SetStoragePlace("C:");
    JournalHandle file;
    dos.journals().OpenFile("A:MASTER.KEY", JournalHold::kInMemory, HostFile::Mode::kRead, file);
    dos.journals().OpenFile("C:.\\MASTER.KEY", JournalHold::kInMemory, HostFile::Mode::kRead,
                            file);
    // The home's plan was carried out and the stick's was passed over; neither counts as refused,
    // so there is nothing to report.
    EXPECT_TRUE(dos.journals().TakeRefusedPlans().empty());
  }
  EXPECT_TRUE(stick.Exists(kRestorePlanName));
  EXPECT_TRUE(stick.Exists("NOTES.DTA"));
  EXPECT_FALSE(home_.Exists(kRestorePlanName));
  EXPECT_FALSE(home_.Exists("MASTER.DTA"));

  // A refused plan on the storage drive is reported to the program.
  Plan("R " + Out("victim.txt") + "\nE\n");
  // A new Dos again, so that the plan just planted meets a first opening on C: and the list of
  // refused plans starts empty.
  Dos dos(drives, clock);
  dos.journals().SetStoragePlace("C:");
  JournalHandle file;
  dos.journals().OpenFile("C:MASTER.KEY", JournalHold::kInMemory, HostFile::Mode::kRead, file);
  const std::vector<RefusedRestorePlan> refused = dos.journals().TakeRefusedPlans();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].directory, home_.path());
  EXPECT_TRUE(fs::exists(Out("victim.txt")));
}

}  // namespace
}  // namespace clientdb

/*
 * Runs the backup and restore of the client files on real files in a temporary home and compares
 * bytes, keys and folder names afterwards. The fixture stores two clients and lets its shell go; a
 * test then makes a backup folder, changes or damages the live files or the copy, and restores
 * from that folder. Two tests stage a killed program, one cut off during a save and one during a
 * restore, and check that a later step completes the work. Others cover the storage lock, symbolic
 * links, damaged files and the exit statuses of the commands.
 */
#include "shell/client_backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "journal/restore_plan.h"
#include "shell/backup_command.h"
#include "shell_fixture.h"
#include "store/storage_lock.h"
#include "support/fault_file_io.h"

namespace clientdb {
namespace {

namespace fs = std::filesystem;

// Starts each test with a home that holds Adams and Baker and no open shell. A test that adds a
// client later resets shell_ again before it works on the files directly.
class ClientBackupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AddClient("Sarah Adams");
    AddClient("Tom Baker");
    shell_.reset();
  }
  BackupSource Source() { return BackupSource{dos_, "C:", 3.4, ""}; }
  std::string Backups() const { return home_.Path("backups"); }
  // Takes a full path, for files in backup folders that home_.Read, which takes a name inside the
  // home, is not used for. The result of ReadWholeFile is not looked at, so a failed read can show
  // only through the comparison that follows.
  std::string Read(const std::string& path) const {
    std::string text;
    ReadWholeFile(path, text);
    return text;
  }
  // Lists bare names, subfolders included. A directory iterator gives no fixed order, so the names
  // are sorted before tests compare them or take one by position. The directory has to exist, or
  // the iterator throws.
  static std::vector<std::string> Names(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Folder names are made from this time with each part padded to two digits: 9, 30, 5 becomes
  // 093005. Two backups at kNow into one folder would therefore ask for the same name.
  const DateTime kNow{2026, 6, 1, 9, 30, 5};
};

TEST_F(ClientBackupTest, ABackupIsCheckedAndARestorePutsItBackKeepingWhatItReplaces) {
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  EXPECT_EQ(backup.folder, Backups() + "/clientdb-2026-06-01-093005");
  // The whole listing is compared, so a work folder or partial copy left beside the finished
  // backup would fail here.
  EXPECT_EQ(Names(Backups()), std::vector<std::string>{"clientdb-2026-06-01-093005"});
  for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) {
    EXPECT_EQ(Read(backup.folder + "/" + name), home_.Read(name)) << name;
  }

  // Changes after the backup: a new client and a new data file.
  AddClient("Ann Clark");
  shell_.reset();
  // This name is not in the backup. A restore that only copied files over the home would leave it
  // there, mixed with the older set.
  home_.Write("EXTRA.KEY", "");
  // Taken after Ann Clark is added and before the restore, so these are the bytes the replaced
  // folder has to hold.
  const std::string changed = home_.Read("MASTER.KEY");

  const DateTime later{2026, 6, 2, 8, 0, 0};
  const BackupOutcome restore = RestoreClientFiles(Source(), backup.folder, later);
  ASSERT_TRUE(restore.ok) << restore.error;
  // The folder for the replaced files lies in the home and carries the time of the restore, not
  // that of the backup.
  EXPECT_EQ(restore.folder, home_.Path("replaced-2026-06-02-080000"));
  EXPECT_EQ(home_.Read("MASTER.KEY"), Read(backup.folder + "/MASTER.KEY"));
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Adams, Sarah", "Baker, Tom"}));
  EXPECT_FALSE(home_.Exists("EXTRA.KEY"));
  // The replaced files are kept whole: the key file with three clients and the extra file can both
  // still be found after the restore.
  EXPECT_EQ(Read(restore.folder + "/MASTER.KEY"), changed);
  EXPECT_TRUE(fs::exists(restore.folder + "/EXTRA.KEY"));
  ExpectSoundFiles();
}

// A program killed at any write of a save leaves the journal: a backup
// taken then, and the files a restore puts aside, hold the client whole
// exactly when the next start would find it, and no journal is left to be
// replayed onto restored files.
TEST_F(ClientBackupTest, AKilledProgramsJournalIsCompletedBeforeFilesAreCopied) {
  const std::string base_key = home_.Read("MASTER.KEY");
  const std::string base_records = home_.Read("MASTER.DTA");
  int writes = 0;
  {
    // A trial save of the same client counts its writes, which gives the range of the loop below.
    // The counter is declared before the writer, so it outlives the shell that holds its address.
    CountingFileIo counter;
    StoreSetup writer(drives_);
    writer.shell().dos.set_file_io(&counter);
    writer.AddClient("Ann Clark");
    writes = counter.writes();
  }
  // With no writes counted, the loop would run a single round and prove nothing about a save cut
  // short.
  ASSERT_GT(writes, 0);
  int saved_in_backup = 0;
  // Both ends are included: 0 is a kill before the first write, and the full count is a save in
  // which no write is lost.
  for (int keep = 0; keep <= writes; ++keep) {
    SCOPED_TRACE("killed after " + std::to_string(keep) + " writes");
    // Puts back the same starting point for each round. The old backup has to go because kNow
    // gives the same folder name again, and a journal left from the last round would belong to
    // other files.
    fs::remove_all(Backups());
    fs::remove(home_.Path("CLIENTDB.JNL"));
    home_.Write("MASTER.KEY", base_key);
    home_.Write("MASTER.DTA", base_records);
    {
      // The inner block ends the killed program before the backup starts. As above, the file layer
      // is declared first so that it is destroyed last.
      CrashFileIo crash(keep);
      StoreSetup killed(drives_);
      killed.shell().dos.set_file_io(&crash);
      killed.AddClient("Ann Clark");
    }
    const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
    ASSERT_TRUE(backup.ok) << backup.error;
    EXPECT_FALSE(home_.Exists("CLIENTDB.JNL"));
    const std::vector<std::string> keys = Keys("MASTER");
    // The copy must equal the live file after the journal is dealt with. Copying first and
    // completing the journal afterwards would leave the two apart in some rounds.
    EXPECT_EQ(Read(backup.folder + "/MASTER.KEY"), home_.Read("MASTER.KEY"));
    if (keys.size() == 3) ++saved_in_backup;
    // Two keys mean the save is wholly absent, three that it is wholly there. Either is right,
    // depending on how far the writes got.
    EXPECT_TRUE(keys.size() == 2 || keys.size() == 3) << keys.size();
  }
  // At least one round must show the third client; otherwise a save that was lost in all rounds
  // would pass the checks above.
  EXPECT_GT(saved_in_backup, 0);
}

// A restore killed while it puts its copies in place (after any number of
// its renames) leaves no mix of backed-up and replaced files: the next
// program to open the files carries the restore through.
TEST_F(ClientBackupTest, ARestoreKilledWhilePuttingFilesInPlaceIsCarriedThroughAtTheNextOpen) {
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  AddClient("Ann Clark");
  shell_.reset();
  home_.Write("EXTRA.KEY", "");
  // Holds the live files as they were before the restore. The home also contains the backups
  // folder, so names are picked by their ending. EXTRA.KEY is among them and comes back in each
  // round.
  std::map<std::string, std::string> changed;
  for (const std::string& name : Names(home_.Path(""))) {
    if (name.ends_with(".KEY") || name.ends_with(".DTA")) changed[name] = home_.Read(name);
  }
  // Builds by hand the plan a restore works from: a move from NAME.restoring to NAME for each file
  // of the backup, and a removal for the live file the backup lacks.
  RestorePlan plan;
  for (const std::string& name : Names(backup.folder)) {
    plan.moves.push_back({name + ".restoring", name});
  }
  plan.removals.push_back("EXTRA.KEY");
  // The names are sorted, so MASTER.DTA moves before MASTER.KEY. Stopping between the two leaves
  // restored records beside the replaced key file, which is the mix that must not last.
  for (size_t done = 0; done <= plan.moves.size(); ++done) {
    SCOPED_TRACE("killed after " + std::to_string(done) + " renames");
    for (const auto& [name, bytes] : changed) home_.Write(name, bytes);
    for (const RestorePlan::Move& move : plan.moves) {
      home_.Write(move.from, Read(backup.folder + "/" + move.to));
    }
    // The plan is written once all the copies it names exist, since whoever carries it out needs
    // them as the sources of its moves. A result of 0 means it was written.
    ASSERT_EQ(WriteRestorePlan(home_.Path(""), plan), 0);
    // A rename replaces the live file and takes the .restoring name away, so the next start meets
    // moves whose source is already gone and has to accept them as done.
    for (size_t i = 0; i < done; ++i) {
      fs::rename(home_.Path(plan.moves[i].from), home_.Path(plan.moves[i].to));
    }
    { StoreSetup next(drives_); }
    // Opening and closing one StoreSetup stands for the next start. Nothing else in the round
    // finishes the plan.
    EXPECT_FALSE(home_.Exists(kRestorePlanName));
    EXPECT_FALSE(home_.Exists("EXTRA.KEY"));
    EXPECT_FALSE(home_.Exists("MASTER.KEY.restoring"));
    EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Adams, Sarah", "Baker, Tom"}));
    ExpectSoundFiles();
  }
}

// The first backup is made while the lock is free, so the restore below has a good folder to read
// and the lock is the one reason left to refuse.
TEST_F(ClientBackupTest, BothRefuseWhileAnotherProgramHoldsTheStorageLock) {
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  const std::string key = home_.Read("MASTER.KEY");
  StorageLock running;  // another program on the same files
  ASSERT_EQ(running.Acquire(dos_, "C:"), StorageLock::Result::kHeld);

  const BackupOutcome refused = BackupClientFiles(Source(), home_.Path("other"), kNow);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("in use by another Client Database program"), std::string::npos);
  // The refusal has to come before the target folder is created, so a failed backup leaves no
  // empty folder behind.
  EXPECT_FALSE(fs::exists(home_.Path("other")));

  const BackupOutcome restore = RestoreClientFiles(Source(), backup.folder, kNow);
  EXPECT_FALSE(restore.ok);
  EXPECT_NE(restore.error.find("in use by another Client Database program"), std::string::npos);
  EXPECT_EQ(home_.Read("MASTER.KEY"), key);
  EXPECT_TRUE(restore.folder.empty());

  // The program itself is refused in the same way.
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows("are in use")) << Page();
}

TEST_F(ClientBackupTest, DamagedFilesAreNeitherCalledABackupNorRestored) {
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  // A backup that no longer passes the check is not restored.
  std::string key = Read(backup.folder + "/MASTER.KEY");
  // One byte changes and the length stays the same, so a check of file sizes alone would not
  // notice it.
  key[0] = 9;  // entryCount 9
  {
    std::FILE* file = std::fopen((backup.folder + "/MASTER.KEY").c_str(), "wb");
    std::fwrite(key.data(), 1, key.size(), file);
    std::fclose(file);
  }
  const std::string live = home_.Read("MASTER.KEY");
  const BackupOutcome restore = RestoreClientFiles(Source(), backup.folder, kNow);
  EXPECT_FALSE(restore.ok);
  EXPECT_FALSE(restore.problems.empty());
  EXPECT_EQ(home_.Read("MASTER.KEY"), live);

  // Damaged live files: the copy is kept, named as damaged, and not done.
  home_.Write("MASTER.KEY", key);
  // A later time gives the second backup a name of its own beside the first, which is still in the
  // same folder.
  const DateTime later{2026, 6, 1, 10, 0, 0};
  const BackupOutcome damaged = BackupClientFiles(Source(), Backups(), later);
  EXPECT_FALSE(damaged.ok);
  EXPECT_EQ(damaged.folder, Backups() + "/clientdb-2026-06-01-100000-damaged");
  EXPECT_FALSE(damaged.problems.empty());
}

// A backup holds files of its own: one whose files are symbolic links (a
// CLIENT.DB that leads to a file elsewhere), or whose key texts do not match
// their records, is refused whole and nothing of it reaches the home.
TEST_F(ClientBackupTest, ARestoreRefusesLinksAndKeysThatDoNotMatchTheirRecords) {
  // The home gets a CLIENT.DB of two zero bytes before the backup, so the backup holds one too.
  // The file outside differs in its first byte, so a restore that followed the link would change
  // the live file.
  home_.Write("CLIENT.DB", std::string(2, '\0'));
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  TempDirectory outside;
  // The length is given because the text contains a zero byte; without it the string would end
  // after the first byte.
  outside.Write("CLIENT.DB", std::string("\x01\x00", 2));
  // The same bytes as in the backup: the content would pass the check, so the link itself has to
  // be the reason for the refusal.
  outside.Write("MASTER.DTA", Read(backup.folder + "/MASTER.DTA"));
  const std::string folder = backup.folder;
  // The real file is moved aside as NAME.kept first, because a link cannot be created under a name
  // that is taken. The unlink step removes the link, not its target, and moves the file back.
  const auto link = [&](const char* name) {
    fs::rename(folder + "/" + name, folder + "/" + name + ".kept");
    fs::create_symlink(outside.Path(name), folder + "/" + name);
  };
  const auto unlink = [&](const char* name) {
    fs::remove(folder + "/" + name);
    fs::rename(folder + "/" + name + ".kept", folder + "/" + name);
  };
  const std::string key = Read(folder + "/MASTER.KEY");
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::function<void()> undo;
    const char* said;
  };
  const Case cases[] = {
      {"a linked CLIENT.DB", [&] { link("CLIENT.DB"); }, [&] { unlink("CLIENT.DB"); },
       "CLIENT.DB is a symbolic link"},
      {"a linked MASTER.DTA", [&] { link("MASTER.DTA"); }, [&] { unlink("MASTER.DTA"); },
       "MASTER.DTA is a symbolic link"},
      {"a key text of another name",
       [&] {
         std::string damaged = key;
         // "Adams, Sarax" is 12 characters long like "Adams, Sarah", so the file keeps its size
         // and layout and only the comparison with the record can find the change.
         damaged.replace(36, 12, "Adams, Sarax");
         std::ofstream(folder + "/MASTER.KEY", std::ios::binary) << damaged;
       },
       [&] { std::ofstream(folder + "/MASTER.KEY", std::ios::binary) << key; },
       "does not pass the check"},
  };
  ASSERT_TRUE(fs::exists(folder + "/CLIENT.DB"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before the damage in each case, so the checks compare the home with its state just
    // before the refused restore.
    const std::string live_key = home_.Read("MASTER.KEY");
    const std::string live_mode = home_.Read("CLIENT.DB");
    c.damage();
    const BackupOutcome restore = RestoreClientFiles(Source(), folder, kNow);
    EXPECT_FALSE(restore.ok);
    EXPECT_NE(restore.error.find(c.said), std::string::npos) << restore.error;
    EXPECT_EQ(home_.Read("MASTER.KEY"), live_key);
    EXPECT_EQ(home_.Read("CLIENT.DB"), live_mode);
    EXPECT_FALSE(fs::is_symlink(home_.Path("CLIENT.DB")));
    c.undo();
  }
  // With all damage undone the same folder restores, which shows that the refusals came from the
  // damage and that they left nothing in the way.
  EXPECT_TRUE(RestoreClientFiles(Source(), folder, kNow).ok);
}

// A backups folder that is a link to another disk: the backup is named
// where it really lies.
TEST_F(ClientBackupTest, ALinkedBackupFolderIsNamedWhereItLies) {
  TempDirectory elsewhere;
  fs::create_symlink(elsewhere.path(), Backups());
  const BackupOutcome backup = BackupClientFiles(Source(), Backups(), kNow);
  ASSERT_TRUE(backup.ok) << backup.error;
  std::string real;
  // The path of the temporary directory may itself lead through links, so it is resolved before it
  // is compared with the reported folder.
  ASSERT_EQ(CanonicalPath(elsewhere.path(), real), 0);
  EXPECT_EQ(backup.folder, real + "/clientdb-2026-06-01-093005");
  EXPECT_TRUE(fs::exists(elsewhere.Path("clientdb-2026-06-01-093005/MASTER.KEY")));
}

TEST_F(ClientBackupTest, TheCommandsReadTheStorageDriveAndSayWhatTheyDid) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunBackupCommand(home_.path(), HostSettings{}, h_.clock, {}, out, err), 0);
  ASSERT_TRUE(fs::is_directory(DefaultBackupDirectory(home_.path())));
  // No operand was given, so the backup went to the default directory, and its first entry is the
  // folder to restore from.
  const std::string folder =
      DefaultBackupDirectory(home_.path()) + "/" + Names(DefaultBackupDirectory(home_.path()))[0];
  EXPECT_EQ(RunRestoreCommand(home_.path(), HostSettings{}, h_.clock, {folder}, out, err), 0);
  // Without a folder to restore from the status is 2, so a caller can tell this from the 0 of a
  // restore that was done.
  EXPECT_EQ(RunRestoreCommand(home_.path(), HostSettings{}, h_.clock, {}, out, err), 2);
  std::fclose(out);
  std::fclose(err);
  ExpectSoundFiles();
}

}  // namespace
}  // namespace clientdb

// The program over client files whose writes fail or were cut off: a save
// that cannot be made durable is named in a box and nothing of it is in the
// files; the journal a killed program left is completed at the next start
// and told in one box, or, on a full disk, named as unfinished and kept. A
// full disk and a drive that cannot be written are each named as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "shell_fixture.h"
#include "support/fault_file_io.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

class FailedWritesTest : public ShellTest {
 protected:
  using Files = std::map<std::string, std::string>;
  Files Snapshot() const {
    Files files;
    for (const auto& item : std::filesystem::directory_iterator(home_.path())) {
      files[item.path().filename().string()] = home_.Read(item.path().filename().string());
    }
    return files;
  }
  void Restore(const Files& files) {
    shell_.reset();
    for (const auto& item : std::filesystem::directory_iterator(home_.path())) {
      std::filesystem::remove(item.path());
    }
    for (const auto& [name, bytes] : files) home_.Write(name, bytes);
  }
  // Runs keys with io in place (the program's files closed at the end);
  // page_ keeps what the terminal showed when the keys ran out.
  void RunWithIo(FileIo* io, std::string_view keys) {
    dos_.set_file_io(io);
    Run(keys);
    page_ = Page();
    shell_.reset();
    dos_.set_file_io(nullptr);
  }
  bool Showed(std::string_view text) const { return page_.find(text) != std::string::npos; }
  std::string page_;
  // MASTER with Mary Roe, and the journal a program left that died after
  // its save of John Doe reached the journal, before the files got it; the
  // three files as left.
  Files LeaveTheJournalOfAKilledSave() {
    MasterOnly();
    AddClient("Mary Roe");
    const std::string key = home_.Read("MASTER.KEY");
    const std::string records = home_.Read("MASTER.DTA");
    std::string journal;
    {
      StoreSetup setup(drives_);
      setup.AddClient("John Doe");
      journal = home_.Read("CLIENTDB.JNL");
    }
    home_.Write("MASTER.KEY", key);
    home_.Write("MASTER.DTA", records);
    home_.Write("CLIENTDB.JNL", journal);
    return {{"MASTER.KEY", key}, {"MASTER.DTA", records}, {"CLIENTDB.JNL", journal}};
  }
};

TEST_F(FailedWritesTest, ASaveThatCannotBeSyncedIsNamedAndNotStored) {
  MasterOnly();
  AddClient("Mary Roe");
  // The first sync of the session is the save's.
  FaultyFileIo faulty(FaultyFileIo::Fault::kSyncError, 1);
  Shell* running = nullptr;
  prepare_ = [&](Shell& shell) {
    running = &shell;
    shell.dos.set_file_io(&faulty);
  };
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe)));
  running->dos.set_file_io(nullptr);  // the shell outlives faulty
  EXPECT_TRUE(faulty.fired());
  EXPECT_TRUE(Shows("The record could not be written to the Client Storage drive.")) << Page();
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Roe, Mary"});
  ExpectSoundFiles();
}

TEST_F(FailedWritesTest, TheJournalOfAKilledProgramIsCompletedAtTheNextStartAndTold) {
  LeaveTheJournalOfAKilledSave();
  Run("");
  EXPECT_TRUE(Shows(MessageLine(kMsgChangesCompleted))) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
}

// A mark and a deletion that cannot be written show a box, never nothing:
// on a disk without room (refused before any byte is written), and with
// the disk full at each of their writes in turn.
TEST_F(FailedWritesTest, MarksAndDeletionsOnAFullDiskShowABox) {
  MasterOnly();
  AddClient("Mary Roe");
  AddClient("John Doe");
  shell_.reset();
  const Files base = Snapshot();
  const std::string before = home_.Read("MASTER.KEY");
  for (const std::string keys : {"{Space}", "{F3}{F3}"}) {
    SCOPED_TRACE(keys);
    CountingFileIo counter;
    RunWithIo(&counter, keys);
    ASSERT_NE(home_.Read("MASTER.KEY"), before);
    for (int at = 0; at <= counter.writes(); ++at) {
      SCOPED_TRACE(at == 0 ? "no room" : "disk full at write " + std::to_string(at));
      Restore(base);
      SmallDiskFileIo no_room(0);
      FaultyFileIo full(FaultyFileIo::Fault::kDiskFull, at);
      RunWithIo(at == 0 ? static_cast<FileIo*>(&no_room) : &full, keys);
      const bool box = Showed("The Client Storage disk is full.");
      // What the next start completes (its notice is not for the next run).
      dos_.journals().Recover(kStorage);
      dos_.journals().TakeRecoveryNotices();
      if (at == 0) {
        EXPECT_TRUE(box) << page_;
        EXPECT_EQ(home_.Read("MASTER.KEY"), before);
      } else if (home_.Read("MASTER.KEY") == before) {
        EXPECT_TRUE(box) << "the change was lost without a word\n" << page_;
      }
      ExpectSoundFiles();
    }
    Restore(base);
  }
}

// Changes a killed program left that cannot be completed on a full disk:
// the box says so, nothing is opened or changed (no offer of new files, no
// restore), and the journal stays; with room again they are completed.
TEST_F(FailedWritesTest, UnfinishedChangesOnAFullDiskAreNamedAndKept) {
  const Files left = LeaveTheJournalOfAKilledSave();
  SmallDiskFileIo full(0);
  RunWithIo(&full, "");
  EXPECT_TRUE(Showed("Unfinished changes to the client files could not be")) << page_;
  EXPECT_TRUE(Showed("drive C: is full. Free some space and start")) << page_;
  EXPECT_TRUE(Showed("do not remove CLIENTDB.JNL.")) << page_;
  EXPECT_FALSE(Showed("restore")) << page_;
  EXPECT_EQ(home_.Read("CLIENTDB.JNL"), left.at("CLIENTDB.JNL"));
  EXPECT_EQ(home_.Read("MASTER.KEY"), left.at("MASTER.KEY"));
  EXPECT_EQ(dos_.journals().Recover(kStorage), 1);
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
}

// A storage drive that cannot be written: its files open for reading only
// with a box that says why, the list shows them, and a mark is refused
// with the same reason.
TEST_F(FailedWritesTest, AReadOnlyDriveOpensTheFilesForReadingOnly) {
  MasterOnly();
  AddClient("Mary Roe");
  const std::string key = home_.Read("MASTER.KEY");
  ReadOnlyDriveFileIo read_only;
  RunWithIo(&read_only, "");
  EXPECT_TRUE(Showed("The client files on drive C: cannot be written:")) << page_;
  RunWithIo(&read_only, "{Enter}");
  EXPECT_TRUE(Showed("Roe, Mary")) << page_;
  RunWithIo(&read_only, "{Enter}{Space}");
  EXPECT_TRUE(Showed("The client files on drive C: cannot be written:")) << page_;
  EXPECT_EQ(home_.Read("MASTER.KEY"), key);
  EXPECT_FALSE(std::filesystem::exists(home_.Path("CLIENTDB.JNL")));
}

// New client files on a disk without room for them: the disk-full box, and
// no empty MASTER.KEY left to look like a store.
TEST_F(FailedWritesTest, NewFilesThatDoNotFitLeaveNoEmptyKeyFile) {
  MasterOnly();
  ASSERT_FALSE(std::filesystem::exists(home_.Path("MASTER.KEY")));
  SmallDiskFileIo small(1000);
  RunWithIo(&small, "");
  EXPECT_TRUE(Showed("The Client Storage disk is full.")) << page_;
  EXPECT_FALSE(std::filesystem::exists(home_.Path("MASTER.KEY")));
}

}  // namespace
}  // namespace clientdb

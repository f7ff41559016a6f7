// The program over client files whose writes fail or were cut off: a save
// that cannot be made durable is named in a box and nothing of it is in the
// files; the journal a killed program left is completed at the next start
// and told in one box.
#include <gtest/gtest.h>

#include <string>

#include "shell_fixture.h"
#include "support/fault_file_io.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

class FailedWritesTest : public ShellTest {};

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
  MasterOnly();
  AddClient("Mary Roe");
  const std::string key = home_.Read("MASTER.KEY");
  const std::string records = home_.Read("MASTER.DTA");
  std::string journal;
  {
    // A program that dies after its save of John Doe reached the journal,
    // before the files got it.
    StoreSetup setup(drives_);
    setup.AddClient("John Doe");
    journal = home_.Read("CLIENTDB.JNL");
  }
  home_.Write("MASTER.KEY", key);
  home_.Write("MASTER.DTA", records);
  home_.Write("CLIENTDB.JNL", journal);
  Run("");
  EXPECT_TRUE(Shows(MessageLine(kMsgChangesCompleted))) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
}

}  // namespace
}  // namespace clientdb

#include "shell/selection_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/transfer_line.h"
#include "shell_fixture.h"
#include "store/notes_file.h"
#include "store/start_files.h"

namespace clientdb {
namespace {

class SelectionLoopTest : public ShellTest {
 protected:
  bool OnClientList() const { return h_.Row(2) == Centred("CLIENT FILE SELECTION"); }
};

TEST_F(SelectionLoopTest, WithoutClientsMessage53ComesBeforeTheList) {
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(Shows(MessageLine(53))) << Page();
  EXPECT_EQ(h_.Row(2), "");  // the screen was cleared; no list was ever drawn
  EXPECT_TRUE(std::filesystem::exists(home_.Path("MASTER.KEY")));  // created by the loading
}

TEST_F(SelectionLoopTest, EscOnMessage53CreatesTheFirstClient) {
  MasterOnly();
  EXPECT_FALSE(Run("{Esc}" + std::string(kCreateJohnDoe)));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(ListItem(9), "Doe, John") << Page();
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Doe, John"});
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, ImportOnMessage53WithoutATransferDriveEndsTheProgram) {
  EXPECT_FALSE(Run("{Enter}"));
  EXPECT_TRUE(Shows("A: = /media/usb")) << Page();
  EXPECT_TRUE(Run("{Enter}{Enter}"));  // the import was cancelled: the exit path
  EXPECT_TRUE(Keys("MASTER").empty());
}

// A removable drive A: beside the home.
struct UsbDrive {
  TempDirectory usb;
  HostSettings Settings() const {
    HostSettings settings;
    settings.drives[0] = DriveSetting{usb.path(), false};
    return settings;
  }
};

class FirstStartImportTest : protected UsbDrive, public ShellTest {
 protected:
  FirstStartImportTest() : ShellTest(Settings()) {}

  // ASCII.DB on A: with the client John Doe, written from the values a save
  // of that client leaves in the tables.
  void WriteAsciiFile() {
    {
      StoreSetup setup(drives_);
      setup.AddClient("John Doe");
      usb.Write("ASCII.DB", WriteTransferLine("", 4, 5, setup.shell().tables) + "\r\n");
    }
    for (const char* name : {"MASTER.KEY", "MASTER.DTA"}) std::filesystem::remove(home_.Path(name));
  }
};

TEST_F(FirstStartImportTest, ImportThatBringsClientsShowsThem) {
  WriteAsciiFile();
  // Import, ASCII File, Always, the diskette is in.
  EXPECT_FALSE(Run("{Enter}{Down}{Enter}{Enter}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();
  EXPECT_EQ(ListItem(9), "Doe, John                        \x11") << Page();  // imported: marked
  ExpectSoundFiles();
}

// Clients that came after MASTER was opened (imported, or created on the
// first start) open as any other: the files were not taken for damaged.
TEST_F(FirstStartImportTest, ImportedClientOpens) {
  WriteAsciiFile();
  // The transfer's poll for [Esc] takes the key typed ahead ([Home]).
  EXPECT_FALSE(Run("{Enter}{Down}{Enter}{Enter}{Enter}{Home}{Enter}"));
  EXPECT_TRUE(Shows("Page 1 of 2")) << Page();
  EXPECT_NE(h_.Row(4).find("John Doe"), std::string::npos) << Page();
  EXPECT_FALSE(shell_->master.read_only());
}

TEST_F(SelectionLoopTest, FirstClientOpensAfterItsCreation) {
  MasterOnly();
  EXPECT_FALSE(Run("{Esc}" + std::string(kCreateJohnDoe) + "{Enter}"));
  EXPECT_TRUE(Shows("Page 1 of 2")) << Page();
  EXPECT_NE(h_.Row(4).find("John Doe"), std::string::npos) << Page();
  EXPECT_FALSE(shell_->master.read_only());
}

TEST_F(FirstStartImportTest, ImportThatBringsNoClientCreatesOne) {
  usb.Write("ASCII.DB", "\r\n");
  EXPECT_FALSE(Run("{Enter}{Down}{Enter}{Enter}{Enter}"));
  EXPECT_TRUE(Shows("Page 1 of 2")) << Page();  // the new client's record
}

TEST_F(SelectionLoopTest, DecliningTheFirstClientEndsTheProgram) {
  EXPECT_TRUE(Run("{Esc}{PgUp}"));  // [PgUp] on the first field cancels the record screen
  EXPECT_TRUE(Keys("MASTER").empty());
}

TEST_F(SelectionLoopTest, PgUpAsksBeforeLeaving) {
  AddClient("John Doe");
  EXPECT_FALSE(Run("{PgUp}{Esc}"));  // [Esc] keeps the program on the list
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_TRUE(Run("{PgUp}{Enter}"));
  EXPECT_EQ(h_.Row(2), "");  // the exit path clears the screen
}

TEST_F(SelectionLoopTest, EnterEditsTheClientAndSavesItsNotes) {
  MasterOnly();
  const int number = AddClient("John Doe");
  EXPECT_FALSE(Run("{Enter}{F7}Call back in May.{Esc}{Enter}{PgDn}{PgDn}"));
  EXPECT_TRUE(OnClientList()) << Page();
  DataFile master;
  ASSERT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  std::string record;
  ASSERT_TRUE(master.ReadRecord(number, record));
  std::vector<std::string> notes;
  ASSERT_NE(GetNotesLink(record), 0);
  ReadNotes(dos_, kStorage, GetNotesLink(record), kMaxNoteLines, notes);
  EXPECT_EQ(notes, std::vector<std::string>{"Call back in May."});
  EXPECT_EQ(master.ReadCurrentClient(), number);  // made the current client
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, CancelledEditStoresNothing) {
  MasterOnly();
  AddClient("John Doe");
  const std::string before = home_.Read("MASTER.KEY");
  EXPECT_FALSE(Run("{Enter}{F7}Call back.{Esc}{Enter}{PgUp}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(home_.Read("MASTER.KEY"), before);
  EXPECT_FALSE(std::filesystem::exists(home_.Path("NOTES.DTA")));
}

TEST_F(SelectionLoopTest, PgDnGoesToTheScreenSystemsWithoutTheRecordScreen) {
  AddClient("John Doe");
  EXPECT_FALSE(Run("{PgDn}"));
  EXPECT_EQ(h_.Row(2), Centred("SCREEN SYSTEM SELECTION")) << Page();
}

TEST_F(SelectionLoopTest, PgDnOpensTheRecordAsEnterDoesInDbMode1) {
  AddClient("John Doe");
  home_.Write("CLIENT.DB", std::string("\x01\x00", 2));
  for (const char* key : {"{Enter}", "{PgDn}"}) {
    EXPECT_FALSE(Run(key)) << key;
    EXPECT_EQ(h_.Row(2), Centred("CLIENT RECORD")) << key << "\n" << Page();  // screen 3
    EXPECT_NE(h_.Row(4).find("John Doe"), std::string::npos) << Page();
    EXPECT_EQ(shell_->state.sub_system_count, 0);
  }
}

TEST_F(SelectionLoopTest, AltF1TwiceRestoresTheModeAndClientDb) {
  AddClient("John Doe");
  EXPECT_FALSE(Run("{A-F1}{Esc}"));  // [Esc] on the question changes nothing
  EXPECT_FALSE(std::filesystem::exists(home_.Path("CLIENT.DB")));
  EXPECT_EQ(shell_->state.sub_system_count, 2);

  EXPECT_FALSE(Run("{A-F1}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(home_.Read("CLIENT.DB"), std::string("\x01\x00", 2));
  EXPECT_EQ(shell_->state.db_mode, 1);
  EXPECT_EQ(shell_->state.sub_system_count, 0);
  EXPECT_EQ(shell_->tables.screen_count, 5);

  EXPECT_FALSE(Run("{A-F1}{Enter}"));
  EXPECT_EQ(home_.Read("CLIENT.DB"), std::string("\x00\x00", 2));
  EXPECT_EQ(shell_->state.db_mode, 0);
  EXPECT_EQ(shell_->state.sub_system_count, 2);
  EXPECT_EQ(shell_->tables.screen_count, 7);
}

TEST_F(SelectionLoopTest, AltF1SwitchesWithinOneRun) {
  AddClient("John Doe");
  // Off: [Enter] opens the one-screen record; on again: the two screens.
  EXPECT_FALSE(Run("{A-F1}{Enter}{Enter}{PgUp}{A-F1}{Enter}{Enter}"));
  EXPECT_EQ(h_.Row(2).substr(0, 46), Centred("CLIENT RECORD")) << Page();
  EXPECT_NE(h_.Row(2).find("Page 1 of 2"), std::string::npos) << Page();
  EXPECT_EQ(shell_->state.sub_system_count, 2);
  EXPECT_EQ(home_.Read("CLIENT.DB"), std::string("\x00\x00", 2));
}

TEST_F(SelectionLoopTest, F3DeletesTheHighlightedClientAfterTheQuestion) {
  MasterOnly();
  AddClient("John Doe");
  AddClient("Mary Roe");
  EXPECT_FALSE(Run("{Down}{F3}{Esc}"));  // kept
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  EXPECT_FALSE(Run("{Down}{F3}{F3}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Doe, John"});
  EXPECT_EQ(ListItem(9), "Doe, John");
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, DeletingAClientDeletesItsRecordsOfTheScreenSystems) {
  {
    StoreSetup setup(drives_);
    const int john = setup.AddClient("John Doe");
    const int mary = setup.AddClient("Mary Roe");
    setup.AddRecords("POLICY", john, {"P-1", "P-2"});
    setup.AddRecords("POLICY", mary, {"P-3"});
  }
  EXPECT_FALSE(Run("{F3}{F3}"));
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Roe, Mary"});
  ASSERT_EQ(Entries("POLICY").size(), 1u);
  EXPECT_EQ(Entries("POLICY")[0].key_text.substr(2, 3), "P-3");
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, F2CreatesAClientBesidesTheOthers) {
  MasterOnly();
  AddClient("Mary Roe");
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe)));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Doe, John", "Roe, Mary"}));
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, AClientCreatedOnTheListOpensAsAnyOther) {
  MasterOnly();
  AddClient("Adam Abel");
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe) + "{Enter}"));  // Doe: entry 2
  EXPECT_FALSE(Shows("damaged")) << Page();
  EXPECT_NE(h_.Row(4).find("John Doe"), std::string::npos) << Page();
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, ASaveThatDoesNotFitKeepsTheUserOnTheRecordScreen) {
  MasterOnly();
  AddClient("Mary Roe");
  // Room when the new client's screen opens, none when it is saved.
  int checks = 0;
  prepare_ = [&checks](Shell& shell) {
    shell.store_env.free_space = [&checks](int) {
      return DosFreeSpaceInfo{++checks == 1 ? 1000u : 0u, 2000, 512, 1};
    };
  };
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe)));
  EXPECT_TRUE(Shows("The Client Storage disk is full.")) << Page();
  checks = 0;
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe) + "{Enter}"));
  // Back on the record screen, from its first page, with what was typed.
  EXPECT_NE(h_.Row(2).find("Page 1 of 2"), std::string::npos) << Page();
  EXPECT_NE(h_.Row(4).find("John Doe"), std::string::npos) << Page();
  checks = 0;
  EXPECT_FALSE(Run("{F2}" + std::string(kCreateJohnDoe) + "{Enter}{PgUp}{Enter}"));
  EXPECT_EQ(h_.Row(2), Centred("CLIENT FILE SELECTION")) << Page();  // discarded at last
  EXPECT_EQ(Keys("MASTER"), std::vector<std::string>{"Roe, Mary"});
  ExpectSoundFiles();
}

TEST_F(SelectionLoopTest, HelpAndMapReturnToTheListAsItWas) {
  AddClient("John Doe");
  EXPECT_FALSE(Run("{F1}"));
  EXPECT_TRUE(Shows("[Alt-F1]")) << Page();
  EXPECT_TRUE(Shows("clientdb agents")) << Page();
  EXPECT_FALSE(Run("{F1}{F1}{F9}"));
  EXPECT_TRUE(Shows("Current Location")) << Page();
  EXPECT_FALSE(Run("{F1}{F1}{F9}x"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(ListItem(9), "Doe, John");
}

}  // namespace
}  // namespace clientdb

#include "shell/selection_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/transfer_line.h"
#include "shell_fixture.h"
#include "store/capacity.h"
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

TEST_F(SelectionLoopTest, ImportOnMessage53WithoutATransferDriveGoesOnToANewClient) {
  EXPECT_FALSE(Run("{Enter}"));
  EXPECT_TRUE(Shows("A: = /media/usb")) << Page();
  EXPECT_FALSE(Run("{Enter}{Enter}"));          // the import brought nothing
  EXPECT_TRUE(Shows("Page 1 of 2")) << Page();  // the new client's record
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

// Every way an import on an empty stick brings nothing goes on to the new
// client's record; only leaving the import's questions ends the program.
TEST_F(FirstStartImportTest, AnEmptyStickGoesOnToANewClient) {
  struct Case {
    const char* name;
    const char* ascii_db;  // nullptr: no file
    const char* keys;      // after [Enter] on message 53
  };
  const Case cases[] = {
      // Standard File, Always, the diskette is in; "No import file ...".
      {"standard_without_files", nullptr, "{Enter}{Enter}{Enter}{Enter}"},
      {"ascii_without_file", nullptr, "{Down}{Enter}{Enter}{Enter}{Enter}"},
      {"ascii_with_only_an_invalid_line", "\"Doe\r\n", "{Down}{Enter}{Enter}{Enter}{Enter}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(std::filesystem::path(usb.path()) / "ASCII.DB");
    if (c.ascii_db != nullptr) usb.Write("ASCII.DB", c.ascii_db);
    EXPECT_FALSE(Run(std::string("{Enter}") + c.keys)) << Page();
    EXPECT_TRUE(Shows("Page 1 of 2")) << Page();
    EXPECT_TRUE(Keys("MASTER").empty());
  }
}

TEST_F(FirstStartImportTest, LeavingTheImportQuestionsEndsTheProgram) {
  EXPECT_TRUE(Run("{Enter}{PgUp}")) << Page();  // [PgUp] on the format menu
  EXPECT_TRUE(Keys("MASTER").empty());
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

// A client stored years ago shows the age of today, and the next store
// keeps it.
TEST_F(SelectionLoopTest, TheRecordShowsAndStoresTheAgeOfToday) {
  MasterOnly();
  {
    StoreSetup setup(drives_);
    ScreenTables& tables = setup.shell().tables;
    ClearClientFields(tables);
    tables.field_values[4][1] = "Lisa D. Adams";
    tables.field_values[4][4] = "091393";
    tables.field_values[4][5] = "32";
    tables.field_values[4][23] = "CA";
    int number = 0;
    ASSERT_EQ(
        SaveClient(setup.shell().store_env, setup.shell().master, tables, SaveRequest{}, number),
        SaveResult::kSaved);
  }
  h_.clock.Set(DateTime{2027, 1, 3, 9, 0, 0});
  EXPECT_FALSE(Run("{Enter}"));
  EXPECT_EQ(h_.Row(7).substr(0, 10), " Age:  33 ") << Page();
  EXPECT_FALSE(Run("{Enter}{PgDn}{PgDn}"));  // both screens left forward: stored
  EXPECT_TRUE(OnClientList()) << Page();
  shell_.reset();
  StoreSetup setup(drives_);
  Shell& shell = setup.shell();
  std::string record;
  ASSERT_TRUE(shell.master.ReadRecord(1, record));
  SplitRecord(4, 5, record, shell.tables);
  EXPECT_EQ(shell.tables.field_values[4][5], "33");
}

// NOTES.DTA numbers at most 32,767 records: a made file that holds them all
// takes no new notes; the box names the file, the record is saved without
// them.
TEST_F(SelectionLoopTest, NotesPastTheLimitOfNotesDtaAreNamed) {
  MasterOnly();
  const int number = AddClient("John Doe");
  std::string header(kNotesRecordLength, '\0');
  PutWord(header, 0, kMaxRecordNumber);
  PutWord(header, 4, kMaxRecordNumber + 1);
  home_.Write("NOTES.DTA", header);
  std::filesystem::resize_file(home_.Path("NOTES.DTA"),
                               static_cast<uintmax_t>(kMaxRecordNumber + 1) * kNotesRecordLength);
  EXPECT_FALSE(Run("{Enter}{F7}Call back in May.{Esc}{Enter}{PgDn}{PgDn}"));
  EXPECT_TRUE(Shows("NOTES.DTA is full: 32,767 records.")) << Page();
  EXPECT_TRUE(Shows("The new notes cannot be stored;")) << Page();
  EXPECT_FALSE(Run("{Enter}{F7}Call back in May.{Esc}{Enter}{PgDn}{PgDn}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  std::string record;
  DataFile master;
  ASSERT_EQ(master.Open(dos_, "C:.\\MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  ASSERT_TRUE(master.ReadRecord(number, record));
  EXPECT_EQ(GetNotesLink(record), 0);
  EXPECT_EQ(FullFileOn(dos_, kStorage), "NOTES.DTA is full: 32,767 records");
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

#include "shell/batch_functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "ui/message_numbers.h"

namespace clientdb {
namespace {

class BatchFunctionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* name : {"Ann Adams", "Bob Brown", "Cy Cole", "Dee Dunn", "Eve East"}) {
      AddClient(name);
    }
  }
  std::vector<int> Flags(std::string_view base) {
    std::vector<int> flags;
    for (const KeyEntry& entry : Entries(base)) flags.push_back(entry.batch_flag);
    return flags;
  }
  bool OnBatchMenu() const { return h_.Row(2) == Centred("BATCH FUNCTIONS MENU"); }
  bool OnClientList() const { return h_.Row(2) == Centred("CLIENT FILE SELECTION"); }

  // Keys from the first menu entry to entry n (the line headings are passed over).
  static std::string ToEntry(int n) {
    // Entries 3 and 5 are the headings. ToEntry(4) counts 1 and 2 and gives two {Down}; ToEntry(9)
    // counts 1, 2, 4, 6, 7 and 8 and gives six.
    static const std::vector<int> choosable = {1, 2, 4, 6, 7, 8, 9, 10};
    std::string keys;
    for (int entry : choosable) {
      if (entry >= n) break;
      keys += "{Down}";
    }
    return keys;
  }
};

TEST_F(BatchFunctionsTest, F4OpensTheMenuAndPgUpGoesBack) {
  EXPECT_FALSE(Run("{F4}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_EQ(h_.Row(1), Centred("Client Database"));
  // The line fills the 80 columns: 8 characters, 39 spaces and 33 characters. Bytes 18 and 19
  // (hex) are the up and down arrows of the PC character set.
  EXPECT_EQ(h_.RowBytes(25),
            "[F1]Help" + std::string(39, ' ') + "[F9]Map  [\x18\x19]Select  [PgUp]Cancel");
  EXPECT_TRUE(Shows("Batch Functions:"));
  EXPECT_TRUE(Shows("Export selected files"));
  EXPECT_FALSE(Run("{F4}{PgUp}"));
  EXPECT_TRUE(OnClientList()) << Page();
}

TEST_F(BatchFunctionsTest, EntriesNeedingMarksShowMessage21) {
  for (int entry : {4, 6, 7, 8, 10}) {
    EXPECT_FALSE(Run("{F4}" + ToEntry(entry) + "{Enter}")) << entry;
    EXPECT_TRUE(Shows(MessageLine(kMsgNoClientMarked))) << entry << "\n" << Page();
  }
  // Import is offered without marks: here it names the removable drive it
  // needs, and the menu comes back.
  EXPECT_FALSE(Run("{F4}" + ToEntry(9) + "{Enter}"));
  EXPECT_TRUE(Shows("A: = /media/usb")) << Page();
  EXPECT_FALSE(Shows(MessageLine(kMsgNoClientMarked)));
  // The second {Enter} closes the box that names the drive.
  EXPECT_FALSE(Run("{F4}" + ToEntry(9) + "{Enter}{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_EQ(Flags("MASTER"), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(BatchFunctionsTest, InvertTwoOfFiveLeavesTheOtherThreeMarked) {
  // The question names how many marks change; [Enter] goes on.
  EXPECT_FALSE(Run("{Space}{Down}{Space}{F4}" + ToEntry(2) + "{Enter}"));
  EXPECT_TRUE(Shows("Invert the marks of all 5 clients?")) << Page();
  EXPECT_TRUE(Shows("The 2 marked now lose their marks, the 3 others are marked.")) << Page();
  EXPECT_FALSE(Run("{F4}" + ToEntry(2) + "{Enter}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Flags("MASTER"), (std::vector<int>{0, 0, 1, 1, 1}));
  EXPECT_NE(static_cast<uint8_t>(h_.RowBytes(9)[55]), 17);   // Adams: not marked now
  EXPECT_EQ(static_cast<uint8_t>(h_.RowBytes(11)[55]), 17);  // Cole: marked
  ExpectSoundFiles();
  EXPECT_FALSE(Run("{F4}{Enter}{Enter}"));  // clear
  EXPECT_EQ(Flags("MASTER"), (std::vector<int>{0, 0, 0, 0, 0}));
  ExpectSoundFiles();
  // Nothing marked: inverting marks everyone at once, clearing changes nothing.
  EXPECT_FALSE(Run("{F4}" + ToEntry(2) + "{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Flags("MASTER"), (std::vector<int>{1, 1, 1, 1, 1}));
}

// [Esc] on the question of clearing, inverting or deleting leaves every
// mark and client as it was, and the batch menu comes back.
TEST_F(BatchFunctionsTest, EscOnTheMarkAndDeleteQuestionsChangesNothing) {
  struct Case {
    int entry;
    const char* question;
  };
  const Case cases[] = {
      {1, "Clear the marks of 2 clients?"},
      {2, "Invert the marks of all 5 clients?"},
      {8, "You are about to delete 2 marked client files, with their notes"},
  };
  EXPECT_FALSE(Run("{Space}{Down}{Down}{Space}"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_FALSE(Run("{F4}" + ToEntry(c.entry) + "{Enter}"));
    EXPECT_TRUE(Shows(c.question)) << Page();
    EXPECT_FALSE(Run("{F4}" + ToEntry(c.entry) + "{Enter}{Esc}"));
    EXPECT_TRUE(OnBatchMenu()) << Page();
    EXPECT_EQ(Flags("MASTER"), (std::vector<int>{1, 0, 1, 0, 0}));
  }
  EXPECT_FALSE(Run("{Space}{F4}{Enter}"));  // one marked client
  EXPECT_TRUE(Shows("Clear the marks of 1 client?")) << Page();
}

TEST_F(BatchFunctionsTest, DeleteAsksThenDeletesEveryMarkedClient) {
  const std::string mark_three = "{Down}{Space}{Down}{Space}{Down}{Space}";
  EXPECT_FALSE(Run(mark_three + "{F4}" + ToEntry(8) + "{Enter}"));
  EXPECT_TRUE(Shows("You are about to delete 3 marked client files, with their notes")) << Page();
  EXPECT_FALSE(Run("{F4}" + ToEntry(8) + "{Enter}{Esc}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
  EXPECT_EQ(Keys("MASTER").size(), 5u);
  EXPECT_FALSE(Run("{F4}" + ToEntry(8) + "{Enter}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Adams, Ann", "East, Eve"}));
  ExpectSoundFiles();
}

TEST_F(BatchFunctionsTest, ProposalsWithoutTheCompanionShowMessage24) {
  EXPECT_FALSE(Run("{Space}{F4}" + ToEntry(4) + "{Enter}"));
  EXPECT_TRUE(Shows(MessageLine(kMsgNotFromProposalSystem))) << Page();
  EXPECT_FALSE(Run("{F4}" + ToEntry(4) + "{Enter}{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
}

TEST_F(BatchFunctionsTest, ADamagedMasterIsNeitherMarkedNorDeleted) {
  shell_.reset();
  // freeCount 1 and nextRecord 1: a free chain into a record in use; the
  // first client marked.
  {
    // Opened for both reading and writing so that the file is patched in place; std::ios::out
    // alone would empty it.
    std::fstream file(home_.Path("MASTER.KEY"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(2);
    // The length is given because the bytes include zeros. They are two 16-bit numbers, low byte
    // first, written behind the entry count at offset 0.
    file.write("\x01\x00\x01\x00", 4);
    file.seekp(36 + 28);
    file.write("\x01\x00", 2);
  }
  // Read after the patch, so the comparison below shows whether the program changed a single byte
  // of the damaged file.
  const std::string key = home_.Read("MASTER.KEY");
  for (const std::string& entry : {ToEntry(2), ToEntry(8)}) {
    EXPECT_FALSE(Run("{Enter}{F4}" + entry + "{Enter}")) << entry;  // past the damage box
    EXPECT_TRUE(Shows("opened for reading only")) << Page();
    EXPECT_FALSE(Run("{Enter}{F4}" + entry + "{Enter}{Enter}"));
    EXPECT_TRUE(OnBatchMenu()) << Page();
    // The shell goes first, so that the file is compared as it stands once the program has closed.
    shell_.reset();
    EXPECT_EQ(home_.Read("MASTER.KEY"), key);
  }
}

TEST_F(BatchFunctionsTest, HelpAndMapComeBackToTheMenu) {
  EXPECT_FALSE(Run("{F4}{F1}"));
  // The second {F1} in the scripts below closes the help again.
  EXPECT_TRUE(Shows(MessageLine(kMsgHelpBatchMenu))) << Page();
  EXPECT_FALSE(Run("{F4}{F1}{F1}{F9}"));
  EXPECT_TRUE(Shows("BATCH FUNCTIONS")) << Page();  // the map's place
  EXPECT_FALSE(OnBatchMenu());
  EXPECT_FALSE(Run("{F4}{F1}{F1}{F9}{Enter}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();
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

// UsbDrive is a base and not a member because bases are built in the order listed, before members:
// usb must exist when Settings() is called for the ShellTest constructor. Listing ShellTest first
// would read the path of a directory not yet made.
class BatchTransferTest : protected UsbDrive, public ShellTest {
 protected:
  BatchTransferTest() : ShellTest(Settings()) {}
  bool OnBatchMenu() const { return h_.Row(2) == Centred("BATCH FUNCTIONS MENU"); }
  bool OnClientList() const { return h_.Row(2) == Centred("CLIENT FILE SELECTION"); }
  // Entries 9 and 10 of the menu: past the two line headings.
  static constexpr char kImport[] = "{Down}{Down}{Down}{Down}{Down}{Down}";
  // One {Down} more than kImport, as export follows import in the menu.
  static constexpr char kExport[] = "{Down}{Down}{Down}{Down}{Down}{Down}{Down}";
};

TEST_F(BatchTransferTest, ExportThenImportThroughTheBatchMenu) {
  AddClient("Ann Adams");
  AddClient("Bob Brown");
  // Mark Ann; export her as a Standard File, Always.
  EXPECT_FALSE(Run("{Space}{F4}" + std::string(kExport) + "{Enter}{Enter}{Enter}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  ASSERT_TRUE(usb.Exists("MASTER.KEY"));
  {
    // The block ends the life of this file object before the next run uses the drive.
    DataFile exported;
    ASSERT_EQ(exported.Open(dos_, "A:MASTER", DataFile::Access::kReadOnly, 0, 0), kDosOk);
    // Bob was not marked, so Ann is the only client on A:.
    EXPECT_EQ(exported.entry_count(), 1);
  }
  // [PgUp] on the format menu brings the batch menu back.
  EXPECT_FALSE(Run("{F4}" + std::string(kImport) + "{Enter}{PgUp}"));
  EXPECT_TRUE(OnBatchMenu()) << Page();

  // Into a home without her: the list shows her beside its own client.
  shell_.reset();
  // With the master files gone, the copy on A: is the only one that still holds Ann, so finding
  // her below proves the import.
  for (const char* name : {"MASTER.KEY", "MASTER.DTA", "NOTES.DTA"}) {
    std::filesystem::remove(home_.Path(name));
  }
  AddClient("Cy Cole");
  EXPECT_FALSE(Run("{F4}" + std::string(kImport) + "{Enter}{Enter}{Enter}{Enter}"));
  EXPECT_TRUE(OnClientList()) << Page();
  EXPECT_EQ(Keys("MASTER"), (std::vector<std::string>{"Adams, Ann", "Cole, Cy"}));
  ExpectSoundFiles();
}

}  // namespace
}  // namespace clientdb

namespace clientdb {
namespace {

// An import into a MASTER of 32,767 clients stops there with the file
// named (not the general failure message); the clients before it stay.
TEST_F(BatchTransferTest, AnImportIntoAFullMasterNamesIt) {
  AddClient("Ann Adams");
  AddClient("Bob Brown");
  EXPECT_FALSE(
      Run("{Space}{Down}{Space}{F4}" + std::string(kExport) + "{Enter}{Enter}{Enter}{Enter}"));
  shell_.reset();
  for (const char* name : {"MASTER.KEY", "MASTER.DTA", "NOTES.DTA"}) {
    std::filesystem::remove(home_.Path(name));
  }
  AddClient("Abe Able");
  MakeMasterHold(kMaxRecordNumber - 1);
  EXPECT_FALSE(Run("{F4}" + std::string(kImport) + "{Enter}{Enter}{Enter}{Enter}"));
  EXPECT_TRUE(Shows("MASTER is full: 32,767 records.")) << Page();
  EXPECT_TRUE(Shows("The transfer stopped there; what was copied before it stays.")) << Page();
  EXPECT_EQ(Entries("MASTER").size(), static_cast<size_t>(kMaxRecordNumber));
  EXPECT_EQ(Keys("MASTER")[1], "Adams, Ann");
}

}  // namespace
}  // namespace clientdb

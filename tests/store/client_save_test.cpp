/*
 * Saves clients and their policies and checks which key a name gets, when a save adds, replaces,
 * renames or refuses, and what a refusal leaves behind. A test fills tables_.field_values,
 * describes the save in a SaveRequest, then looks at the result code, the entries and records of
 * the open files, and often the raw bytes under home. Places and record numbers differ: places
 * follow key order and shift, while a MASTER record number is the client's number, which ties its
 * policies to it.
 */
#include "store/client_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/notes_file.h"
#include "store/store_messages.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

// Outer blanks go first. The name is then split at the last blank before the comma, or at the last
// blank if there is no comma, and the part after it moves to the front. In "Mary Ann Smith, Jr."
// the split falls before "Smith", so the suffix stays with the surname.
TEST(ClientKeyTextTest, NamesBecomeKeyTexts) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"John Smith", "Smith, John"},
      {"  John Smith  ", "Smith, John"},
      {"Mary Ann Smith, Jr.", "Smith, Jr., Mary Ann"},
      {"Smith, John", "Smith, John"},  // no blank before the comma
      {"Smith,John Paul", "Smith,John Paul"},
      {"Cher", "Cher"},
      {"J. R. R. Tolkien", "Tolkien, J. R. R."},
      {"Ann  Lee", "Lee, Ann"},  // the text before the blank loses its trailing blank
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameKeyText(c.name), c.key) << c.name;
    EXPECT_EQ(ClientKeyText(c.name), PaddedKeyText(c.key)) << c.name;
  }
  // The full key text, "Fitzgerald-Smythe, Bartholomew Maximilian", has 41 characters and is cut
  // to the 26 that a key holds.
  EXPECT_EQ(ClientKeyText("Bartholomew Maximilian Fitzgerald-Smythe").size(), 26u);
}

class ClientSaveTest : public StoreTest {
 protected:
  void SetUp() override { OpenMaster(master_); }
  std::string MasterRecord(int client) {
    std::string record;
    EXPECT_TRUE(master_.ReadRecord(client, record));
    return record;
  }
  DataFile master_;
};

TEST_F(ClientSaveTest, NewClientsGetRecordsStampsAndUnmarkedEntries) {
  // Set before the saves, because each entry takes its stamp from the clock. The stamp keeps two
  // digits of the year, so 2026 comes back as 26.
  h_.clock.Set(DateTime{2026, 7, 4, 15, 16, 17});
  EXPECT_EQ(SaveNamed(master_, "John Smith"), 1);
  EXPECT_EQ(SaveNamed(master_, "Anna Berg"), 2);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Berg, Anna", "Smith, John"}));
  KeyEntry entry;
  // John was saved first and has record 1, but "Berg, Anna" sorts before him, so his entry is at
  // place 2.
  ASSERT_TRUE(master_.ReadEntry(2, entry));
  EXPECT_EQ(entry.record_number, 1);
  EXPECT_EQ(entry.batch_flag, 0);
  EXPECT_EQ(entry.updated, (Stamp{7, 4, 26, 15, 16, 17}));
  // The record: packed screens 4 and 5 and a zero notes link.
  std::string expected(static_cast<size_t>(MasterLength()), '\0');
  // These have to be the values SaveNamed stored for John, since the two records are compared byte
  // for byte. The notes link at the end of the zeroed string stays zero.
  tables_.field_values[4][1] = "John Smith";
  tables_.field_values[5][1] = "spouse of John Smith";
  ASSERT_TRUE(BuildRecord(4, 5, tables_, expected));
  EXPECT_EQ(MasterRecord(1), expected);
}

TEST_F(ClientSaveTest, EqualKeysReplaceAndKeepTheNewSpelling) {
  const int first = SaveNamed(master_, "smith, john");
  // Case and trailing blanks do not count when keys are compared, so this finds the first entry
  // again and puts the new spelling into both key and record.
  const int second = SaveNamed(master_, "SMITH, JOHN   ");
  EXPECT_EQ(first, second);
  EXPECT_EQ(master_.entry_count(), 1);
  EXPECT_EQ(Keys(master_), std::vector<std::string>{"SMITH, JOHN"});
  EXPECT_EQ(MasterRecord(1).substr(0, 11), "SMITH, JOHN");

  const int other = SaveNamed(master_, "Ann Lee");
  DataFile policy;
  OpenPolicy(policy);
  // Policy keys carry the client's number, so "auto" and "AUTO" of client 1 share an entry while
  // "auto" of client 2 gets its own: three saves, two entries.
  SavePolicy(policy, first, "auto");
  SavePolicy(policy, first, "AUTO");
  SavePolicy(policy, other, "auto");
  EXPECT_EQ(policy.entry_count(), 2);
  KeyEntry entry;
  ASSERT_TRUE(policy.ReadEntry(1, entry));
  EXPECT_EQ(entry.key_text, ClientRecordKey(first, "AUTO"));
}

TEST_F(ClientSaveTest, ImportMarksAndMayLeaveExistingClients) {
  const int client = SaveNamed(master_, "John Smith");
  const std::string key_before = root_.Read("home/MASTER.KEY");
  tables_.field_values[4][1] = "John Smith";
  tables_.field_values[4][2] = "99";
  SaveRequest request;
  request.import = true;
  // With never_replace a name already on file gives kKept: the existing client's number is still
  // handed back, and the key file is not touched.
  request.never_replace = true;
  int number = 0;
  EXPECT_EQ(SaveClient(env_, master_, tables_, request, number), SaveResult::kKept);
  EXPECT_EQ(number, client);
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), key_before);

  request.never_replace = false;
  // An import replaces an existing client without replace_existing, and sets the batch flag to 1
  // even on an entry first made by an ordinary save.
  EXPECT_EQ(SaveClient(env_, master_, tables_, request, number), SaveResult::kSaved);
  KeyEntry entry;
  ASSERT_TRUE(master_.ReadEntry(1, entry));
  EXPECT_EQ(entry.batch_flag, 1);
  tables_.field_values[4][1] = "Ann Lee";
  EXPECT_EQ(SaveClient(env_, master_, tables_, request, number), SaveResult::kSaved);
  // Entry 1 is now another client, as "Lee, Ann" went in before "Smith, John".
  ASSERT_TRUE(master_.ReadEntry(1, entry));
  EXPECT_EQ(entry.batch_flag, 1);
  ExpectFilesSound();
}

TEST_F(ClientSaveTest, FullDiskRefusesANewClientAndChangesNothing) {
  SaveNamed(master_, "John Smith");
  const std::string key_before = root_.Read("home/MASTER.KEY");
  const std::string records_before = root_.Read("home/MASTER.DTA");
  // Three 512-byte clusters, one held back: a 59-byte record needs one
  // cluster and two to spare.
  env_.free_space = [](int) { return DosFreeSpaceInfo{3, 100, 512, 1}; };
  h_.Keys("{Esc}{Enter}");
  SaveNamed(master_, "Anna Berg", nullptr, SaveResult::kDiskFull);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_TRUE(Shown("The Client Storage disk is full."));
  EXPECT_TRUE(Shown("to delete files and create available disk space."));
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), key_before);
  EXPECT_EQ(root_.Read("home/MASTER.DTA"), records_before);
  // Replacing needs no room; an import is refused without a message.
  SaveNamed(master_, "John Smith");
  tables_.field_values[4][1] = "Anna Berg";
  SaveRequest import;
  import.import = true;
  int number = 0;
  EXPECT_EQ(SaveClient(env_, master_, tables_, import, number), SaveResult::kDiskFull);
  // With four clusters it fits; a freed record is used even on a full disk.
  env_.free_space = [](int) { return DosFreeSpaceInfo{4, 100, 512, 1}; };
  // Four clusters less the one held back leave three: the one needed and two to spare. With three
  // free, only two were left.
  EXPECT_EQ(SaveNamed(master_, "Anna Berg"), 2);
  env_.free_space = [](int) { return DosFreeSpaceInfo{0, 100, 512, 1}; };
  // Place 1 is "Berg, Anna", whose record is 2. Deleting it frees that record, so Carl Dahl gets
  // number 2 and the record file need not grow.
  ASSERT_TRUE(master_.DeleteEntry(1, true));
  EXPECT_EQ(SaveNamed(master_, "Carl Dahl"), 2);
}

// The notes argument has three meanings: none given keeps the stored notes, a list of lines
// replaces them, and an empty list removes them and sets the link to 0.
TEST_F(ClientSaveTest, NotesAreStoredWithTheClientAndReplacedWhenChanged) {
  const std::vector<std::string> notes = {"first", "second"};
  const int client = SaveNamed(master_, "John Smith", &notes);
  EXPECT_EQ(GetNotesLink(MasterRecord(client)), 1);
  // Saved again without a change: the link stays.
  SaveNamed(master_, "John Smith");
  EXPECT_EQ(GetNotesLink(MasterRecord(client)), 1);
  const std::vector<std::string> changed = {"only"};
  SaveNamed(master_, "John Smith", &changed);
  const int link = GetNotesLink(MasterRecord(client));
  std::vector<std::string> read;
  EXPECT_EQ(ReadNotes(dos_, master_.location(), link, kMaxNoteLines, read), 1);
  EXPECT_EQ(read, changed);
  const std::vector<std::string> none;
  SaveNamed(master_, "John Smith", &none);
  EXPECT_EQ(GetNotesLink(MasterRecord(client)), 0);
}

TEST_F(ClientSaveTest, NotesThatDoNotFitKeepTheOldOnesAndTellTheUser) {
  const std::vector<std::string> notes = {"kept"};
  const int client = SaveNamed(master_, "John Smith", &notes);
  const std::string notes_before = root_.Read("home/NOTES.DTA");
  // The only free cluster is held back, so the notes file cannot grow. At one 68-byte record a
  // line, the twenty lines would take 1,360 bytes; the client's own record is just rewritten and
  // needs no room.
  env_.free_space = [](int) { return DosFreeSpaceInfo{1, 100, 512, 1}; };
  const std::vector<std::string> more(20, "a longer note");
  h_.Keys("{Enter}");
  h_.clock.Set(DateTime{2027, 1, 2, 3, 4, 5});
  SaveNamed(master_, "John Smith", &more, SaveResult::kSavedOldNotesKept);
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
  EXPECT_TRUE(Shown("The new notes cannot be stored;"));
  EXPECT_EQ(root_.Read("home/NOTES.DTA"), notes_before);
  EXPECT_EQ(GetNotesLink(MasterRecord(client)), 1);
  // The rest of the client was saved.
  KeyEntry entry;
  ASSERT_TRUE(master_.ReadEntry(1, entry));
  EXPECT_EQ(entry.updated, (Stamp{1, 2, 27, 3, 4, 5}));
}

TEST_F(ClientSaveTest, ALoadedClientSavedUnderANewNameKeepsItsNumberNotesMarkAndRecords) {
  const std::vector<std::string> notes = {"call in May"};
  const int other = SaveNamed(master_, "Ann Lee");
  const int client = SaveNamed(master_, "John Smyth", &notes);
  ASSERT_TRUE(master_.WriteBatchFlag(2, 1));  // "Smyth, John" follows "Lee, Ann"
  DataFile policy;
  OpenPolicy(policy);
  SavePolicy(policy, client, "L-100");

  // The name is corrected on the record screen of the loaded client.
  tables_.field_values[4][1] = "John Smith";
  SaveRequest request;
  // With loaded_client the entry is found by number and not by name. Without it "John Smith" would
  // match no key and be added as a third client, leaving "Smyth, John" in place.
  request.loaded_client = client;
  int saved_as = 0;
  ASSERT_EQ(SaveClient(env_, master_, tables_, request, saved_as), SaveResult::kSaved);
  EXPECT_EQ(saved_as, client);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Lee, Ann", "Smith, John"}));
  KeyEntry entry;
  ASSERT_TRUE(master_.ReadEntry(2, entry));
  EXPECT_EQ(entry.record_number, client);
  // The mark survives although this save is no import, and the notes link below survives because
  // the request brings no notes.
  EXPECT_EQ(entry.batch_flag, 1);
  EXPECT_EQ(GetNotesLink(MasterRecord(client)), 1);
  EXPECT_EQ(MasterRecord(client).substr(0, 10), "John Smith");
  EXPECT_EQ(policy.entry_count(), 1);
  ExpectFilesSound();

  // A name that is another client's is refused, even when replacing was
  // agreed to: nothing is written and there is never a second entry.
  const std::string key_before = root_.Read("home/MASTER.KEY");
  const std::string records_before = root_.Read("home/MASTER.DTA");
  tables_.field_values[4][1] = "ann LEE";
  // For a loaded client replace_existing makes no difference: taking over Ann Lee's key would
  // leave two client numbers under one name.
  for (bool replace : {false, true}) {
    request.replace_existing = replace;
    EXPECT_EQ(SaveClient(env_, master_, tables_, request, saved_as), SaveResult::kNameTaken);
  }
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), key_before);
  EXPECT_EQ(root_.Read("home/MASTER.DTA"), records_before);
  KeyEntry holder;
  // FindOtherEntry passes over the entry of the client given, so it reports only a clash with
  // another one. The holder comes back in its stored spelling, not the one searched for.
  ASSERT_TRUE(FindOtherEntry(master_, ClientKeyText("ann LEE"), client, holder));
  EXPECT_EQ(holder.record_number, other);
  EXPECT_EQ(EntryName(holder, KeyOrder::kName), "Lee, Ann");
  // Its own name in another spelling is its own entry.
  EXPECT_FALSE(FindOtherEntry(master_, ClientKeyText("JOHN SMITH"), client, holder));
  tables_.field_values[4][1] = "JOHN SMITH";
  ASSERT_EQ(SaveClient(env_, master_, tables_, request, saved_as), SaveResult::kSaved);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Lee, Ann", "SMITH, JOHN"}));
  ExpectFilesSound();
}

// A deletion cut short after MASTER: the client's three policies stayed
// under its number, and the next new client, given the freed record, showed
// them as its own.
TEST_F(ClientSaveTest, ANewClientNeverInheritsTheRecordsOfItsReusedNumber) {
  const int deleted = SaveNamed(master_, "Sarah Adams");
  const int kept = SaveNamed(master_, "Tom Baker");
  DataFile policy;
  OpenPolicy(policy);
  for (const char* name : {"L-1", "L-2", "L-3"}) SavePolicy(policy, deleted, name);
  SavePolicy(policy, kept, "L-9");
  ASSERT_TRUE(master_.DeleteEntry(1, true));  // MASTER only: the rest never came
  policy.Close();

  // Sarah's freed number 1 is the next one given out, so Ann Clark gets it, and her save has to
  // clear the policies still filed under that number.
  const int added = SaveNamed(master_, "Ann Clark");
  EXPECT_EQ(added, deleted);
  OpenPolicy(policy);
  int count = 0;
  EXPECT_EQ(policy.FindClientRun(added, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_NE(policy.FindClientRun(kept, count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(ClientSaveTest, ANewClientWithAnotherClientsNameReplacesItOnlyWhenAgreed) {
  const std::vector<std::string> notes = {"first client's notes"};
  const int baker = SaveNamed(master_, "Aaron Baker", &notes);
  DataFile policy;
  OpenPolicy(policy);
  SavePolicy(policy, baker, "L-100");
  const std::string key_before = root_.Read("home/MASTER.KEY");
  const std::string records_before = root_.Read("home/MASTER.DTA");

  tables_.field_values[4][1] = "aaron baker";
  tables_.field_values[4][2] = "second";
  int number = 0;
  // A request without a loaded client counts as a new one, and keys ignore case, so "aaron baker"
  // meets the existing entry and is refused before either file is written.
  EXPECT_EQ(SaveClient(env_, master_, tables_, SaveRequest{}, number), SaveResult::kNameTaken);
  EXPECT_EQ(root_.Read("home/MASTER.KEY"), key_before);
  EXPECT_EQ(root_.Read("home/MASTER.DTA"), records_before);

  // Agreed: that client's record is replaced; it keeps its number, its
  // policies and its notes (no new notes were typed).
  ASSERT_EQ(SaveClient(env_, master_, tables_, SaveRequest{.replace_existing = true}, number),
            SaveResult::kSaved);
  EXPECT_EQ(number, baker);
  EXPECT_EQ(master_.entry_count(), 1);
  EXPECT_EQ(MasterRecord(baker).substr(0, 11), "aaron baker");
  EXPECT_EQ(GetNotesLink(MasterRecord(baker)), 1);
  EXPECT_EQ(policy.entry_count(), 1);
  ExpectFilesSound();
}

TEST_F(ClientSaveTest, ScreenRecordsAreRenamedInPlaceAndNeverSilentlyReplaced) {
  const int client = SaveNamed(master_, "John Smith");
  DataFile policy;
  OpenPolicy(policy);
  SavePolicy(policy, client, "PA-55501");
  SavePolicy(policy, client, "ZZ-1");
  KeyEntry first;
  ASSERT_TRUE(policy.ReadEntry(1, first));

  // A second new record of the same name asks (nothing written without it).
  tables_.field_values[kPolicyScreen][1] = "pa-55501";
  const std::string key_before = root_.Read("home/POLICY.KEY");
  EXPECT_EQ(SaveScreenRecord(env_, policy, tables_, kPolicyScreen, kPolicyScreen, client, {}),
            SaveResult::kNameTaken);
  EXPECT_EQ(root_.Read("home/POLICY.KEY"), key_before);

  // The loaded record renamed keeps its entry and record, moved to its place.
  tables_.field_values[kPolicyScreen][1] = "AB-1";
  SaveRequest loaded{.loaded_record = first.record_number};
  // The entry is found by its record number and its key is rewritten. A count of 2 and the old
  // record number under "AB-1" show that no entry was added or left behind.
  ASSERT_EQ(SaveScreenRecord(env_, policy, tables_, kPolicyScreen, kPolicyScreen, client, loaded),
            SaveResult::kSaved);
  EXPECT_EQ(policy.entry_count(), 2);
  KeyEntry entry;
  ASSERT_TRUE(policy.ReadEntry(1, entry));
  EXPECT_EQ(entry.key_text, ClientRecordKey(client, "AB-1"));
  EXPECT_EQ(entry.record_number, first.record_number);
  ExpectFilesSound();

  // Renamed onto the client's other record: refused, even when agreed.
  tables_.field_values[kPolicyScreen][1] = "zz-1";
  loaded.replace_existing = true;
  EXPECT_EQ(SaveScreenRecord(env_, policy, tables_, kPolicyScreen, kPolicyScreen, client, loaded),
            SaveResult::kNameTaken);
  EXPECT_EQ(policy.entry_count(), 2);
  ExpectFilesSound();
}

TEST_F(ClientSaveTest, AFileOfTheMostEntriesIsFull) {
  SaveNamed(master_, "John Smith");
  // The header as a file of 32,767 entries shows it.
  std::string header(kKeyRecordLength, '\0');
  ASSERT_TRUE(master_.key_file().ReadAt(0, header));
  PutWord(header, 0, kMaxRecordNumber);
  ASSERT_TRUE(master_.key_file().WriteAt(0, header));
  // The open file works from the header it holds in memory. Without this the save would still see
  // a count of 1, not the 32,767 just written into the first word, and would succeed.
  ASSERT_TRUE(master_.RefreshHeader());
  int number = 0;
  tables_.field_values[4][1] = "Anna Berg";
  EXPECT_EQ(SaveClient(env_, master_, tables_, SaveRequest{}, number), SaveResult::kFileFull);
  EXPECT_TRUE(SaveFailed(SaveResult::kFileFull));
}

}  // namespace
}  // namespace clientdb

#include "store/client_delete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/mbf.h"
#include "store/notes_file.h"
#include "store/temporary_files.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

class ClientDeleteTest : public StoreTest {
 protected:
  void SetUp() override {
    OpenMaster(master_);
    const std::vector<std::string> notes = {"call in May", "wife: Mary"};
    const std::vector<std::string> other_notes = {"no"};
    john_ = SaveNamed(master_, "John Smith", &notes);
    anna_ = SaveNamed(master_, "Anna Berg", &other_notes);
    carl_ = SaveNamed(master_, "Carl Dahl");
    OpenPolicy(policy_);
    // Saved in another order than the clients were, so key order and record order differ in
    // POLICY: John's keys come first although his policies are written second.
    for (int client : {anna_, john_, carl_}) {
      for (const char* name : {"home", "auto", "life"}) SavePolicy(policy_, client, name);
    }
  }
  // Gives the key position that DeleteClient takes. ASSERT cannot be used in a function that
  // returns a value, so a missing key is recorded as a failure and the caller goes on with the
  // position FindKey gave.
  int IndexOf(const std::string& key) {
    bool equal = false;
    const int index = master_.FindKey(key, equal);
    EXPECT_TRUE(equal) << key;
    return index;
  }

  DataFile master_;
  DataFile policy_;
  int john_ = 0;
  int anna_ = 0;
  int carl_ = 0;
};

TEST_F(ClientDeleteTest, DeletesNotesAndRecordsOfEveryScreenSystem) {
  ASSERT_TRUE(master_.WriteCurrentClient(john_));
  policy_.Close();
  // A second record file of POLICY, a data file whose name begins with
  // POLICY, MASTER-like files that are skipped, and an agent.
  root_.Write("home/POLICY2.DTA", std::string(static_cast<size_t>(9) * 28, 'p'));
  DataFile other;
  ASSERT_EQ(other.Open(dos_, "C:.\\POLICYX", DataFile::Access::kReadWrite, kVersion, 28), 0);
  KeyEntry entry;
  entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
  entry.key_text = ClientRecordKey(anna_, "kept");
  ASSERT_TRUE(other.InsertEntry(1, entry));
  ASSERT_TRUE(other.WriteRecord(1, "x"));
  other.Close();
  const std::string policyx_before = root_.Read("home/POLICYX.DTA");

  ASSERT_TRUE(DeleteClient(env_, master_, IndexOf("Smith, John"), kVersion));
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Berg, Anna", "Dahl, Carl"}));
  EXPECT_EQ(master_.ReadCurrentClient(), 0);
  EXPECT_EQ(master_.next_record(), john_);
  // The freed MASTER record is cleared but for its link.
  std::string record;
  ASSERT_TRUE(master_.ReadRecord(john_, record));
  EXPECT_EQ(record, std::string("\x04\x00", 2) + std::string(MasterLength() - 2, '\0'));

  OpenPolicy(policy_);
  EXPECT_EQ(policy_.entry_count(), 6);
  EXPECT_EQ(policy_.free_count(), 3);
  int count = 0;
  EXPECT_EQ(policy_.FindClientRun(john_, count), 0);
  // The further record file got the same links as POLICY.DTA.
  const std::string links = root_.Read("home/POLICY2.DTA");
  const std::string records = root_.Read("home/POLICY.DTA");
  int linked = 0;
  for (int r = 1; r <= 9; ++r) {
    const size_t at = static_cast<size_t>(r - 1) * 28;
    if (links.substr(at, 2) == "pp") continue;
    ++linked;
    EXPECT_EQ(links.substr(at, 2), records.substr(at, 2)) << r;
    EXPECT_EQ(links.substr(at + 2, 26), std::string(26, 'p')) << r;
  }
  EXPECT_EQ(linked, 3);
  EXPECT_EQ(root_.Read("home/POLICYX.DTA"), policyx_before);
  // The other clients keep their notes.
  std::string anna_record;
  ASSERT_TRUE(master_.ReadRecord(anna_, anna_record));
  std::vector<std::string> lines;
  EXPECT_EQ(ReadNotes(dos_, kHome, GetNotesLink(anna_record), kMaxNoteLines, lines), 1);
  EXPECT_EQ(DecodeNotesHeader(root_.Read("home/NOTES.DTA")).used_count, 1);
  ExpectFilesSound();

  // The next client takes the freed records again.
  EXPECT_EQ(SaveNamed(master_, "Dora Eck"), john_);
  SavePolicy(policy_, john_, "boat");
  ExpectFilesSound();
}

// A POLICY entry of the client whose record number lies outside the file:
// freeing it would write past the records; the file is left as it is.
TEST_F(ClientDeleteTest, ADamagedScreenSystemFileIsNotWrittenByADeletion) {
  KeyEntry entry;
  entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
  ASSERT_TRUE(policy_.ReadEntry(1, entry));  // John's first policy
  ASSERT_EQ(KeyClientNumber(entry.key_text), john_);
  entry.record_number = 99;
  ASSERT_TRUE(policy_.WriteEntry(1, entry));
  policy_.Close();
  const std::string key = root_.Read("home/POLICY.KEY");
  const std::string records = root_.Read("home/POLICY.DTA");
  EXPECT_FALSE(DeleteClient(env_, master_, IndexOf("Smith, John"), kVersion));
  EXPECT_EQ(root_.Read("home/POLICY.KEY"), key);
  EXPECT_EQ(root_.Read("home/POLICY.DTA"), records);
}

// Several clients deleted together leave every file byte for byte as
// deleting them one after the other does: entries, free chains, cleared
// records, the slots left behind at the end of the key files, the further
// record file, the notes and the current client.
TEST_F(ClientDeleteTest, DeletingSeveralAtOnceLeavesTheFilesAsOneByOne) {
  ASSERT_TRUE(master_.WriteCurrentClient(anna_));
  master_.Close();
  policy_.Close();
  root_.Write("home/POLICY2.DTA", std::string(static_cast<size_t>(9) * 28, 'p'));
  const std::vector<std::string> names = {"POLICY2.DTA", "MASTER.KEY", "MASTER.DTA",
                                          "NOTES.DTA",   "POLICY.KEY", "POLICY.DTA"};
  auto snapshot = [&] {
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(root_.Read("home/" + name));
    return files;
  };
  const std::vector<std::string> base = snapshot();
  auto restore = [&] {
    for (size_t i = 0; i < names.size(); ++i) root_.Write("home/" + names[i], base[i]);
  };
  // Entries in key order: 1 Berg, Anna; 2 Dahl, Carl; 3 Smith, John.
  for (const std::vector<int>& indexes : std::vector<std::vector<int>>{
           {1}, {3}, {1, 2}, {2, 3}, {1, 3}, {1, 2, 3}}) {
    std::string what;
    for (int index : indexes) what += std::to_string(index) + " ";
    restore();
    OpenMaster(master_);
    for (size_t k = 0; k < indexes.size(); ++k) {
      // The deletions before it moved this entry up by one each.
      ASSERT_TRUE(DeleteClient(env_, master_, indexes[k] - static_cast<int>(k), kVersion)) << what;
    }
    master_.Close();
    const std::vector<std::string> one_by_one = snapshot();

    restore();
    OpenMaster(master_);
    ASSERT_TRUE(DeleteClients(env_, master_, indexes, kVersion)) << what;
    EXPECT_EQ(master_.entry_count(), 3 - static_cast<int>(indexes.size())) << what;
    master_.Close();
    const std::vector<std::string> together = snapshot();
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(together[i] == one_by_one[i]) << names[i] << " after deleting " << what;
    }
    ExpectFilesSound();
  }
}

TEST_F(ClientDeleteTest, DeletingEveryClientLeavesSoundEmptyFiles) {
  // Positions count from 1 and later entries move up after a deletion, so position 1 stays valid
  // until the file is empty. ASSERT_TRUE leaves the test when a deletion fails, which keeps the
  // loop from running forever.
  while (master_.entry_count() > 0) {
    ASSERT_TRUE(DeleteClient(env_, master_, 1, kVersion));
    ExpectFilesSound();
  }
  ASSERT_EQ(policy_.Reopen(), 0);
  EXPECT_EQ(policy_.entry_count(), 0);
  EXPECT_EQ(policy_.free_count(), 9);
  EXPECT_EQ(master_.free_count(), 3);
  EXPECT_EQ(DecodeNotesHeader(root_.Read("home/NOTES.DTA")).free_count, 3);
}

TEST_F(ClientDeleteTest, OtherVersionsAndSkippedNamesAreLeftAlone) {
  // An AGENT and a "_" file keyed like a screen system, and a POLICY of
  // another version, are not touched.
  for (const char* name : {"AGENT", "_WORK"}) {
    DataFile file;
    ASSERT_EQ(
        file.Open(dos_, std::string("C:.\\") + name, DataFile::Access::kReadWrite, kVersion, 28),
        0);
    file.set_key_order(KeyOrder::kClientRecord);
    KeyEntry entry;
    entry.updated = Stamp{12, 22, 26, 9, 0, 0};  // a save's stamp
    entry.key_text = ClientRecordKey(john_, "x");
    ASSERT_TRUE(file.InsertEntry(1, entry));
    ASSERT_TRUE(file.WriteRecord(1, "x"));
  }
  policy_.Close();
  std::string key = root_.Read("home/POLICY.KEY");
  key.replace(6, 4, MbfBytes(3.3));
  root_.Write("home/POLICY.KEY", key);
  const std::string agent = root_.Read("home/AGENT.KEY");
  const std::string work = root_.Read("home/_WORK.KEY");

  ASSERT_TRUE(DeleteClient(env_, master_, IndexOf("Smith, John"), kVersion));
  EXPECT_EQ(root_.Read("home/POLICY.KEY"), key);
  EXPECT_EQ(root_.Read("home/AGENT.KEY"), agent);
  EXPECT_EQ(root_.Read("home/_WORK.KEY"), work);
}

TEST_F(ClientDeleteTest, RecordFilesOfADataFile) {
  for (const char* name : {"POLICY.DTA", "POLICY2.DTA", "POLICYX.DTA", "POLICYX.KEY", "POL.KEY",
                           "POL.DTA", "NOTES.DTA", "N.KEY"}) {
    root_.Write(std::string("home/") + name, "");
  }
  // POL also begins POLICY, and N begins NOTES, yet the longer names are not listed for the
  // shorter ones. The lower-case "pol" shows that case is ignored.
  EXPECT_EQ(RecordFilesOf(dos_, kHome, "POLICY"),
            (std::vector<std::string>{"POLICY.DTA", "POLICY2.DTA"}));
  EXPECT_EQ(RecordFilesOf(dos_, kHome, "pol"), std::vector<std::string>{"POL.DTA"});
  EXPECT_EQ(RecordFilesOf(dos_, kHome, "N"), std::vector<std::string>{});
}

TEST_F(ClientDeleteTest, TemporaryFilesGoWhenAnotherClientIsMadeCurrent) {
  for (const char* name : {"A.INT", "B.TMP", "KEEP.DTA", "C.int"}) {
    root_.Write(std::string("home/") + name, "x");
  }
  EXPECT_EQ(DeleteTemporaryFiles(dos_, kHome), 3);
  EXPECT_FALSE(root_.Exists("home/A.INT"));
  EXPECT_FALSE(root_.Exists("home/C.int"));
  EXPECT_TRUE(root_.Exists("home/KEEP.DTA"));
}

}  // namespace
}  // namespace clientdb

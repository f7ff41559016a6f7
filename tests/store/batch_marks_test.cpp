/*
 * Checks inverting, clearing and deleting by batch flag against real key and record files. Each
 * test starts from five clients in MASTER and three POLICY entries, sets flags by entry position
 * counted from 1, runs one bulk operation through the MASTER handle and reads flags or keys back.
 * The operations reach the other data files without being handed policy_, so a test closes or
 * reopens that handle where raw bytes or the entry count change.
 */
#include "store/batch_marks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/store_fixture.h"

namespace clientdb {
namespace {

class BatchMarksTest : public StoreTest {
 protected:
  void SetUp() override {
    OpenMaster(master_);
    OpenPolicy(policy_);
    // The last names run from Adams to East, so the order of creation is also the key order:
    // position n in MASTER is the nth name here, which the tests rely on when they mark.
    for (const char* name : {"Ann Adams", "Bob Brown", "Cy Cole", "Dee Dunn", "Eve East"}) {
      clients_.push_back(SaveNamed(master_, name));
    }
    SavePolicy(policy_, clients_[1], "P-1");
    SavePolicy(policy_, clients_[2], "P-2");
    SavePolicy(policy_, clients_[2], "P-3");
  }
  static std::vector<int> Flags(const DataFile& file) {
    std::vector<KeyEntry> entries;
    file.ReadEntries(1, file.entry_count(), entries);
    std::vector<int> flags;
    for (const KeyEntry& entry : entries) flags.push_back(entry.batch_flag);
    return flags;
  }
  void Mark(DataFile& file, const std::vector<int>& positions) {
    for (int position : positions) ASSERT_TRUE(file.WriteBatchFlag(position, 1));
  }

  DataFile master_;
  DataFile policy_;
  std::vector<int> clients_;
};

TEST_F(BatchMarksTest, InvertAndClearCoverMasterAndTheScreenSystemFiles) {
  Mark(master_, {2, 4});
  Mark(policy_, {1});
  EXPECT_TRUE(ChangeAllMarks(dos_, master_, MarkChange::kInvert));
  EXPECT_EQ(Flags(master_), (std::vector<int>{1, 0, 1, 0, 1}));
  EXPECT_EQ(Flags(policy_), (std::vector<int>{0, 1, 1}));
  ExpectFilesSound();
  EXPECT_TRUE(ChangeAllMarks(dos_, master_, MarkChange::kClear));
  EXPECT_EQ(Flags(master_), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Flags(policy_), (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(AnyClientMarked(master_));
  Mark(master_, {5});
  EXPECT_TRUE(AnyClientMarked(master_));
  ExpectFilesSound();
}

TEST_F(BatchMarksTest, ADamagedScreenSystemFileKeepsItsMarks) {
  policy_.Close();
  {
    // freeCount 1 and nextRecord 1: a free chain into a record in use.
    std::fstream file(root_.Path("home") + "/POLICY.KEY",
                      std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(2);
    file.write("\x01\x00\x01\x00", 4);
  }
  // The result is false because POLICY was passed over, yet MASTER is inverted all the same: one
  // damaged file does not hold back the others.
  EXPECT_FALSE(ChangeAllMarks(dos_, master_, MarkChange::kInvert));
  EXPECT_EQ(Flags(master_), (std::vector<int>{1, 1, 1, 1, 1}));
  DataFile policy;
  ASSERT_EQ(policy.Open(dos_, "C:.\\POLICY", DataFile::Access::kReadOnly, 0, 0), kDosOk);
  EXPECT_EQ(Flags(policy), (std::vector<int>{0, 0, 0}));
}

TEST_F(BatchMarksTest, AgentMarksAreLeftAlone) {
  DataFile agents;
  ASSERT_TRUE(OpenDataFile(env_, "C:", ".", "AGENT", kVersion, 2, 2, tables_, 0, agents));
  KeyEntry agent;
  agent.key_text = PaddedKeyText("Agent, Al");
  ASSERT_TRUE(agents.InsertEntry(1, agent));
  ASSERT_TRUE(agents.WriteRecord(agent.record_number, std::string(50, '\0')));
  ASSERT_TRUE(ChangeAllMarks(dos_, master_, MarkChange::kInvert));
  // A new entry starts with flag 0, so an inversion that reached AGENT would show as 1.
  EXPECT_EQ(Flags(agents), std::vector<int>{0});
}

TEST_F(BatchMarksTest, DeletingThreeAdjacentMarkedClientsDeletesAllThree) {
  // Once Brown is deleted, Cole moves from 3 to 2; a walk that simply went on to position 3 would
  // miss Cole and take Dunn.
  Mark(master_, {2, 3, 4});  // Brown, Cole, Dunn: Brown and Cole have policies
  int deleted = 0;
  EXPECT_TRUE(DeleteMarkedClients(env_, master_, kVersion, deleted));
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Adams, Ann", "East, Eve"}));
  // This handle was opened before the deletion, so its entry count is read afresh.
  policy_.Reopen();
  EXPECT_EQ(policy_.entry_count(), 0);
  ExpectFilesSound();
}

TEST_F(BatchMarksTest, DeletingTheMarkedOnesAtBothEnds) {
  Mark(master_, {1, 5});
  int deleted = 0;
  EXPECT_TRUE(DeleteMarkedClients(env_, master_, kVersion, deleted));
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Brown, Bob", "Cole, Cy", "Dunn, Dee"}));
  // With no marks left the call still succeeds, and it sets the count to 0 instead of adding to
  // the earlier 2.
  EXPECT_TRUE(DeleteMarkedClients(env_, master_, kVersion, deleted));
  EXPECT_EQ(deleted, 0);
  ExpectFilesSound();
}

// Groups of two: the second group's entries have moved up by the two
// clients of the first.
TEST_F(BatchMarksTest, DeletingInGroupsCountsTheEntriesAlreadyGone) {
  // The first group takes 1 and 3. Dunn and East, marked at 4 and 5, then stand at 2 and 3.
  Mark(master_, {1, 3, 4, 5});
  int deleted = 0;
  EXPECT_TRUE(DeleteMarkedClients(env_, master_, kVersion, deleted, 2));
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(Keys(master_), (std::vector<std::string>{"Brown, Bob"}));
  ExpectFilesSound();
}

}  // namespace
}  // namespace clientdb

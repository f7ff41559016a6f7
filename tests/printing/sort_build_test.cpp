#include "printing/sort_build.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "printing/sort_file.h"
#include "store/store_fixture.h"

namespace clientdb {
namespace {

using namespace std::string_literals;

class SortBuildTest : public StoreTest {
 protected:
  void SetUp() override {
    SetField(tables_, 3, 1, kAlphanumeric, 30);  // the one-screen layout's name
    OpenMaster(master_);
    OpenPolicy(policy_);
    // Key order: Smith, Ann (1) / Jones, Bob (2) / Brown, Cy (3) / Adams, Dee (4)
    // are sorted by name: Adams 1, Brown 2, Jones 3, Smith 4.
    for (const auto& [name, amount] : std::vector<std::pair<std::string, std::string>>{
             {"Ann Smith", "300"}, {"Bob Jones", "5"}, {"Cy Brown", "40"}, {"Dee Adams", "7.5"}}) {
      clients_.push_back(SaveNamed(master_, name));
      // SaveNamed sets 4.2 itself: the amount goes straight into the record.
      tables_.field_values[4][2] = amount;
      std::string record;
      ASSERT_TRUE(master_.ReadRecord(clients_.back(), record));
      ASSERT_TRUE(PutRecordField(record, 4, 4, 2, tables_));
      ASSERT_TRUE(master_.WriteRecord(clients_.back(), record));
    }
    ASSERT_EQ(Keys(master_),
              (std::vector<std::string>{"Adams, Dee", "Brown, Cy", "Jones, Bob", "Smith, Ann"}));
  }
  void Mark(DataFile& file, int index) { ASSERT_TRUE(file.WriteBatchFlag(index, 1)); }

  std::string WorkFile() {
    std::ifstream in(root_.Path("home") + "/SORT.$$$", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The records after the header, each as (key, indexes...).
  std::vector<std::string> Records(const std::string& file) {
    std::vector<std::string> records;
    int count = 0;
    int length = 0;
    if (!ReadSortHeader(file, count, length)) return records;
    for (int i = 1; i <= count; ++i) records.push_back(file.substr(i * length, length));
    return records;
  }

  SortSource Source(bool with_policy) {
    SortSource source{
        .dos = dos_,
        .master = master_,
        .date_rule = DateKeyRule(dos_.clock().Now().year, {}, AgeRule{dos_.clock().Now()})};
    source.master_screens = {4, 5};
    if (with_policy) {
      source.system = &policy_;
      source.system_first_screen = kPolicyScreen;
      source.system_screens = {kPolicyScreen};
    }
    return source;
  }

  DataFile master_;
  DataFile policy_;
  std::vector<int> clients_;  // in the order saved: Smith, Jones, Brown, Adams
  bool sorted_ = false;
};

TEST_F(SortBuildTest, MarkedClientsGiveOneRecordEachWithTheirMasterIndex) {
  Mark(master_, 2);                                       // Brown, 40
  Mark(master_, 3);                                       // Jones, 5
  Mark(master_, 4);                                       // Smith, 300
  const SortKeys keys = MakeSortKeys({{4, 2}}, tables_);  // width 11: sign, 7 digits, 2 decimals
  int count = 0;
  bool sorted = false;
  // Built a record at a time, the records follow the key file.
  ASSERT_EQ(WriteSortFile(Source(false), keys, tables_, "C:.\\SORT.$$$", count, sorted, 1),
            SortBuildResult::kBuilt);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(sorted);
  const std::string file = WorkFile();
  EXPECT_EQ(file.substr(0, 13), "\x03\0\x0D\0"s + std::string(9, '\0'));
  const std::string brown = std::string(6, '\0') + "40\0\0\0"s + "\x02\0"s;
  const std::string jones = std::string(7, '\0') + "5\0\0\0"s + "\x03\0"s;
  const std::string smith = std::string(5, '\0') + "300\0\0\0"s + "\x04\0"s;
  EXPECT_EQ(Records(file), (std::vector<std::string>{brown, jones, smith}));
  ASSERT_TRUE(SortWorkFile(dos_, "C:.\\SORT.$$$"));
  const std::string sorted_file = WorkFile();
  EXPECT_EQ(Records(sorted_file), (std::vector<std::string>{jones, brown, smith}));  // 5, 40, 300
  // Within the memory bound the records are written sorted at once.
  ASSERT_EQ(WriteSortFile(Source(false), keys, tables_, "C:.\\SORT.$$$", count, sorted),
            SortBuildResult::kBuilt);
  EXPECT_TRUE(sorted);
  EXPECT_EQ(WorkFile(), sorted_file);
}

TEST_F(SortBuildTest, WithAScreenSystemEachMarkedRecordOfAMarkedClient) {
  SavePolicy(policy_, clients_[0], "P-2");  // Smith
  SavePolicy(policy_, clients_[0], "P-1");
  SavePolicy(policy_, clients_[1], "P-9");  // Jones: no marked policy
  SavePolicy(policy_, clients_[3], "P-5");  // Adams: marked policy, client not marked
  for (int j = 1; j <= policy_.entry_count(); ++j) {
    KeyEntry entry;
    policy_.ReadEntry(j, entry);
    if (entry.key_text.substr(2, 3) != "P-9") Mark(policy_, j);
  }
  Mark(master_, 3);  // Jones
  Mark(master_, 4);  // Smith
  const SortKeys keys = MakeSortKeys({{4, 1}, {kPolicyScreen, 1}}, tables_);
  int count = 0;
  ASSERT_EQ(WriteSortFile(Source(true), keys, tables_, "C:.\\SORT.$$$", count, sorted_),
            SortBuildResult::kBuilt);
  ASSERT_EQ(count, 2);
  ASSERT_TRUE(SortWorkFile(dos_, "C:.\\SORT.$$$"));
  const std::vector<std::string> records = Records(WorkFile());
  ASSERT_EQ(records.size(), 2u);
  for (const std::string& record : records) EXPECT_EQ(SortMasterIndex(record), 4);  // Smith
  const std::string smith = "SMITH, ANN" + std::string(20, '\0');
  EXPECT_EQ(records[0].substr(0, 32), smith + "P-");
  EXPECT_EQ(records[0].substr(30, 3), "P-1");
  EXPECT_EQ(records[1].substr(30, 3), "P-2");
  KeyEntry first;
  policy_.ReadEntry(SortSystemIndex(records[0]), first);
  EXPECT_EQ(first.key_text.substr(2, 3), "P-1");
}

TEST_F(SortBuildTest, OneScreenLayoutReadsScreen3FromItsTwoScreenPlace) {
  Mark(master_, 1);
  Mark(master_, 4);
  SortSource source = Source(false);
  source.master_screens = {3};
  const SortKeys keys = MakeSortKeys({{3, 1}}, tables_);
  int count = 0;
  ASSERT_EQ(WriteSortFile(source, keys, tables_, "C:.\\SORT.$$$", count, sorted_),
            SortBuildResult::kBuilt);
  const std::vector<std::string> records = Records(WorkFile());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].substr(0, 10), "ADAMS, DEE");
  EXPECT_EQ(records[1].substr(0, 10), "SMITH, ANN");
}

TEST_F(SortBuildTest, NothingMarkedWritesNoHeader) {
  const SortKeys keys = MakeSortKeys({{4, 1}}, tables_);
  int count = 5;
  EXPECT_EQ(WriteSortFile(Source(false), keys, tables_, "C:.\\SORT.$$$", count, sorted_),
            SortBuildResult::kEmpty);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WorkFile(), "");
  // A marked client without marked records in the system mode gives none either.
  Mark(master_, 1);
  EXPECT_EQ(WriteSortFile(Source(true), keys, tables_, "C:.\\SORT.$$$", count, sorted_),
            SortBuildResult::kEmpty);
  // A work file that cannot be created.
  EXPECT_EQ(WriteSortFile(Source(false), keys, tables_, "C:NOSUCHDIR\\SORT.$$$", count, sorted_),
            SortBuildResult::kFailed);
}

// Keys made on threads, each thread a part of the records: the same work
// file as one by one, and the tables left with the last record's values as
// the one-by-one pass leaves them (the print reads the screen-3 values).
TEST_F(SortBuildTest, KeysMadeOnThreadsAreTheKeysMadeOneByOne) {
  for (int i = 1; i <= 4; ++i) Mark(master_, i);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> priorities;
    std::vector<int> screens;
  };
  const std::vector<Case> cases = {
      {"amount", {{4, 2}}, {4, 5}},
      {"name, then amount", {{4, 1}, {4, 2}}, {4, 5}},
      {"one-screen layout", {{3, 1}}, {3}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const SortKeys keys = MakeSortKeys(test.priorities, tables_);
    std::string files[2];
    std::vector<std::string> left[2];
    for (int threads = 0; threads < 2; ++threads) {
      SortSource source = Source(false);
      source.master_screens = test.screens;
      source.spare_threads = threads == 0 ? 0 : 3;
      source.records_per_thread = 1;
      int count = 0;
      ASSERT_EQ(WriteSortFile(source, keys, tables_, "C:.\\SORT.$$$", count, sorted_),
                SortBuildResult::kBuilt);
      EXPECT_EQ(count, 4);
      files[threads] = WorkFile();
      for (int screen = 3; screen <= 5; ++screen) {
        for (const std::string& value : tables_.field_values[screen]) {
          left[threads].push_back(value);
        }
      }
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(left[1], left[0]);
  }
}

}  // namespace
}  // namespace clientdb

#include "store/data_file_health.h"

#include <gtest/gtest.h>

#include <string>

#include "store/store_fixture.h"

namespace clientdb {
namespace {

class DataFileHealthTest : public StoreTest {};

// A file of 32,767 entries without freed records has nextRecord 32768, the
// record no entry can take: it is full, not damaged.
TEST_F(DataFileHealthTest, AFullFileIsSound) {
  DataFile policy;
  OpenPolicy(policy);
  const std::string record(static_cast<size_t>(policy.record_length()), '\0');
  for (int i = 1; i <= kMaxRecordNumber; ++i) {
    KeyEntry entry;
    entry.key_text = ClientRecordKey(1, "P-" + std::to_string(100000 + i));
    ASSERT_TRUE(policy.InsertEntry(i, entry));
    ASSERT_TRUE(policy.WriteRecord(entry.record_number, record));
  }
  EXPECT_EQ(policy.next_record(), kMaxRecordNumber + 1);
  const DataFileHealth health = CheckOpenedDataFile(policy);
  EXPECT_TRUE(health.ok()) << health.faults.front();
  KeyEntry one_more;
  one_more.key_text = ClientRecordKey(2, "P-1");
  EXPECT_FALSE(policy.InsertEntry(kMaxRecordNumber + 1, one_more));
}

}  // namespace
}  // namespace clientdb

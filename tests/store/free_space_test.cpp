/*
 * Checks the sums that decide whether a record still fits on a drive, and the question asked
 * before a file is deleted. Drive figures come from the hook in env_ while it is set and from the
 * drive itself once it is cleared. The result feeds RecordFits, which compares the free clusters
 * with what the record needs.
 */
#include "store/free_space.h"

#include <gtest/gtest.h>

#include "store/store_messages.h"
#include "store_fixture.h"

namespace clientdb {
namespace {

class FreeSpaceTest : public StoreTest {};

TEST_F(FreeSpaceTest, OneClusterIsHeldBack) {
  const struct {
    uint32_t available;
    double free_clusters;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {1000, 999}};
  for (const auto& c : cases) {
    // The last two figures multiply to the cluster size, 512 * 8 = 4096. With 2 clusters available
    // one is held back, which leaves 1 cluster or 4096 bytes.
    env_.free_space = [&c](int) { return DosFreeSpaceInfo{c.available, 5000, 512, 8}; };
    const DriveSpace space = GetFreeSpace(env_, 3);
    EXPECT_EQ(space.free_clusters, c.free_clusters) << c.available;
    EXPECT_EQ(space.bytes_per_cluster, 4096);
    EXPECT_EQ(space.free_bytes, c.free_clusters * 4096);
  }
  // The real drive: the home has room, an unready drive has none.
  env_.free_space = nullptr;
  EXPECT_GT(GetFreeSpace(env_, 3).free_bytes, 0);
  EXPECT_EQ(GetFreeSpace(env_, 1).free_clusters, 0);
  EXPECT_FALSE(RecordFits(GetFreeSpace(env_, 1), 10));
}

TEST_F(FreeSpaceTest, ARecordNeedsItsClustersAndTwoToSpare) {
  const struct {
    int record_length;
    double bytes_per_cluster;
    double clusters;
  } cases[] = {{1, 512, 3}, {59, 512, 3}, {512, 512, 3}, {513, 512, 4}, {5000, 4096, 4}};
  // A record of 513 bytes needs 2 clusters of 512, and the 2 to spare make 4. Exactly 4 fit, 3 do
  // not.
  for (const auto& c : cases) {
    EXPECT_EQ(ClustersForRecord(c.record_length, c.bytes_per_cluster), c.clusters)
        << c.record_length;
    DriveSpace space;
    space.bytes_per_cluster = c.bytes_per_cluster;
    space.free_clusters = c.clusters;
    EXPECT_TRUE(RecordFits(space, c.record_length));
    space.free_clusters = c.clusters - 1;
    EXPECT_FALSE(RecordFits(space, c.record_length));
  }
  EXPECT_EQ(DriveNumber("b:"), 2);
  EXPECT_EQ(DriveNumber(""), 0);
  EXPECT_EQ(DriveText(dos_, 0), "C:");
}

TEST_F(FreeSpaceTest, ConfirmDeleteWaitsForF3OrEsc) {
  h_.Keys("x{Enter}{F2}{F3}");
  EXPECT_TRUE(ConfirmDelete(h_.ui, h_.colors));
  EXPECT_TRUE(Shown("Press the [F3] key to delete this file."));
  h_.Keys("{Space}{Esc}");
  EXPECT_FALSE(ConfirmDelete(h_.ui, h_.colors));
  EXPECT_EQ(h_.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace clientdb

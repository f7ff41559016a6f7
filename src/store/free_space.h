// Free space of a storage drive and the check made before a new record is
// stored.
#ifndef CLIENTDB_STORE_FREE_SPACE_H_
#define CLIENTDB_STORE_FREE_SPACE_H_

#include <string_view>

#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// All figures as DOS gives them, one cluster held back: free_clusters is the
// drive's available clusters minus 1 (0 stays 0).
struct DriveSpace {
  double free_clusters = 0;
  double bytes_per_sector = 0;
  double sectors_per_cluster = 0;
  double free_bytes = 0;
  double bytes_per_cluster = 0;
};

// The drive number of a drive text: 0 for "" (the current drive), 1 for "A:".
int DriveNumber(std::string_view drive);
// "B:" for drive number 2; the current drive for 0.
std::string DriveText(const Dos& dos, int drive_number);

// Free space of a drive (0 = current, 1 = A:). An invalid or unready drive
// has none.
DriveSpace GetFreeSpace(StoreEnv& env, int drive_number);

// Clusters that a new record of record_length bytes needs: its length in
// whole clusters and a margin of two.
double ClustersForRecord(int record_length, double bytes_per_cluster);
// True when a record of record_length bytes fits with two clusters to spare.
bool RecordFits(const DriveSpace& space, int record_length);
// The check before a new entry: a freed record to reuse, or room on the
// data file's drive for a new one. A drive with room for far more records
// is asked again after at most kSpaceBudgetRecords new ones (StoreEnv's
// space_budget); a drive given by StoreEnv::free_space is asked each time.
inline constexpr int kSpaceBudgetRecords = 1024;
bool RoomForNewRecord(StoreEnv& env, const DataFile& file);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_FREE_SPACE_H_

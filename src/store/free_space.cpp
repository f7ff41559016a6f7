#include "store/free_space.h"

#include <algorithm>
#include <cmath>

namespace clientdb {

int DriveNumber(std::string_view drive) {
  if (drive.size() < 2 || drive[1] != ':') return 0;
  char letter = drive[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return letter - 'A' + 1;
}

std::string DriveText(const Dos& dos, int drive_number) {
  int letter = drive_number == 0 ? dos.DosGetDrive() : drive_number - 1;
  return std::string(1, static_cast<char>('A' + letter)) + ":";
}

DriveSpace GetFreeSpace(StoreEnv& env, int drive_number) {
  DosFreeSpaceInfo info =
      env.free_space ? env.free_space(drive_number) : env.dos.DosFreeSpace(drive_number);
  DriveSpace space;
  if (info.sectors_per_cluster == 0xFFFF) return space;
  space.free_clusters = info.free_clusters > 0 ? static_cast<double>(info.free_clusters) - 1 : 0;
  space.bytes_per_sector = info.bytes_per_sector;
  space.sectors_per_cluster = info.sectors_per_cluster;
  space.bytes_per_cluster = space.sectors_per_cluster * space.bytes_per_sector;
  space.free_bytes = space.free_clusters * space.bytes_per_cluster;
  return space;
}

double ClustersForRecord(int record_length, double bytes_per_cluster) {
  if (bytes_per_cluster <= 0) return HUGE_VAL;
  const double whole =
      record_length > 0 ? std::floor((record_length - 1) / bytes_per_cluster) + 1 : 0;
  return whole + 2;
}

bool RecordFits(const DriveSpace& space, int record_length) {
  return space.free_clusters >= ClustersForRecord(record_length, space.bytes_per_cluster);
}

bool RoomForNewRecord(StoreEnv& env, const DataFile& file) {
  if (file.free_count() > 0) return true;
  // A drive that had room for many more records is asked again only after
  // some of them were added (each asking costs several system calls). A
  // drive that fills up meanwhile still refuses the write itself, and the
  // operation is undone.
  FreeSpaceBudget& budget = env.space_budget;
  if (!env.free_space && budget.drive == file.drive_number() &&
      budget.record_length == file.record_length() && budget.records > 0) {
    --budget.records;
    return true;
  }
  const DriveSpace space = GetFreeSpace(env, file.drive_number());
  if (!RecordFits(space, file.record_length())) return false;
  budget = FreeSpaceBudget{};
  const double per_record = ClustersForRecord(file.record_length(), space.bytes_per_cluster) - 2;
  if (!env.free_space && per_record > 0) {
    // Records that fit beyond the first, each with the two clusters' margin.
    const double more = std::floor((space.free_clusters - 2) / per_record) - 1;
    budget.drive = file.drive_number();
    budget.record_length = file.record_length();
    budget.records =
        static_cast<int>(std::clamp(more / 2, 0.0, static_cast<double>(kSpaceBudgetRecords)));
  }
  return true;
}

}  // namespace clientdb

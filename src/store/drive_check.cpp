/*
 * Reduces the DOS answer about a drive to a ready and kind pair, and tries drives in a fixed order
 * until one holds a file.
 */
#include "store/drive_check.h"

#include <string>
#include <vector>

#include "store/free_space.h"

namespace clientdb {

void CheckDrive(Dos& dos, int drive_number, int& ready, int& kind) {
  DriveStatus status = dos.DosDriveKind(drive_number);
  if (status.kind < 0) {
    ready = 0;
    kind = -1;
    return;
  }
  ready = status.ready ? 1 : 0;
  // A fixed disk that is not ready gives kind 0, so kind 1 implies ready 1.
  kind = status.ready ? status.kind : 0;
}

bool FindFileOnDrives(Dos& dos, std::string_view pattern, std::string& drive) {
  std::vector<int> order;  // 0 = A:
  if (int given = DriveNumber(drive); given > 0) order.push_back(given - 1);
  order.push_back(dos.DosGetDrive());
  const int diskettes = dos.BiosEquipment().diskette_drives;
  for (int letter = 0; letter < diskettes; ++letter) order.push_back(letter);

  std::vector<bool> tried(kDriveCount, false);
  std::string area;
  for (int letter : order) {
    // With B: given, C: current and two diskette drives, order is 1, 2, 0, 1 and the second 1 is
    // skipped.
    if (letter < 0 || letter >= kDriveCount || tried[letter]) continue;
    tried[letter] = true;
    const std::string name = std::string(1, static_cast<char>('A' + letter)) + ":";
    if (dos.DosFindFirst(kAttrArchive, name + std::string(pattern), area) == kDosOk) {
      drive = name;
      return true;
    }
  }
  return false;
}

}  // namespace clientdb

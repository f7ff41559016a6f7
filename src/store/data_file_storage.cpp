/*
 * Turns a storage place into a drive number and uses it to choose between the drive's storage and
 * a search for key files.
 */
#include "store/data_file_storage.h"

#include "dos/dos.h"

namespace clientdb {

int StorageDriveOf(const Dos& dos, std::string_view location) {
  if (location.size() >= 2 && location[1] == ':') {
    // Clearing bit 0x20 makes a lower-case letter upper-case: 'd' (0x64) becomes 'D' (0x44), which
    // gives drive 3.
    const char letter = static_cast<char>(location[0] & ~0x20);
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  }
  return dos.DosGetDrive();
}

bool InStorageDrive(Dos& dos, std::string_view location) {
  const StorageDrives* drives = dos.storage_drives();
  return drives != nullptr && drives->Holds(StorageDriveOf(dos, location));
}

std::vector<std::string> DataFileBaseNames(Dos& dos, std::string_view location) {
  if (StorageDrives* drives = dos.storage_drives(); drives != nullptr) {
    const int drive = StorageDriveOf(dos, location);
    if (drives->Holds(drive)) return drives->DataFileNames(drive);
  }
  std::vector<FoundFile> keys;
  dos.FindAll(std::string(location) + "*.KEY", kAttrArchive, keys);
  std::vector<std::string> names;
  for (const FoundFile& found : keys) {
    const size_t dot = found.name.find('.');
    // Cut at the first dot, so MASTER.KEY gives MASTER, the form DataFileNames returns.
    names.push_back(dot == std::string::npos ? found.name : found.name.substr(0, dot));
  }
  return names;
}

}  // namespace clientdb

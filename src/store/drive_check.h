// Whether a drive can be used, and which drive holds a file.
#ifndef CLIENTDB_STORE_DRIVE_CHECK_H_
#define CLIENTDB_STORE_DRIVE_CHECK_H_

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace clientdb {

// drive_number 0 is the current drive, 1 is A:. kind -1: no such drive
// (ready 0); 1: a fixed disk; 0: any other drive. A drive that cannot be
// read (no diskette, a missing directory) gives ready 0 and kind 0.
void CheckDrive(Dos& dos, int drive_number, int& ready, int& kind);

// Looks for a file matching pattern (wildcards allowed) on drive when it is
// not empty, then on the current drive, then on the diskette drives A:, B:...
// that the equipment reports, each drive once. A drive that cannot be read
// has no file. On success drive becomes the drive it was found on ("B:").
bool FindFileOnDrives(Dos& dos, std::string_view pattern, std::string& drive);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_DRIVE_CHECK_H_

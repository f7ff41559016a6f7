// The whole-file copy of the document directory and of the transfers: the
// bytes, the date and time, and the attributes with the archive bit added.
#ifndef CLIENTDB_DOS_FILE_COPY_H_
#define CLIENTDB_DOS_FILE_COPY_H_

#include <string_view>

#include "dos/dos.h"

namespace clientdb {

// CopyFile statuses.
inline constexpr int kCopyDone = 0;
inline constexpr int kCopySourceNotFound = 1;
inline constexpr int kCopyNoBuffer = 2;  // kept for the callers' tables; never given here
inline constexpr int kCopySourceNotOpened = 3;
inline constexpr int kCopyTargetNotCreated = 4;
inline constexpr int kCopyWriteShort = 5;  // the target drive is full

// Copies the file source (a normal, hidden or archive file; DOS names) to
// target, which is created or emptied. The source is opened for reading and
// writing, so a read-only source gives kCopySourceNotOpened. The target gets
// the source's date and time (seconds 0) and its attributes plus archive.
// A target that could not be written whole is deleted again, and a target
// that names the source itself is refused (kCopyTargetNotCreated) before
// anything is emptied. Shows no message: the caller decides.
int CopyFile(Dos& dos, std::string_view source, std::string_view target);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_FILE_COPY_H_

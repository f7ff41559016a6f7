/*
 * Backs the command-line use of the client files with the storage lock, reporting a refusal as
 * text.
 */
#include "shell/offscreen.h"

#include "store/storage_lock.h"

namespace clientdb {

std::string Offscreen::DriveName() const {
  const std::string& drive = shell.shared.storage_drive;
  return drive.empty() ? "C:" : drive;
}

bool Offscreen::LockStorage(std::FILE* err) {
  // Only kInUse refuses; other results let the command go on.
  if (shell.storage_lock.Acquire(dos, shell.shared.storage_drive) == StorageLock::Result::kInUse) {
    std::fprintf(err,
                 "clientdb: the client files on drive %s are in use by another Client Database "
                 "program\n",
                 DriveName().c_str());
    return false;
  }
  return true;
}

}  // namespace clientdb
